#include "sym_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "prep_frame.h"
#include "shell/custom_memory.h"
#include "var_list.h"

namespace {
enum { kTD = 1, kTL = 2, kTSH = 3, kTVS = 5 };
enum { kDayPopupButton = 14, kShownTop = 3, kHiddenTop = 1000, kTdValuesPerRecord = 144 };
const int kQuantitySwitches[] = {11, 9, 8, 10, 7, 6, 4, 3, 5, 2};
const float kRatioScale = 10000.0f;

const char *list_of(int kind) {
  switch (kind) {
    case kTD: return "VarList_SymTD.csv";
    case kTL: return "VarList_SymTL.csv";
    case kTSH: return "VarList_SymTSH.csv";
    case kTVS: return "VarList_SymTVS.csv";
    default: return nullptr;
  }
}

// The names of one quantity group (voltage or current).
struct SequenceNames {
  const char *positive, *negative, *zero, *negRatio, *zeroRatio;
};
const SequenceNames kVoltage = {"rotsyst1", "rotsyst2", "nullsyst", "Gegen/Mitsyst", "Null/Mitsyst"};
const SequenceNames kCurrent = {"Irotsyst1", "Irotsyst2", "Inullsyst", "IGegen/Mitsyst", "INull/Mitsyst"};

int find(const InfoBuffer *b, const char *name) { return GetInfoBufferFromEvaluationName(b, name); }
int find_status(const InfoBuffer *b, const char *name) { return GetInfoBufferStatusFromEvaluationName(b, name); }

// The values a slot holds are its count: a TD list gives the sequence
// values the vector type, so their count is 144 per record.
long capacity(const InfoBufferSlot &slot) { return slot.data && slot.count > 0 ? slot.count : 0; }

template <typename T>
T value_at(const InfoBufferEntry &entry, int c, long k) {
  const InfoBufferSlot &slot = entry.slots[c];
  if (k >= capacity(slot) || slot.element_size != static_cast<int>(sizeof(T))) return T(0);
  return static_cast<const T *>(slot.data)[k];
}

// Makes the slot hold n values of its element size (zero-filled beyond what
// it held); false when it cannot.
bool resize_slot(InfoBufferSlot &slot, long n, int elementSize) {
  if (n <= 0) return false;
  if (slot.count == n && slot.element_size == elementSize && slot.data) return true;
  void *grown = callocmy(static_cast<unsigned>(n), static_cast<unsigned>(elementSize));
  if (!grown) return false;
  std::free(slot.data);
  slot.data = grown;
  slot.count = static_cast<int32_t>(n);
  slot.element_size = elementSize;
  return true;
}

// The recorder stores the sequences as mean squares, the interval's values
// and the day's vectors alike, and its lists say so by the evaluation type;
// a ratio of sequences is one of their magnitudes.
bool stored_as_squares(const InfoBufferEntry &e) { return EvalTypeStoresSquares(e.eval_type); }
float magnitude(float stored, bool squares) { return squares ? std::sqrt(std::max(stored, 0.0f)) : stored; }

// One ratio entry from two sequence entries, with its status words.
void ratio(InfoBuffer *b, const char *ratioName, const char *positiveName, const char *otherName, bool zero,
           int kind, int records) {
  const int r = find(b, ratioName);
  if (r < 0) return;
  const int p = find(b, positiveName), o = find(b, otherName);
  if (p < 0 || o < 0) {
    update_auswertname(b->entries[r].text, 1);
    return;
  }
  const long perRecord = kind == kTD ? static_cast<long>(kTdValuesPerRecord) : 1L;
  const long n = static_cast<long>(records) * perRecord;
  InfoBufferEntry &out = b->entries[r];
  const InfoBufferEntry &pos = b->entries[p];
  const InfoBufferEntry &oth = b->entries[o];
  const int channels = std::min(static_cast<int>(out.slot_count), static_cast<int>(kInfoBufferSlots));
  for (int c = 0; c < channels; c++) {
    InfoBufferSlot &slot = out.slots[c];
    // TD slots were sized for one value per record; each holds 144.
    if (kind == kTD && !resize_slot(slot, n, sizeof(float))) continue;
    if (!slot.data || slot.element_size != static_cast<int>(sizeof(float))) continue;
    const long count = n < slot.count ? n : slot.count;
    float *values = static_cast<float *>(slot.data);
    for (long k = 0; k < count; k++) {
      const float pk = magnitude(value_at<float>(pos, c, k), stored_as_squares(pos));
      const float ok = magnitude(value_at<float>(oth, c, k), stored_as_squares(oth));
      values[k] = zero ? ZeroSequenceRatio(pk, ok) : SymmetryRatio(pk, ok);
    }
  }

  const int rs = find_status(b, ratioName);
  const int ps = find_status(b, positiveName), os = find_status(b, otherName);
  if (rs < 0) return;
  if (ps < 0 || os < 0) {
    update_auswertname(b->entries[rs].text, 1);
    return;
  }
  InfoBufferEntry &status = b->entries[rs];
  const int statusChannels = status.slot_count < channels ? status.slot_count : channels;
  for (int c = 0; c < statusChannels; c++) {
    InfoBufferSlot &slot = status.slots[c];
    // The status slots grow with the values, so none is written past.
    if (kind == kTD && !resize_slot(slot, n, sizeof(uint32_t))) continue;
    if (!slot.data || slot.element_size != static_cast<int>(sizeof(uint32_t))) continue;
    const long count = n < slot.count ? n : slot.count;
    uint32_t *words = static_cast<uint32_t *>(slot.data);
    for (long k = 0; k < count; k++)
      words[k] = value_at<uint32_t>(b->entries[ps], c, k) | value_at<uint32_t>(b->entries[os], c, k);
  }
}

// Old files stored the two sequence values under each other's name.
void exchange_names(InfoBuffer *b, const char *first, const char *second) {
  const int a = find(b, first), c = find(b, second);
  if (a < 0 || c < 0) return;
  char saved[kInfoEntryText];
  std::memcpy(saved, b->entries[a].text, kInfoEntryText);
  std::memcpy(b->entries[a].text, b->entries[c].text, kInfoEntryText);
  std::memcpy(b->entries[c].text, saved, kInfoEntryText);
}

void ratios(InfoBuffer *b, const SequenceNames &n, int kind, int records) {
  ratio(b, n.negRatio, n.positive, n.negative, false, kind, records);
  ratio(b, n.zeroRatio, n.positive, n.zero, true, kind, records);
}
}  // namespace

