// The result pages on layout "A" of the single supply values and of flicker:
// power frequency (95 % or 99.5 % view by "FreqOption95", 100 % view),
// voltage unbalance and long-term flicker severity.
#include <cstdint>
#include <cstdio>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_pages.h"
#include "en50160_result_panel.h"
#include "en50160_tally.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {

// A single value sits in the phase-2 displays and the first extreme column.
enum { kSingle = 1 };

std::string message(float number) { return LRST(number); }

// 1 asks 99.5 % of the 95 % view; anything else, an unreadable key too, 95 %.
int frequencyOption(void) {
  int option = 0;
  if (get_int("FreqOption95", 1, &option) != 0 || option != 1) option = 0;
  return option;
}

// lower = nominal x (100 - minus) / 100, upper = nominal x (plus + 100) / 100.
void frequencyBand(const char *plusKey, const char *minusKey, const PageLimit &nominal, PageLimit *lower,
                   PageLimit *upper) {
  // Each side depends on the nominal value and its own key only, so a missing plus key still
  // leaves a usable lower limit. A nominal 50 with minus 6 and plus 4 gives 47 and 52. An
  // unreadable side gets the value 0.0, which must not be compared without testing its readable
  // flag.
  PageLimit plus = EN50160_PageLimit(plusKey), minus = EN50160_PageLimit(minusKey);
  lower->readable = nominal.readable && minus.readable;
  upper->readable = nominal.readable && plus.readable;
  lower->value = lower->readable ? nominal.value * (100.0f - minus.value) / 100.0f : 0.0f;
  upper->value = upper->readable ? nominal.value * (plus.value + 100.0f) / 100.0f : 0.0f;
}

}  // namespace

// View 1 is the 100 % page, any other view the 95 % or 99.5 % page. Both kernels run before the
// panel is loaded: the first gives the share and its verdict, the second the count, the extremes
// and their times.
int NetzFrequenz(int view, en50160_datastruct *record) {
  const bool full = view == 1;
  const int option = frequencyOption();
  int updates = 0;
  float share = 0.0f;
  int judged = full ? freq100_kern(record, &updates, &share) : freq99_5_kern(record, &updates, &share);
  int count = 0;
  float r100[2] = {0.0f, 0.0f}, r95[2] = {0.0f, 0.0f}, minimum = 0.0f, lower95 = 0.0f;
  std::int32_t timeOfMaximum = 0, timeOfMinimum = 0;
  freq100_kernTallybox(record, &count, r100, &minimum, r95, &lower95, &timeOfMaximum, &timeOfMinimum);

  // The title and the fourth argument must follow the same three-way choice as the required share
  // further down, or heading and verdict would speak of different views.
  int panel = full           ? Panel_EN50160_A_Laden(LRST(13.025f), 1, 3, 2, 0)
              : option == 1 ? Panel_EN50160_A_Laden(LRST(13.027f), 1, 3, 3, 0)
                            : Panel_EN50160_A_Laden(LRST(13.026f), 1, 3, 1, 0);
  // Without a panel there is nothing to fill. The caller gets 0 here as well, so the result does
  // not tell whether a page was shown.
  if (panel < 0) return 0;
  SetCtrlAttribute(panel, kPageAShare[kSingle], ATTR_LABEL_TEXT, "");
  SetCtrlAttribute(panel, kPageACount[kSingle], ATTR_LABEL_TEXT, "");
  EN50160_SetLabels(panel, {{kPageALower, 13.028f}, {kPageAUpper, 13.029f}, {kPageANominal, 13.030f}});
  EN50160_SetTexts(panel, {{26, 13.031f}, {30, 13.032f}, {35, 13.033f}});
  EN50160_SetTexts(panel, {{kPageAUnitUpper, 13.034f}, {kPageAUnitLower, 13.034f}, {kPageAUnitNominal, 13.034f}});
  if (full) {
    EN50160_SetTexts(panel, {{31, 13.035f}, {50, 13.036f}});
  } else {
    // These two texts carry the placeholder #95#, which lets one message serve both options: it
    // becomes 99.5 for option 1 and 95 otherwise.
    for (const auto &[control, number] : {std::pair<int, float>{31, 13.037f}, {50, 13.038f}}) {
      std::string text = message(number);
      ReplaceAllText(&text, "#95#", option == 1 ? "99.5" : "95");
      SetCtrlVal(panel, control, text.c_str());
    }
  }

  PageLimit nominal = EN50160_PageLimit("nominalFreq"), lower, upper;
  // The 100 % and the 95 % view have separate pairs of keys; the 99.5 % option uses the 95 % pair
  // too and differs only in the required share.
  if (full) {
    frequencyBand("Freqlimplus", "Freqlimminus", nominal, &lower, &upper);
  } else {
    frequencyBand("Freqlim95plus", "Freqlim95minus", nominal, &lower, &upper);
  }
  const float required = full ? 100.0f : option == 1 ? 99.5f : 95.0f;
  SetCtrlVal(panel, kPageACount[kSingle], count);
  // The precision is set before the limits are written, so that they appear with three decimals,
  // such as 49.500.
  for (int control : {kPageANominal, kPageALower, kPageAUpper}) SetCtrlAttribute(panel, control, ATTR_PRECISION, 3);
  EN50160_ShowLimit(panel, kPageANominal, nominal);
  EN50160_ShowLimit(panel, kPageALower, lower);
  EN50160_ShowLimit(panel, kPageAUpper, upper);
  // The share is the recorder's count against its band; a band the page
  // cannot state is not judged here either.
  EN50160_ShowShare(panel, kPageAShare[kSingle], share, required, lower.readable && upper.readable,
                    judged == kEn50160LimitUnreadable);

  std::string unit = message(13.041f), lowLabel = message(13.039f), highLabel = message(13.040f);
  // The page has one low and one high cell: the full view puts the extremes there, the other view
  // the lower and upper 95 % values.
  float low = full ? minimum : lower95, high = full ? r100[0] : r95[0];
  // The cell is marked only for a value strictly below a readable limit. With a limit of 49.5, a
  // value of 49.5 stays unmarked and 49.49 is marked.
  EN50160_ExtremeCell(panel, record, kPageALowRow.value[0], kPageALowRow.unit[0], kPageALowRow.time[0],
                      lowLabel.c_str(), unit.c_str(), low, -99.999, lower.readable && low < lower.value,
                      static_cast<std::uint32_t>(timeOfMinimum));
  EN50160_ExtremeCell(panel, record, kPageAHighRow.value[0], kPageAHighRow.unit[0], kPageAHighRow.time[0],
                      highLabel.c_str(), unit.c_str(), high, -99.999, upper.readable && high > upper.value,
                      static_cast<std::uint32_t>(timeOfMaximum));
  EN50160_ShowPage(panel);
  return 0;
}

