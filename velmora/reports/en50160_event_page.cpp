// The EN 50160 event page (panel 3 of "protokol.uir"): per event kind and
// phase index the count, the extreme value and the longest duration of the
// report's events, beside the limit the recorder detected the kind with.
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_kernels.h"
#include "en50160_pages.h"
#include "en50160_result_panel.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_textbox.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"

namespace {

enum { kEventPanelId = 3, kEventCloseControl = 2, kKinds = 4, kRows = 4, kNumberRoom = 32 };

// One kind's block: its controls by row (phase index 0 to 3), its texts and limit keys.
struct EventBlock {
  // Control numbers on the panel; a 0 in the extreme arrays means the kind has no such control,
  // and fillBlock then leaves it out.
  int caption, limitText;
  int names[kRows], counts[kRows], extremes[kRows], extremeUnits[kRows], durations[kRows], durationUnits[kRows];
  float captionMessage, templateMessage, extremeHeading;
  // The detection threshold: the first key the definition holds.
  const char *thresholdKey, *fallbackKey;
  bool withTime;
};

// The order must match the results array in Ereignisse, which pairs block and result by index. The
// last two kinds share one threshold key without a fallback, show no extreme value, and have a
// time in their limit text.
const EventBlock kBlocks[kKinds] = {
    {83, 90, {49, 50, 51, 35}, {43, 33, 32, 22}, {45, 34, 25, 15}, {77, 75, 74, 54}, {46, 36, 24, 14},
     {78, 76, 79, 59}, 13.084f, 13.085f, 13.076f, "SwellThreshold", "Overvoltage", false},
    {84, 87, {65, 66, 67, 47}, {42, 31, 30, 20}, {37, 19, 17, 10}, {71, 69, 68, 48}, {23, 21, 13, 9},
     {72, 70, 73, 53}, 13.086f, 13.087f, 13.077f, "DipThreshold", "VFall", false},
    {85, 88, {52, 55, 56, 38}, {40, 29, 28, 18}, {0, 0, 0, 0}, {0, 0, 0, 0}, {12, 11, 8, 6}, {58, 57, 60, 41},
     13.088f, 13.089f, 0.0f, "VInterruption", nullptr, true},
    {86, 89, {61, 63, 64, 44}, {39, 27, 26, 16}, {0, 0, 0, 0}, {0, 0, 0, 0}, {7, 5, 4, 3}, {81, 80, 82, 62},
     13.090f, 13.091f, 0.0f, "VInterruption", nullptr, true},
};

// The kernel's results of one kind.
struct KindResult {
  // Indexed by phase like the control arrays of EventBlock, so row r of a result fills row r of
  // the block.
  int count[kRows];
  double duration[kRows];
  float extreme[kRows];
};

std::string message(float number) { return LRST(number); }

// The limit in volts with the voltage unit, "---" when a key is unreadable.
std::string limitText(const EventBlock &block, const PageLimit &nominal, const std::string &unit) {
  // The probe only finds out whether the definition holds the first key; its value is not used.
  // Result 2 means it could not be read, and then the fallback key is taken. A kind without a
  // fallback skips the probe and keeps its first key.
  float probe = 0.0f;
  const char *key = block.fallbackKey && get_float(block.thresholdKey, 1, &probe) == 2 ? block.fallbackKey
                                                                                       : block.thresholdKey;
  PageLimit limit = EN50160_PercentOf(key, nominal);
  if (!limit.readable) return "---";
  char number[kNumberRoom];
  ConvertFloatToString(limit.value, -999.99, number);
  return std::string(number) + unit;
}

// Gives the text for "#time#", with the unit chosen by the conversion, or "---" so that the
// sentence still reads when the limit is missing.
std::string interruptionTime(void) {
  PageLimit seconds = EN50160_PageLimit("ShortVintrlim");
  if (!seconds.readable) return "---";
  char number[kNumberRoom], unit[8];
  ConvertSecondToStringWithUnit(seconds.value, number, unit, 1);
  return std::string(number) + unit;
}

void fillBlock(int panel, const EventBlock &block, const KindResult &result, const char names[4][kEn50160CaptionSize],
               const PageLimit &nominal) {
  const std::string unit = message(13.080f);
  for (int r = 0; r < kRows; ++r) SetCtrlVal(panel, block.names[r], names[r]);
  // Only the first row's control gets a label, which serves as the heading of the whole column;
  // the extremes and durations below do the same.
  SetCtrlAttribute(panel, block.counts[0], ATTR_LABEL_TEXT, LRST(13.075f));
  for (int r = 0; r < kRows; ++r) {
    char text[kNumberRoom];
    ConvertFloatToString(result.count[r], -99999, text);
    SetCtrlVal(panel, block.counts[r], text);
    // Without events there is no extreme or duration to show, so those controls keep what the
    // panel was loaded with, while the count is still written.
    if (result.count[r] <= 0) continue;
    if (block.extremes[r]) {
      ConvertFloatToString(result.extreme[r], -999.99, text);
      SetCtrlVal(panel, block.extremes[r], text);
    }
    char duration[kNumberRoom];
    ConvertSecondToStringWithUnit(result.duration[r], duration, nullptr, 1);
    SetCtrlVal(panel, block.durations[r], duration);
  }
  if (block.extremes[0]) SetCtrlAttribute(panel, block.extremes[0], ATTR_LABEL_TEXT, LRST(block.extremeHeading));
  SetCtrlAttribute(panel, block.durations[0], ATTR_LABEL_TEXT, LRST(13.078f));
  for (int r = 0; r < kRows; ++r) {
    if (block.extremeUnits[r]) SetCtrlVal(panel, block.extremeUnits[r], unit.c_str());
    // A second conversion, this time for the unit alone; the number is discarded. It runs for rows
    // without events too, so their unit controls are filled as well.
    char number[kNumberRoom], durationUnit[8];
    ConvertSecondToStringWithUnit(result.duration[r], number, durationUnit, 1);
    SetCtrlVal(panel, block.durationUnits[r], durationUnit);
  }
  std::string caption = message(block.captionMessage);
  SetCtrlVal(panel, block.caption, caption.c_str());
  // The limit follows its caption, whatever the language makes of it.
  SetCtrlAttribute(panel, block.limitText, ATTR_LEFT, TextWidth(panel, block.caption, caption.c_str()) + 20);
  std::string text = message(block.templateMessage);
  ReplaceAllText(&text, "#limit#", limitText(block, nominal, unit));
  if (block.withTime) ReplaceAllText(&text, "#time#", interruptionTime());
  SetCtrlVal(panel, block.limitText, text.c_str());
}

}  // namespace