float SymmetryRatio(float positive, float negative) {
  const double p = positive, q = negative;
  double r;
  if (q < p)
    r = p == 0.0 ? 0.0 : q / p;
  else
    r = q == 0.0 ? 0.0 : p / q;
  return static_cast<float>(r * kRatioScale);
}

float ZeroSequenceRatio(float positive, float zero) {
  const double p = positive, z = zero;
  return static_cast<float>((p == 0.0 ? 0.0 : z / p) * kRatioScale);
}

void Symmetr_Derive(InfoBuffer *buffer, int kind, int records, int oldFile) {
  if (!buffer) return;
  if (oldFile) {
    exchange_names(buffer, kVoltage.positive, kVoltage.negative);
    exchange_names(buffer, kCurrent.positive, kCurrent.negative);
  }
  ratios(buffer, kVoltage, kind, records);
  ratios(buffer, kCurrent, kind, records);
}

int symmetr_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  if (!buffer) return -1;
  dealloc_data_buf(buffer);
  const char *list = list_of(kind);
  if (!list) {
    SetWaitCursor(0);
    return 0;
  }
  PrepFrameOptions options = {list, 1, 0, 0, 0, 1, 1, 0};
  PrepFrame frame;
  if (PrepFrame_Begin(&frame, buffer, &options, kind, begin, end, mode) != 0) {
    SetWaitCursor(0);
    return -1;
  }
  Symmetr_Derive(buffer, kind, frame.records, frame.dropFourth);

  const int panel = buffer->eval_panel;
  if (panel > 0)
    for (int c : kQuantitySwitches) SetCtrlAttribute(panel, c, ATTR_DIMMED, 0);
  PrepFrame_End(&frame, buffer);
  SetWaitCursor(0);
  if (panel > 0)
    SetCtrlAttribute(panel, kDayPopupButton, ATTR_TOP, kind == kTL || kind == kTSH ? kShownTop : kHiddenTop);
  return 0;
}