// The same counter is handed to both kernels, so the page shows what it holds after the second
// one. The view argument is unused because there is only one unbalance page.
int SpannungsUnSymmetrie(int, en50160_datastruct *record) {
  int counted = 0;
  float share = 0.0f;
  int judged = symmetr_kern(record, &counted, &share);
  float p95 = 0.0f, maximum = 0.0f;
  std::uint32_t timeOfMaximum = 0;
  symmetr_kernTallybox(record, &counted, &p95, &maximum, &timeOfMaximum);

  int panel = Panel_EN50160_A_Laden(LRST(13.052f), 1, 2, 0, 0);
  if (panel < 0) return 0;
  // Unbalance has a single limit, which is shown in the nominal field; the fields for a lower and
  // upper limit and their units are therefore hidden.
  for (int control : {kPageAUpper, kPageALower, kPageAUnitUpper, kPageAUnitLower})
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, kPageAShare[kSingle], ATTR_LABEL_TEXT, "");
  SetCtrlAttribute(panel, kPageACount[kSingle], ATTR_LABEL_TEXT, "");
  std::string heading = message(13.053f) + "\n" + message(13.054f);
  SetCtrlVal(panel, kPageAHeading, heading.c_str());
  EN50160_SetLabels(panel, {{kPageANominal, 13.055f}});
  EN50160_SetTexts(panel, {{26, 13.056f}, {30, 13.057f}, {35, 13.058f}, {kPageAUnitNominal, 13.059f}});
  EN50160_SetTexts(panel, {{31, 13.060f}, {50, 13.061f}});

  PageLimit limit = EN50160_PageLimit("Vsymlim");
  EN50160_ShowLimit(panel, kPageANominal, limit);
  SetCtrlVal(panel, kPageACount[kSingle], counted);
  // The share is held against a fixed 95 %, and it can be judged only when the page itself could
  // read the limit.
  EN50160_ShowShare(panel, kPageAShare[kSingle], share, 95.0f, limit.readable, judged == kEn50160LimitUnreadable);

  std::string unit = message(13.064f), lowLabel = message(13.062f), highLabel = message(13.063f);
  // The low row holds the 95 % value, which has no time.
  EN50160_ExtremeCell(panel, record, kPageALowRow.value[0], kPageALowRow.unit[0], 0, lowLabel.c_str(), unit.c_str(),
                      p95, -999.99, limit.readable && p95 > limit.value, 0);
  // The maximum is shown with its time but never marked, since the limit is applied to the 95 %
  // value alone.
  EN50160_ExtremeCell(panel, record, kPageAHighRow.value[0], kPageAHighRow.unit[0], kPageAHighRow.time[0],
                      highLabel.c_str(), unit.c_str(), maximum, -999.99, false, timeOfMaximum);
  EN50160_ShowPage(panel);
  return 0;
}

