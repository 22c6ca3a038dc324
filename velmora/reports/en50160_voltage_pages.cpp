// The result pages of the supply voltage on layout "A": slow voltage
// variation (the 95 % view against VFall/Overvoltage, the 100 % view against
// VFall100/Overvoltage100 with minimum and maximum) and rapid voltage changes.
#include <cstdint>
#include <cstdio>

#include "cvi_userint.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_pages.h"
#include "en50160_result_panel.h"
#include "en50160_tally.h"
#include "shell/messages.h"

namespace {

// A 100 % limit that cannot be read is the 95 % one.
PageLimit percentWithFallback(const char *key, const char *fallback, const PageLimit &nominal) {
  // The value read is thrown away; the call only tests whether the key is readable and so decides
  // which name is looked up against the nominal voltage.
  float ignored = 0.0f;
  return EN50160_PercentOf(EN50160_ReadLimit(key, &ignored) ? key : fallback, nominal);
}

}  // namespace

// View 1 shows the 100 % figures, any other view the 95 % ones. One kernel supplies the shares,
// the tally kernel the extremes and 95 % values, and the page is filled from both.
int LangsameSpannungsAenderung(int view, en50160_datastruct *record) {
  const bool full = view == 1;
  float scale[3] = {1.0f, 1.0f, 1.0f};  // a record without sensor header keeps its volts
  ereign_header_param(record, "   ", scale);
  int counted[3] = {0, 0, 0};
  float share[3] = {0.0f, 0.0f, 0.0f};
  // Only this result decides whether the shares count as judged. The tally call below clears and
  // refills counted, so the counts on the page are the tally's.
  int judged = full ? langsame_kern100(record, counted, share, scale) : langsame_kern(record, counted, share, scale);
  // Zeroed here because the tally returns without touching these arrays when a limit or a group is
  // missing, and they are displayed regardless.
  float r95[3][3] = {}, r100[3][3] = {};
  std::uint32_t timeOfMaximum[3] = {0, 0, 0}, timeOfMinimum[3] = {0, 0, 0};
  langsame_kernTallybox(record, counted, scale, r95, r100, timeOfMaximum, timeOfMinimum);

  int panel = full ? Panel_EN50160_A_Laden(LRST(13.011f), 3, 0, 2, 0) : Panel_EN50160_A_Laden(LRST(13.012f), 3, 0, 1, 0);
  // Without a panel there is nothing to fill, so the computed results are dropped before any
  // control is addressed.
  if (panel < 0) return 0;
  SetCtrlAttribute(panel, kPageALower, ATTR_LABEL_TEXT, LRST(13.013f));
  SetCtrlAttribute(panel, kPageAUpper, ATTR_LABEL_TEXT, LRST(13.014f));
  SetCtrlAttribute(panel, kPageANominal, ATTR_LABEL_TEXT, LRST(13.015f));
  EN50160_SetTexts(panel, {{26, 13.016f}, {30, 13.017f}, {35, 13.018f}});
  EN50160_SetTexts(panel, {{kPageAUnitUpper, 13.010f}, {kPageAUnitLower, 13.010f}, {kPageAUnitNominal, 13.010f}});
  if (full) {
    EN50160_SetTexts(panel, {{31, 13.019f}, {50, 13.020f}});
  } else {
    EN50160_SetTexts(panel, {{31, 13.021f}, {50, 13.022f}});
  }

  // Read first, because both limits below are expressed relative to it.
  PageLimit nominal = EN50160_PageLimit("nominalVoltage");
  PageLimit lower = full ? percentWithFallback("VFall100", "VFall", nominal) : EN50160_PercentOf("VFall", nominal);
  PageLimit upper =
      full ? percentWithFallback("Overvoltage100", "Overvoltage", nominal) : EN50160_PercentOf("Overvoltage", nominal);
  const float required = full ? 100.0f : 95.0f;
  // A share is measured against both edges of the band, so one unreadable edge makes the whole
  // band unknown.
  const bool bandKnown = lower.readable && upper.readable;

  for (int c = 0; c < 3; ++c) SetCtrlVal(panel, kPageACount[c], counted[c]);
  EN50160_ShowLimit(panel, kPageANominal, nominal);
  EN50160_ShowLimit(panel, kPageALower, lower);
  EN50160_ShowLimit(panel, kPageAUpper, upper);
  for (int c = 0; c < 3; ++c)
    EN50160_ShowShare(panel, kPageAShare[c], share[c], required, bandKnown, judged == kEn50160LimitUnreadable);

  // Each text gets its own buffer, so all three stay usable together in the loop even if a later
  // LRST call reuses its storage.
  char unit[kMessageResultSize], lowLabel[kMessageResultSize], highLabel[kMessageResultSize];
  std::snprintf(unit, sizeof unit, "%s", LRST(13.010f));
  std::snprintf(lowLabel, sizeof lowLabel, "%s", LRST(13.023f));
  std::snprintf(highLabel, sizeof highLabel, "%s", LRST(13.024f));
  for (int c = 0; c < 3; ++c) {
    // Index 1 is the lower figure and index 0 the upper one, as the tally kernel fills them.
    float low = full ? r100[c][1] : r95[c][1];
    float high = full ? r100[c][0] : r95[c][0];
    // The readable test comes first, so an unknown limit flags nothing. The comparison is strict:
    // a value exactly on the limit is not flagged, here or in the row above it.
    EN50160_ExtremeCell(panel, record, kPageALowRow.value[c], kPageALowRow.unit[c], kPageALowRow.time[c], lowLabel,
                        unit, low, -999.99, lower.readable && low < lower.value, timeOfMinimum[c]);
    EN50160_ExtremeCell(panel, record, kPageAHighRow.value[c], kPageAHighRow.unit[c], kPageAHighRow.time[c],
                        highLabel, unit, high, -999.99, upper.readable && high > upper.value, timeOfMaximum[c]);
  }
  EN50160_ShowPage(panel);
  return 0;
}

