/*
 * Holds the steps that frame a graph preparation. A preparation calls DataPrep_Begin, does its own
 * loading and ends with DataPrep_Finish or DataPrep_Fail; the wait cursor shown by Begin stays
 * until one of them runs. The PrepInfoText filled by Begin must live until Finish, which copies
 * unit and membership out of its text.
 */
#include "data_prep_common.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "eval_loading.h"

namespace {
enum { kNameLength = 25, kInfoLength = 65 };
}

int DataPrep_Entry(const InfoBuffer *buffer, int entry) {
  if (!buffer || entry < 0 || entry >= buffer->entry_count || entry >= kInfoBufferEntries) return -1;
  return entry;
}

void DataPrep_FileTypeKind(const InfoBuffer *buffer, gr_prep_data *record) {
  record->file_type_kind = static_cast<uint16_t>(buffer->file_type_kind);
}

void DataPrep_Derive(InfoBuffer *buffer, int entry) { CalculationOfRelAndAbsValues(buffer, entry); }

void DataPrep_InfoText(const InfoBuffer *buffer, int entry, gr_prep_data *record, PrepInfoText *text,
                       PrepTextFields fields) {
  std::memset(text, 0, sizeof *text);
  const char *info = buffer->entries[entry].text + kNameLength;
  // At most 65 characters go into the 66 zeroed bytes, so the copy is terminated even when the
  // entry's text is not.
  std::memcpy(text->copy, info, strnlen(info, kInfoLength));
  y_einheit(text->copy, &text->unit, &text->membership);
  // A first field that does not hold the numbers leaves the record's own.
  int id = 0;
  float frequency = 0.0f;
  // Read into locals so that a partial match changes only what it found: "12 50" sets both id and
  // frequency, "12" just the id.
  const int read = fields == kPrepIdOnly ? std::sscanf(text->copy, "%d", &id)
                                         : std::sscanf(text->copy, "%d %f", &id, &frequency);
  if (read >= 1) record->text_id = id;
  if (read >= 2) record->frequency = frequency;
}

void DataPrep_CurveCount(const InfoBuffer *buffer, int entry, gr_prep_data *record) {
  // One curve more for the x axis: 3 slots give 4 curves, while 6 slots are held to kPrepCurves.
  const int slots = buffer->entries[entry].slot_count;
  record->curve_count = slots + 1 < kPrepCurves ? slots + 1 : kPrepCurves;
}

int DataPrep_Begin(InfoBuffer *buffer, int entry, gr_prep_data *record, PrepInfoText *text, PrepTextFields fields) {
  // Checked before the cursor changes, so a -1 from here needs no DataPrep_Fail.
  if (!record || !text || DataPrep_Entry(buffer, entry) < 0) return -1;
  DataPrep_FileTypeKind(buffer, record);
  DataPrep_Derive(buffer, entry);
  DataPrep_InfoText(buffer, entry, record, text, fields);
  SetWaitCursor(1);
  DataPrep_CurveCount(buffer, entry, record);
  return 0;
}

int DataPrep_Finish(gr_prep_data *record, const PrepInfoText *text) {
  if (text->unit) std::snprintf(record->unit, sizeof record->unit, "%s", text->unit);
  if (text->membership) std::snprintf(record->y_kind_text, sizeof record->y_kind_text, "%s", text->membership);
  SetWaitCursor(0);
  return 0;
}

int DataPrep_Fail(gr_prep_data *) {
  SetWaitCursor(0);
  return -1;
}

int DataPrep_PanelValue(const InfoBuffer *buffer, int control) {
  int value = 0;
  if (!buffer || buffer->eval_panel <= 0 || GetCtrlVal(buffer->eval_panel, control, &value) < 0) return 0;
  return value;
}

void DataPrep_SetCurve(gr_prep_data *record, int s, void *values, int count, int elementSize) {
  // Setting the array the record already holds must not free it, as when only its count changes.
  if (record->values[s] != values) std::free(record->values[s]);
  record->values[s] = values;
  record->count[s] = count;
  record->element_size[s] = elementSize;
}

void DataPrep_FreeTemp(PrepTempCurves *curves) {
  for (float *&y : curves->y) {
    std::free(y);
    y = nullptr;
  }
}

// A mean square of -9 gives -3, where a plain square root would give NaN.
float DataPrep_Root(double meanSquare) {
  return static_cast<float>(meanSquare < 0 ? -std::sqrt(-meanSquare) : std::sqrt(meanSquare));
}

bool DataPrep_SlotFloat(const InfoBufferSlot &slot, long long offset, long long bytes, float *value) {
  // With bytes at 12 an offset of 8 passes and 9 is refused. The copy by memcpy allows an offset
  // that is not aligned for a float.
  if (!slot.data || offset < 0 || offset + 4 > bytes) return false;
  std::memcpy(value, static_cast<const char *>(slot.data) + offset, 4);
  return true;
}