// All three phases are filled from one kernel call, made before the panel is loaded. The averaging
// setting is read once and decides both the title's addition and the count named in the text.
int Flicker(int, en50160_datastruct *record) {
  const int averaging = GetPltAveraging();
  int counted[3] = {0, 0, 0};
  float share[3] = {0.0f, 0.0f, 0.0f}, p95[3] = {0.0f, 0.0f, 0.0f}, maximum[3] = {0.0f, 0.0f, 0.0f};
  std::uint32_t timeOfMaximum[3] = {0, 0, 0};
  int judged = flicker_kernTallybox(record, counted, share, p95, maximum, timeOfMaximum, 1);

  std::string title = message(13.065f);
  if (averaging == 1) title += " " + message(13.066f);
  int panel = Panel_EN50160_A_Laden(title.c_str(), 3, 1, 0, 0);
  if (panel < 0) return 0;
  for (int control : {kPageAUpper, kPageALower, kPageAUnitUpper, kPageAUnitLower, kPageAUnitNominal, kPageAHeading})
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  EN50160_SetLabels(panel, {{kPageANominal, 13.067f}});
  EN50160_SetTexts(panel, {{26, 13.068f}, {30, 13.069f}, {31, 13.071f}, {50, 13.072f}});
  std::string counts = message(13.070f);
  // 84 is a twelfth of 1008, the ratio between one Plt for each block of 12 Pst values and one Plt
  // for each Pst value.
  ReplaceAllText(&counts, "#counts#", averaging == 1 ? "1008" : "84");
  SetCtrlVal(panel, 35, counts.c_str());

  PageLimit limit = EN50160_PageLimit("Plt");
  EN50160_ShowLimit(panel, kPageANominal, limit);
  const bool dimmed = judged == kEn50160LimitUnreadable;
  for (int c = 0; c < 3; ++c) {
    SetCtrlVal(panel, kPageACount[c], counted[c]);
    // The kernel's no-value marker is red whether the limit is known or not.
    bool noValue = share[c] < -999.9f;
    // A phase without a value passes as readable and undimmed even if the limit is unknown, so
    // that its marker still reaches the display's colouring. The other phases are dimmed when the
    // kernel could not read its limit.
    EN50160_ShowShare(panel, kPageAShare[c], share[c], 95.0f, limit.readable || noValue, dimmed && !noValue);
  }
  std::string lowLabel = message(13.073f), highLabel = message(13.074f);
  for (int c = 0; c < 3; ++c) {
    // The marker is -999.99, and comparing with -999.9 avoids an exact float comparison. The cell
    // turns red for a 95 % value above a readable limit, or for the marker.
    bool lowRed = (limit.readable && p95[c] > limit.value) || p95[c] < -999.9f;
    EN50160_ExtremeCell(panel, record, kPageALowRow.value[c], kPageALowRow.unit[c], 0, lowLabel.c_str(), "", p95[c],
                        -999.99, lowRed, 0);
    // The maximum is not held against the limit here: it turns red only when it is the no-value
    // marker.
    EN50160_ExtremeCell(panel, record, kPageAHighRow.value[c], kPageAHighRow.unit[c], kPageAHighRow.time[c],
                        highLabel.c_str(), "", maximum[c], -999.99, maximum[c] < -999.9f, timeOfMaximum[c]);
  }
  EN50160_ShowPage(panel);
  return 0;
}