// Fills the same layout as the slow variation page, but with a single limit and no extremes; the
// view argument is ignored.
int SchnelleSpannungsAenderung(int, en50160_datastruct *record) {
  int updates[3] = {0, 0, 0};
  float share[3] = {0.0f, 0.0f, 0.0f};
  int judged = schnelle_kern(record, updates, share);

  int panel = Panel_EN50160_A_Laden(LRST(13.042f), 3, 0, 0, 1);
  if (panel < 0) return 0;
  // Rapid changes have one limit only, shown in the upper field, so the lower field and its unit
  // are hidden.
  SetCtrlAttribute(panel, kPageALower, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, kPageAUnitLower, ATTR_VISIBLE, 0);
  SetCtrlAttribute(panel, kPageAUpper, ATTR_LABEL_TEXT, LRST(13.043f));
  SetCtrlAttribute(panel, kPageANominal, ATTR_LABEL_TEXT, LRST(13.044f));
  EN50160_SetTexts(panel, {{26, 13.045f}, {30, 13.046f}, {35, 13.047f}});
  EN50160_SetTexts(panel, {{kPageAUnitUpper, 13.048f}, {kPageAUnitNominal, 13.048f}, {31, 13.049f}});
  // The heading has room for two full messages, the line break and the terminator. The first
  // message is copied out before LRST is called for the second.
  char first[kMessageResultSize], heading[2 * kMessageResultSize + 2];
  std::snprintf(first, sizeof first, "%s", LRST(13.050f));
  std::snprintf(heading, sizeof heading, "%s\n%s", first, LRST(13.051f));
  SetCtrlVal(panel, 50, heading);

  PageLimit nominal = EN50160_PageLimit("nominalVoltage");
  // The limit is derived from the nominal voltage, so that has to be read before it.
  PageLimit limit = EN50160_PercentOf("FastVtranslim", nominal);
  for (int c = 0; c < 3; ++c) SetCtrlVal(panel, kPageACount[c], updates[c]);
  EN50160_ShowLimit(panel, kPageANominal, nominal);
  EN50160_ShowLimit(panel, kPageAUpper, limit);
  // With a single limit, its readability alone takes the place of the two-sided band check; the
  // required share is fixed at 95 %.
  for (int c = 0; c < 3; ++c)
    EN50160_ShowShare(panel, kPageAShare[c], share[c], 95.0f, limit.readable, judged == kEn50160LimitUnreadable);
  EN50160_ShowPage(panel);
  return 0;
}
