// Event statistics of the report and the channels' scale factors. Event
// durations are ticks of 1/18.20648193 s for first-generation recorders and
// seconds with a 32-bit binary fraction for the newer ones.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_userint.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "evaluation/header_scale.h"

namespace {

enum { kOlderFamilySwitch = 21, kWeeklyReportSwitch = 20 };
constexpr double kFractionUnit = 2.328306437e-10;  // 2^-32

// The phase-set switch of the panel that shows the record.
int phaseSetSwitch(const en50160_datastruct *record) {
  char constantName[256] = "";
  GetPanelAttribute(record->panel, ATTR_CONSTANT_NAME, constantName);
  int control = std::strcmp(constantName, "TALLYPROTOK") == 0 ? kOlderFamilySwitch : kWeeklyReportSwitch;
  int value = 0;
  if (GetCtrlVal(record->panel, control, &value) < 0) value = 0;
  return value;
}

// The phase index of a six-bit channel code; -1 for codes outside the sets.
int phaseIndex(int code, bool switchOn) {
  static const int kOff[4][2] = {{1, 27}, {2, 28}, {3, 29}, {33, 33}};
  static const int kOn[4][2] = {{5, 30}, {6, 31}, {7, 32}, {34, 34}};
  const int (*table)[2] = switchOn ? kOn : kOff;
  for (int p = 0; p < 4; ++p) {
    if (code == table[p][0] || code == table[p][1]) return p;
  }
  return -1;
}

enum Kind { kNone, kU, kE, kK, kL };

Kind kindOf(char id) {
  switch (id) {
    case 'U': case 'V': return kU;
    case 'E': case 'F': return kE;
    case 'K': case 'M': return kK;
    case 'L': case 'N': return kL;
    default: return kNone;
  }
}

// An event's span on one time scale (ticks or seconds) and where it counts.
struct EventSpan {
  double begin, end;
  int phase;
  Kind kind;
};

bool overlaps(const EventSpan &a, const EventSpan &b) { return a.begin <= b.end && b.begin <= a.end; }

// A dip the recorder's dip trigger reported while the voltage was
// interrupted is part of that interruption, as EN 50160 and IEC 61000-4-30
// count them: an interruption is not also a dip, and a dip's residual voltage
// is never the interruption's nothing. The interruption counts on its own
// phase and, for the three-phase index, on every phase; a three-phase dip
// also goes when interruptions cover all three phases.
bool insideInterruption(const EventSpan &dip, const std::vector<EventSpan> &spans) {
  bool phaseCut[3] = {false, false, false};
  for (const EventSpan &cut : spans) {
    if ((cut.kind != kK && cut.kind != kL) || !overlaps(dip, cut)) continue;
    if (cut.phase == dip.phase || cut.phase == 3) return true;
    if (dip.phase == 3) phaseCut[cut.phase] = true;
  }
  return phaseCut[0] && phaseCut[1] && phaseCut[2];
}

}  // namespace

int ereign_header_param(en50160_datastruct *record, const char *suffix, float scale[3]) {
  char name[16];
  std::snprintf(name, sizeof name, "Header%.3s", suffix ? suffix : "");
  int group = EN50160_FindGroup(record, name, 9);
  if (group < 0) return -1;
  const en50160_variable_header *h = EN50160_Header(record, group);
  int n = h->dataSlots;
  for (int c = 0; c < n && c < 3; ++c) {
    const en50160_bufstruct *ident = EN50160_GroupSlot(record, group, c);
    const en50160_bufstruct *gain = EN50160_GroupSlot(record, group, 3 * n + c);
    if (!gain) {
      scale[c] = 1.0f;
      continue;
    }
    const char *text = ident ? static_cast<const char *>(ident->data) : nullptr;
    int number = -1;
    // The sensor number sits behind the 128-byte header text, when the array holds it.
    if (text && ident->count * ident->elementSize >= kEn50160SensorIdRoom) number = EN50160_SensorNumber(text);
    scale[c] = getscale(text, static_cast<const float *>(gain->data), number);
  }
  return 0;
}

int ereign_kern(en50160_datastruct *record, double durationU[4], double durationE[4], double durationK[4],
                double durationL[4], float largestU[4], float smallestE[4], int countU[4], int countE[4],
                int countK[4], int countL[4]) {
  for (int p = 0; p < 4; ++p) {
    durationU[p] = durationE[p] = durationK[p] = durationL[p] = 0.0;
    largestU[p] = 0.0f;
    smallestE[p] = 1000000.0f;
    countU[p] = countE[p] = countK[p] = countL[p] = 0;
  }
  int group = EN50160_FindGroup(record, "Ereignisse", 10);
  if (group < 0) return -1;
  const en50160_bufstruct *slot[8];
  for (int i = 0; i < 8; ++i) slot[i] = EN50160_GroupSlot(record, group, i);
  int events = 0;
  if (slot[0]) {
    events = slot[0]->count;
    // Every variable must hold an element per event; a short array ends the scan.
    for (int i = 1; i < 7; ++i) events = slot[i] ? (slot[i]->count < events ? slot[i]->count : events) : 0;
  }
  const auto *end = EN50160_Values<std::uint32_t>(slot[0]);
  const auto *endFraction = EN50160_Values<std::uint32_t>(slot[1]);
  const auto *begin = EN50160_Values<std::uint32_t>(slot[2]);
  const auto *beginFraction = EN50160_Values<std::uint32_t>(slot[3]);
  const auto *id = EN50160_Values<char>(slot[4]);
  auto *channel = events > 0 ? static_cast<std::uint8_t *>(slot[5]->data) : nullptr;
  const auto *value = EN50160_Values<float>(slot[6]);
  bool switchOn = events > 0 && phaseSetSwitch(record) != 0;
  bool secondGeneration = record->fileId[0] != '\0';

  std::vector<EventSpan> spans(events > 0 ? events : 0);
  for (int j = 0; j < events; ++j) {
    EventSpan &span = spans[j];
    if (secondGeneration) {
      span.begin = begin[j] + beginFraction[j] * kFractionUnit;
      span.end = end[j] + endFraction[j] * kFractionUnit;
    } else {
      // Ticks; the end may have wrapped past the 32-bit count.
      span.begin = begin[j];
      span.end = span.begin + static_cast<std::uint32_t>(end[j] - begin[j]);
    }
    channel[j] &= 0x3F;
    span.phase = phaseIndex(channel[j], switchOn);
    span.kind = span.phase < 0 ? kNone : kindOf(id[j]);
  }
  for (int j = 0; j < events; ++j) {
    const EventSpan &span = spans[j];
    const int p = span.phase;
    if (span.kind == kNone) continue;
    const double d = secondGeneration ? span.end - span.begin : (span.end - span.begin) / 18.20648193;
    float v = std::sqrt(value[j]);
    switch (span.kind) {
      case kU:
        ++countU[p];
        if (d > durationU[p]) durationU[p] = d;
        if (v > largestU[p]) largestU[p] = v;
        break;
      case kE:
        if (insideInterruption(span, spans)) break;
        ++countE[p];
        if (d > durationE[p]) durationE[p] = d;
        if (v < smallestE[p]) smallestE[p] = v;
        break;
      case kK:
        ++countK[p];
        if (d > durationK[p]) durationK[p] = d;
        break;
      case kL:
        ++countL[p];
        if (d > durationL[p]) durationL[p] = d;
        break;
      case kNone:
        break;
    }
  }
  for (int p = 0; p < 4; ++p) {
    if (countE[p] == 0) smallestE[p] = 0.0f;
  }
  return 0;
}
