// The protocol object: one module-static instance, created on first use and
// kept until the export writer deletes it; it owns its items and their value
// arrays. InsertTime formats the time columns the export writers print.
#include "export_protocol_object.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shell/custom_memory.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/program_type.h"

static ProtocolObject *g_protocol = nullptr;

ProtocolObject *NewProtocolObject(void) {
  if (!g_protocol) g_protocol = static_cast<ProtocolObject *>(callocmy(1, sizeof(ProtocolObject)));
  return g_protocol;
}

int DelProtocolObject(ProtocolObject *object) {
  if (!object) return 0;
  while (object->item_count > 0) {
    prot_datastruct *item = object->items[object->item_count - 1];
    if (item) {
      while (item->buffer_count > 0) {
        freeNULL(&item->buffers[item->buffer_count - 1].values);
        freeNULL(&item->buffers[item->buffer_count - 1].aux2);
        item->buffer_count--;
      }
      std::free(item);
    }
    object->items[object->item_count - 1] = nullptr;
    object->item_count--;
  }
  if (object == g_protocol) g_protocol = nullptr;
  std::free(object);
  return 0;
}

prot_datastruct *ConstructorProtDatastruct(int lastBufferIndex, int fileType, int kind) {
  prot_datastruct *item = static_cast<prot_datastruct *>(callocmy(1, sizeof(prot_datastruct)));
  if (!item) return nullptr;
  item->file_type = static_cast<short>(fileType);
  item->kind = kind;
  // Index 0 stands for "no columns": the generator's placeholder is built so.
  // Beyond the last column the array would be overrun by the destructor.
  int count = lastBufferIndex != 0 ? lastBufferIndex + 1 : 0;
  if (count < 0) count = 0;
  if (count > kProtMaxBuffers) count = kProtMaxBuffers;
  item->buffer_count = count;
  return item;
}

static bool column_ok(const prot_datastruct *item, int index) {
  if (item && index >= 0 && index < kProtMaxBuffers) return true;
  std::fprintf(stderr, "export: value column %d refused; an item holds columns 0 to %d\n", index,
               kProtMaxBuffers - 1);
  return false;
}

int ConstructorProtBufstruct(prot_datastruct *item, int index, int count, void *values, int elementKind) {
  if (!column_ok(item, index)) return -1;
  prot_bufstruct *column = &item->buffers[index];
  column->count = count;
  column->values = values;
  column->element_kind = elementKind;
  return 0;
}

int ConstructorProtBufstruct1(prot_datastruct *item, int index, const char *name, int count, void *values, int aux1,
                              void *aux2, int elementKind) {
  if (!column_ok(item, index)) return -1;
  prot_bufstruct *column = &item->buffers[index];
  CopyText(column->name, sizeof column->name, name ? name : "");
  column->count = count;
  column->values = values;
  column->aux1 = aux1;
  column->aux2 = aux2;
  column->element_kind = elementKind;
  return 0;
}

int AddDatastructToProtObject(prot_datastruct *item, ProtocolObject *object, const char *name, const char *title,
                              const char *xAxisText, const char *yAxisText, double beginTime, double endTime) {
  if (!item || !object) return -1;
  if (object->item_count >= kProtMaxItems) {
    std::fprintf(stderr, "export: the protocol holds %d items already; item \"%s\" is left out\n", kProtMaxItems,
                 name ? name : "");
    return -1;
  }
  item->begin_time = beginTime;
  item->end_time = endTime;
  CopyText(item->title, sizeof item->title, title ? title : "");
  CopyText(item->name, sizeof item->name, name ? name : "");
  CopyText(item->x_axis_text, kProtAxisTextCopied + 1, xAxisText ? xAxisText : "");
  CopyText(item->y_axis_text, kProtAxisTextCopied + 1, yAxisText ? yAxisText : "");
  object->items[object->item_count++] = item;
  return 0;
}

// Whole seconds as the run-time keeps them: unsigned 32 bits, so a time
// below zero or past the wrap lands where the calendar layer expects it.
static unsigned whole_seconds(double t) { return static_cast<unsigned>(static_cast<long long>(t)); }

int InsertTime(const prot_datastruct *item, double x, char *out, int mode, int fraction) {
  out[0] = '\0';
  if (mode == 2) {
    std::snprintf(out, kProtTimeTextSize, "%18.6f", x);
    return 0;
  }
  const int fileType = item ? item->file_type : 0;
  const double t = mode == 3 ? x : (item ? item->begin_time : 0.0) + x;
  // No calendar time for these: the cell stays empty rather than showing
  // whatever an out-of-range conversion would give.
  if (!std::isfinite(t) || std::fabs(t) > 1e15) return 0;
  if (mode == 3) {
    struct tm *broken = get_local_or_gmt(fileType, whole_seconds(t));
    if (broken) std::strftime(out, 28, "%H:%M:%S", broken);
    return 0;
  }
  const bool digits = fraction == 1 || (fraction != 0 && get_time_resolution_flag());
  double whole = std::floor(t);
  long long micro = 0;
  if (digits) {
    // Rounded to the six digits shown before the seconds are printed: a
    // fraction of .9999997 belongs to the next second, never ",000000" of this one.
    micro = std::llround((t - whole) * 1e6);
    if (micro >= 1000000) {
      whole += 1.0;
      micro -= 1000000;
    }
  }
  struct tm *broken = get_local_or_gmt(fileType, whole_seconds(whole));
  if (!broken) return 0;
  char date[kProtTimeTextSize] = "";
  std::strftime(date, sizeof date, "%d;%m;%Y %H:%M:%S", broken);
  if (!digits) {
    CopyText(out, kProtTimeTextSize, date);
    return 0;
  }
  char decimals[24] = "";
  std::snprintf(decimals, sizeof decimals, "%06lld", micro);
  std::snprintf(out, kProtTimeTextSize, "%s,%s", date, decimals);
  return 0;
}