// Computes first and loads the panel afterwards, then fills the four blocks and displays the page
// last, so it appears complete. It returns 0 even when the panel cannot be loaded, so a caller
// cannot tell the difference.
int Ereignisse(en50160_datastruct *record) {
  SetWaitCursor(1);
  // Zeroed because the kernel is given no extreme arrays for k and l; theirs stay 0 and are not
  // shown.
  KindResult u{}, e{}, k{}, l{};
  ereign_kern(record, u.duration, e.duration, k.duration, l.duration, u.extreme, e.extreme, u.count, e.count, k.count,
              l.count);
  int panel = MyLoadPanel(0, "protokol.uir", kEventPanelId, 0);
  if (panel < 0) {
    // The early way out has to restore the cursor itself, or the wait cursor would remain.
    SetWaitCursor(0);
    return 0;
  }
  SetPanelAttribute(panel, ATTR_TITLE, LRST(13.082f));
  SetCtrlAttribute(panel, kEventCloseControl, ATTR_LABEL_TEXT, LRST(13.083f));
  PageLimit nominal = EN50160_PageLimit("nominalVoltage");
  char names[4][kEn50160CaptionSize];
  KanalBeschriftungErmitteln(names);
  const KindResult *results[kKinds] = {&u, &e, &k, &l};
  for (int kind = 0; kind < kKinds; ++kind) fillBlock(panel, kBlocks[kind], *results[kind], names, nominal);
  SetWaitCursor(0);
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

int Ereignisse_Close(int panel, int, int event, void *, int, int) {
  // The panel is discarded, not hidden, so the next call of Ereignisse loads a new one. Other
  // events of the control are ignored.
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
