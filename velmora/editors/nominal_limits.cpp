/*
 * Edits the nominal values and limits of a definition on a main panel with five child pages.
 * NominalValues_LoadPanel loads the panels, captions and places them, locks some fields by
 * instrument type, fills the pages from the definition and shows the result. Edits stay in the
 * controls, and for the harmonic limits in g_harm, until OK saves the five pages; Cancel drops
 * them. Pages are recognised through g_tab, and the instrument type is copied into g_type at
 * opening, so both must be set before captions, values or locks are handled.
 */
#include "nominal_limits.h"

#include <cctype>
#include <cmath>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "instrument_type.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

static const char kNominalFile[] = "NominalAndLimitValues.uir";
// The limit array is indexed by the order itself, hence 51 places for 0 to 50; the definition
// stores 2 to 50, which makes 49.
enum { kTabs = kNominalTabCount, kSecondGeneration = kInstrumentSecondGeneration, kOrders = 51, kFirstOrder = 2, kLastOrder = 50, kStoredOrders = 49 };
// The order axis reaches a tick past the last order, so that its bar stands whole.
enum { kOrderTickStep = 5, kOrderAxisEnd = kLastOrder + kOrderTickStep };
static const double kSqrt3 = 1.7320508075688772;
// A frequency limit at or beyond 100 % is stored as this smallest deviation.
static const float kSmallestDeviation = 0.001f;

// Panel handles, 0 while closed. tab_of compares against g_tab, so a page is recognised only after
// its handle has been entered there.
static int g_main = 0;
static int g_tab[kTabs] = {0, 0, 0, 0, 0};
// Copied from the property when the panel opens; a later change there does not reach an open
// panel.
static int g_type = 0;
static int g_lastTabButton = 0;  // survives the panel for the next opening
// The working copy of the harmonic limits, in which the user's changes collect until OK. Loading
// sets the places 0 and 1 to 0, so that the bars stand at their orders.
static float g_harm[kOrders];
// Handle of the plotted bars, 0 when none are drawn. The tests for > 0 also pass over a negative
// error result of PlotY.
static int g_harmPlot = 0;

int NominalValues_MainPanel(void) { return g_main; }
int NominalValues_TabPanel(int tab) { return tab >= 1 && tab <= kTabs ? g_tab[tab - 1] : 0; }
float NominalValues_HarmonicLimit(int order) { return order >= 0 && order < kOrders ? g_harm[order] : 0.0f; }

// 1..5, or 0 for a panel that is no tab of this panel.
static int tab_of(int panel) {
  // The test against 0 matters because the places of g_tab hold 0 while the panel is closed.
  for (int k = 0; k < kTabs; k++)
    if (panel != 0 && g_tab[k] == panel) return k + 1;
  return 0;
}

static bool second_generation(void) { return g_type == kSecondGeneration; }

// ---- Captions.

enum Place { kText, kLabelLeft, kLabelRight, kButton, kTabButton };
struct Caption {
  int tab;  // 0 the main panel
  int control;
  float message;
  Place place;
};
// Two messages are not in this table because they need more than a plain set: the window title
// 71.001, and the tab 3 heading 71.053, whose placeholder is replaced.
// NominalValues_TabPanelsBeschriften handles both.
static const Caption kCaptions[] = {
    {0, kNomTabButton1, 71.002f, kTabButton}, {0, kNomTabButton1 + 1, 71.003f, kTabButton},
    {0, kNomTabButton1 + 2, 71.004f, kTabButton}, {0, kNomTabButton1 + 3, 71.005f, kTabButton},
    {0, kNomTabButton1 + 4, 71.006f, kTabButton}, {0, kNomOK, 71.007f, kButton},
    {0, kNomCancel, 71.008f, kButton},
    // Tab 1.
    {1, kNom1Caption, 71.011f, kText}, {1, kNom1Caption + 1, 71.012f, kText},
    {1, kNom1Caption + 2, 71.014f, kText}, {1, kNom1Caption + 3, 71.015f, kText},
    {1, kNom1Caption + 4, 71.016f, kText}, {1, kNom1Caption + 5, 71.017f, kText},
    {1, kNom1Caption + 6, 71.018f, kText}, {1, kNom1Caption + 7, 71.019f, kText},
    {1, kNom1Caption + 8, 71.020f, kText}, {1, kNom1Caption + 9, 71.021f, kText},
    {1, kNom1Default, 71.013f, kButton},
    // Tab 2.
    {2, kNom2Caption, 71.023f, kText}, {2, kNom2Caption + 1, 71.024f, kText},
    {2, kNom2Caption + 2, 71.026f, kText}, {2, kNom2Caption + 3, 71.027f, kText},
    {2, kNom2Caption + 4, 71.028f, kText}, {2, kNom2Caption + 5, 71.029f, kText},
    {2, kNom2Caption + 6, 71.030f, kText}, {2, kNom2Caption + 7, 71.033f, kText},
    {2, kNom2Caption + 8, 71.036f, kText}, {2, kNom2Caption + 9, 71.037f, kText},
    {2, kNom2Caption + 10, 71.038f, kText}, {2, kNom2Caption + 11, 71.039f, kText},
    {2, kNom2Caption + 12, 71.040f, kText}, {2, kNom2Default, 71.025f, kButton},
    {2, kNom2Flagging, 71.031f, kLabelRight}, {2, kNom2SlidingRef, 71.032f, kLabelRight},
    {2, kNom2FullCycle, 71.034f, kLabelRight}, {2, kNom2HalfCycle, 71.035f, kLabelRight},
    // Tab 3.
    {3, kNom3Caption, 71.044f, kText}, {3, kNom3Caption + 1, 71.045f, kText},
    {3, kNom3Caption + 2, 71.047f, kText}, {3, kNom3Caption + 3, 71.048f, kText},
    {3, kNom3Caption + 4, 71.049f, kText}, {3, kNom3Caption + 5, 71.050f, kText},
    {3, kNom3Caption + 6, 71.051f, kText}, {3, kNom3Caption + 7, 71.052f, kText},
    {3, kNom3Caption + 8, 71.054f, kText}, {3, kNom3Caption + 9, 71.055f, kText},
    {3, kNom3Caption + 10, 71.056f, kText}, {3, kNom3Caption + 11, 71.057f, kText},
    {3, kNom3Caption + 12, 71.069f, kText}, {3, kNom3Caption + 13, 71.070f, kText},
    {3, kNom3Caption + 14, 71.071f, kText}, {3, kNom3Caption + 15, 71.072f, kText},
    {3, kNom3Caption + 16, 71.073f, kText}, {3, kNom3Caption + 17, 71.074f, kText},
    {3, kNom3Caption + 18, 71.075f, kText}, {3, kNom3Caption + 19, 71.076f, kText},
    {3, kNom3Caption + 20, 71.077f, kText}, {3, kNom3Default, 71.046f, kButton},
    {3, kNom3Over95, 71.058f, kLabelLeft}, {3, kNom3Fall95, 71.059f, kLabelLeft},
    {3, kNom3Over100, 71.060f, kLabelLeft}, {3, kNom3Fall100, 71.061f, kLabelLeft},
    {3, kNom3Option95, 71.062f, kLabelRight}, {3, kNom3Option995, 71.063f, kLabelRight},
    {3, kNom3PltSliding, 71.068f, kLabelRight}, {3, kNom3Freq95Plus, 71.064f, kLabelLeft},
    {3, kNom3Freq95Minus, 71.065f, kLabelLeft}, {3, kNom3FreqPlus, 71.066f, kLabelLeft},
    {3, kNom3FreqMinus, 71.067f, kLabelLeft},
    // Tab 4.
    {4, kNom4Caption, 71.081f, kText}, {4, kNom4Caption + 1, 71.082f, kText},
    {4, kNom4Caption + 2, 71.087f, kText}, {4, kNom4Caption + 3, 71.088f, kText},
    {4, kNom4Caption + 4, 71.089f, kText}, {4, kNom4Default, 71.083f, kButton},
    {4, kNom4Graph, 71.084f, kButton}, {4, kNom4THD, 71.085f, kLabelLeft},
    {4, kNom4Order, 71.086f, kLabelLeft},
    // Tab 5.
    {5, kNom5Caption, 71.093f, kText}, {5, kNom5Caption + 1, 71.094f, kText},
    {5, kNom5Caption + 2, 71.096f, kText}, {5, kNom5Caption + 3, 71.097f, kText},
    {5, kNom5Caption + 4, 71.098f, kText}, {5, kNom5Caption + 5, 71.099f, kText},
    {5, kNom5Caption + 6, 71.100f, kText}, {5, kNom5Caption + 7, 71.101f, kText},
    {5, kNom5Caption + 8, 71.102f, kText}, {5, kNom5Caption + 9, 71.103f, kText},
    {5, kNom5Default, 71.095f, kButton},
};

static int attr(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

static int label_end(int panel, int control) {
  return attr(panel, control, ATTR_LABEL_LEFT) + attr(panel, control, ATTR_LABEL_WIDTH);
}

// One row of tab 3: caption, 95 % option, 99.5 % option, caption, each a
// gap after the last, so that each option reads as its own; and the Plt
// field in the first column of values, under the 95 % limits, with the
// sliding-Plt box a gap after it (beside the box, the field read as the
// box's own value).
static void lay_out_tab3(int panel) {
  const int kGap = 20;
  // Works from left to right, each position measured from the one set before, so the order of the
  // calls matters. With the first caption ending at 200 the 95 % box goes to 205; if its label
  // then ends at 260, the next box goes to 280, and if that label ends at 340, the closing caption
  // goes to 350.
  const int before = kNom3Caption + 8, after = kNom3Caption + 9;
  int left = attr(panel, before, ATTR_LEFT) + attr(panel, before, ATTR_WIDTH) + 5;
  SetCtrlAttribute(panel, kNom3Option95, ATTR_LEFT, left);
  AdjustLabelPositionToControl(panel, kNom3Option95, 1, LRST(71.062f));
  SetCtrlAttribute(panel, kNom3Option995, ATTR_LEFT, label_end(panel, kNom3Option95) + kGap);
  AdjustLabelPositionToControl(panel, kNom3Option995, 1, LRST(71.063f));
  SetCtrlAttribute(panel, after, ATTR_LEFT, label_end(panel, kNom3Option995) + kGap / 2);
  SetCtrlAttribute(panel, kNom3Plt, ATTR_LEFT, attr(panel, kNom3Over95, ATTR_LEFT));
  SetCtrlAttribute(panel, kNom3PltSliding, ATTR_LEFT, attr(panel, kNom3Plt, ATTR_LEFT) + attr(panel, kNom3Plt, ATTR_WIDTH) + kGap);
  AdjustLabelPositionToControl(panel, kNom3PltSliding, 1, LRST(71.068f));
}

// Captions the main panel or one page from kCaptions; another panel, or 0, is left alone. The
// option counts for tab 3 alone: 1 writes 99.5 into its heading, other values write 95.
int NominalValues_TabPanelsBeschriften(int panel, int option) {
  int tab = tab_of(panel);
  if (tab == 0 && (panel == 0 || panel != g_main)) return 0;
  if (tab == 0) SetPanelAttribute(panel, ATTR_TITLE, LRST(71.001f));
  for (const Caption &c : kCaptions) {
    if (c.tab != tab) continue;
    const char *text = LRST(c.message);
    switch (c.place) {
      case kText:
        SetCtrlVal(panel, c.control, text);
        break;
      case kLabelLeft:
        AdjustLabelPositionToControl(panel, c.control, 0, text);
        break;
      case kLabelRight:
        AdjustLabelPositionToControl(panel, c.control, 1, text);
        break;
      case kButton:
        SetCtrlAttribute(panel, c.control, ATTR_LABEL_TEXT, text);
        break;
      case kTabButton:
        // Both states get the same text, since the state shows only whether the tab is chosen.
        SetCtrlAttribute(panel, c.control, ATTR_ON_TEXT, text);
        SetCtrlAttribute(panel, c.control, ATTR_OFF_TEXT, text);
        break;
    }
  }
  if (tab == 3) {
    std::string heading = LRST(71.053f);
    ReplaceAllText(&heading, "#95#", option == 1 ? "99.5" : "95");
    SetCtrlVal(panel, kNom3Heading95, heading.c_str());
    // Comes last because it measures the captions and labels that have just been written.
    lay_out_tab3(panel);
  }
  return 0;
}

// ---- Values.

// Float keys that go straight into one field and back.
struct FloatField {
  int tab;
  int control;
  const char *key;
};
// This table serves loading only. NominalValues_SaveTabPanelData names its keys one by one, so a
// new field needs an entry here and a line there.
static const FloatField kFloatFields[] = {
    {1, kNom1LoadCurrent, "PeakDemandLoadCurr"}, {2, kNom2Interruption, "VInterruption"},
    {2, kNom2Hysteresis, "Hysteresis"},          {2, kNom2ShortLong, "ShortVintrlim"},
    {3, kNom3Plt, "Plt"},                        {3, kNom3Vsymlim, "Vsymlim"},
    {4, kNom4THD, "THDlimit"},                   {5, kNom5SteadyVoltage, "SteadyVoltage"},
    {5, kNom5MinSteadyTime, "MinSteadyTime"},    {5, kNom5MinVoltDifference, "MinVoltDifference"},
    {5, kNom5FastVtrans, "FastVtranslim"},
};

// The four frequency limits: stored as deviations from 100 %, shown as percent.
struct FrequencyField {
  int control;
  const char *key;
  int upper;
};
// Used for loading and for saving. A stored 1 shows as 101 for an upper limit and as 99 for a
// lower one.
static const FrequencyField kFrequencyFields[] = {
    {kNom3Freq95Plus, "Freqlim95plus", 1},
    {kNom3Freq95Minus, "Freqlim95minus", 0},
    {kNom3FreqPlus, "Freqlimplus", 1},
    {kNom3FreqMinus, "Freqlimminus", 0},
};

static float read_float(const char *key) {
  float v = 0.0f;
  get_float(key, 1, &v);
  return v;
}

static int read_int(const char *key, int missing) {
  int v = missing;
  get_int(key, 1, &v);
  return v;
}

// GetCtrlVal writes in the data type of the control, so this is for the double fields and
// shown_int for the int ones; mixing them up would write the wrong number of bytes.
static double shown(int panel, int control) {
  double v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

static int shown_int(int panel, int control) {
  int v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

static void store_float(const char *key, double value) {
  float v = static_cast<float>(value);
  put_float(key, 1, &v);
}

static void store_int(const char *key, int value) { put_int(key, 1, &value); }

// 0 becomes 2 and 60 becomes 50, so the result is an order that has a stored limit.
static int clamp_order(int order) { return order < kFirstOrder ? kFirstOrder : order > kLastOrder ? kLastOrder : order; }

static void plot_harmonics(int panel) {
  // The old bars go with a delayed redraw, so that the graph is drawn again only together with the
  // new ones.
  if (g_harmPlot > 0) DeleteGraphPlot(panel, kNom4Graph, g_harmPlot, VAL_DELAYED_DRAW);
  // Plotted from order 0 on, so that the point index of a bar equals its order; the cursor code
  // relies on this.
  g_harmPlot = PlotY(panel, kNom4Graph, g_harm, kOrders, VAL_FLOAT, VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 1, VAL_RED);
}

// Needed after plot_harmonics, since the cursor was attached to the plot that has just been
// deleted. Without a plot it does nothing.
static void put_cursor_on_order(int panel, int order) {
  if (g_harmPlot > 0) SetGraphCursorIndex(panel, kNom4Graph, 1, g_harmPlot, order);
}

// Fills one page from the definition buffer that is current at the moment. The plain float fields
// come first, from the table; tab 5 consists of nothing else, which is why it has no case of its
// own.
static void load_tab(int tab, int panel) {
  for (const FloatField &f : kFloatFields)
    if (f.tab == tab) SetCtrlVal(panel, f.control, static_cast<double>(read_float(f.key)));
  switch (tab) {
    case 1: {
      // One voltage is stored, and the flag tells whether it is phase to phase. With the flag set
      // a stored 400 shows as 400 and 230.94; without it a stored 230 shows as 230 and 398.37.
      float voltage = read_float("nominalVoltage");
      bool phaseToPhase = read_int("FLICKER_HARM_VERKETTET", 0) != 0;
      SetCtrlVal(panel, kNom1VoltagePhN, phaseToPhase ? voltage / kSqrt3 : static_cast<double>(voltage));
      SetCtrlVal(panel, kNom1VoltagePhPh, phaseToPhase ? static_cast<double>(voltage) : voltage * kSqrt3);
      double frequency = read_float("nominalFreq");
      // Both frequency fields get the value; lock_fields leaves one of them visible.
      SetCtrlVal(panel, kNom1Frequency, frequency);
      SetCtrlVal(panel, kNom1FrequencyCv2, frequency);
      break;
    }
    case 2: {
      bool second = second_generation();
      // The first generation's keys are the ones tab 3 reads for its 95 % limits, so both pages
      // open with equal figures.
      SetCtrlVal(panel, kNom2Dip, static_cast<double>(read_float(second ? "DipThreshold" : "VFall")));
      SetCtrlVal(panel, kNom2Swell, static_cast<double>(read_float(second ? "SwellThreshold" : "Overvoltage")));
      // A missing FullCycle counts as full cycles on the second generation. The first gets 0 and
      // with it the half-cycle box, the two boxes being opposites.
      int fullCycle = second ? read_int("FullCycle", 1) : 0;
      SetCtrlVal(panel, kNom2Flagging, second ? read_int("ApplyFlagging", 0) : 0);
      SetCtrlVal(panel, kNom2SlidingRef, second ? read_int("SlidingRef", 0) : 0);
      SetCtrlVal(panel, kNom2FullCycle, fullCycle);
      SetCtrlVal(panel, kNom2HalfCycle, fullCycle == 0 ? 1 : 0);
      break;
    }
    case 3: {
      // A missing 100 % limit shows the 95 % one, as the EN 50160 report reads it.
      float limit = 0.0f;
      get_float("Overvoltage", 1, &limit);
      SetCtrlVal(panel, kNom3Over95, static_cast<double>(limit));
      get_float("Overvoltage100", 1, &limit);
      SetCtrlVal(panel, kNom3Over100, static_cast<double>(limit));
      // Back to 0, or a missing VFall would show the overvoltage limit just read.
      limit = 0.0f;
      get_float("VFall", 1, &limit);
      SetCtrlVal(panel, kNom3Fall95, static_cast<double>(limit));
      get_float("VFall100", 1, &limit);
      SetCtrlVal(panel, kNom3Fall100, static_cast<double>(limit));
      // A stored value other than 0 selects 99.5 %. The captions are then written again, since
      // opening wrote them for 95 %.
      int option = read_int("FreqOption95", 0);
      SetCtrlVal(panel, kNom3Option95, option == 0 ? 1 : 0);
      SetCtrlVal(panel, kNom3Option995, option == 0 ? 0 : 1);
      NominalValues_TabPanelsBeschriften(panel, option == 0 ? 0 : 1);
      for (const FrequencyField &f : kFrequencyFields) {
        double deviation = read_float(f.key);
        SetCtrlVal(panel, f.control, f.upper ? 100.0 + deviation : 100.0 - deviation);
      }
      SetCtrlVal(panel, kNom3Eventlim, read_int("Eventlim", 100));
      break;
    }
    case 4: {
      // Cleared first, so that a missing table gives limits of 0. The stored values then move up
      // by two places: limits[0] is order 2 and limits[48] is order 50.
      float limits[kStoredOrders] = {};
      get_float("harmlim", kStoredOrders, limits);
      g_harm[0] = g_harm[1] = 0.0f;
      for (int k = 0; k < kStoredOrders; k++) g_harm[kFirstOrder + k] = limits[k];
      plot_harmonics(panel);
      // The page keeps the order it had selected, or works with the nearest valid one; cursor and
      // limit field follow it to the new values.
      int order = clamp_order(shown_int(panel, kNom4Order));
      put_cursor_on_order(panel, order);
      SetCtrlVal(panel, kNom4Limit, static_cast<double>(g_harm[order]));
      break;
    }
    default:
      break;
  }
}

// Source 1, which the Default buttons pass, reads from definition buffer 1; another source reads
// from the buffer that is current. The controls and g_harm change, but nothing is stored.
int NominalValues_LoadTabPanelWithData(int tabPanel, int source) {
  int tab = tab_of(tabPanel);
  if (source == 1) SetDefDataCurrentBuffer(1);
  if (tab != 0) load_tab(tab, tabPanel);
  // Set for either source, so that a later save goes to buffer 0 and not into the one read for the
  // defaults.
  SetDefDataCurrentBuffer(0);
  return 0;
}

// A shown frequency limit back to its deviation; 100 % or the wrong side
// of it becomes the smallest deviation, never 0 or negative.
static double deviation_of(double shownPercent, int upper) {
  // As an upper limit 101.5 gives 1.5, and as a lower one 99 gives 1. But 99 as an upper limit
  // gives -1 and is therefore stored as 0.001.
  double deviation = upper ? shownPercent - 100.0 : 100.0 - shownPercent;
  return deviation > 0.0 ? deviation : kSmallestDeviation;
}

// Writes one page to the definition from its controls, or for the harmonic limits from g_harm. A
// panel that is no page stores nothing.
int NominalValues_SaveTabPanelData(int tabPanel) {
  int tab = tab_of(tabPanel);
  int panel = tabPanel;
  switch (tab) {
    case 1: {
      // The field the user can edit is the one stored. Taking the other would bring in a
      // conversion by the root of 3 and its rounding.
      bool phaseToPhase = read_int("FLICKER_HARM_VERKETTET", 0) != 0;
      store_float("nominalVoltage", shown(panel, phaseToPhase ? kNom1VoltagePhPh : kNom1VoltagePhN));
      store_float("PeakDemandLoadCurr", shown(panel, kNom1LoadCurrent));
      store_float("nominalFreq", shown(panel, second_generation() ? kNom1FrequencyCv2 : kNom1Frequency));
      break;
    }
    case 2:
      // These two keys are written for the first generation too, although load_tab reads VFall and
      // Overvoltage for it; those are stored from tab 3.
      store_float("DipThreshold", shown(panel, kNom2Dip));
      store_float("SwellThreshold", shown(panel, kNom2Swell));
      store_float("VInterruption", shown(panel, kNom2Interruption));
      store_float("Hysteresis", shown(panel, kNom2Hysteresis));
      store_float("ShortVintrlim", shown(panel, kNom2ShortLong));
      store_int("ApplyFlagging", shown_int(panel, kNom2Flagging));
      store_int("SlidingRef", shown_int(panel, kNom2SlidingRef));
      // The half-cycle box is not stored, as load_tab derives it as the opposite.
      store_int("FullCycle", shown_int(panel, kNom2FullCycle));
      break;
    case 3:
      store_float("Overvoltage", shown(panel, kNom3Over95));
      store_float("Overvoltage100", shown(panel, kNom3Over100));
      store_float("VFall", shown(panel, kNom3Fall95));
      store_float("VFall100", shown(panel, kNom3Fall100));
      store_int("FreqOption95", shown_int(panel, kNom3Option995) ? 1 : 0);
      for (const FrequencyField &f : kFrequencyFields) store_float(f.key, deviation_of(shown(panel, f.control), f.upper));
      store_int("PltOptionSliding", 0);  // the sliding Plt is not offered
      store_float("Plt", shown(panel, kNom3Plt));
      store_int("Eventlim", shown_int(panel, kNom3Eventlim));
      store_float("Vsymlim", shown(panel, kNom3Vsymlim));
      break;
    case 4:
      // Starts at order 2 and takes 49 values, the same section that load_tab filled; the places 0
      // and 1 are left out.
      put_float("harmlim", kStoredOrders, &g_harm[kFirstOrder]);
      store_float("THDlimit", shown(panel, kNom4THD));
      break;
    case 5:
      store_float("SteadyVoltage", shown(panel, kNom5SteadyVoltage));
      store_float("MinSteadyTime", shown(panel, kNom5MinSteadyTime));
      store_float("MinVoltDifference", shown(panel, kNom5MinVoltDifference));
      store_float("FastVtranslim", shown(panel, kNom5FastVtrans));
      break;
    default:
      break;
  }
  return 0;
}

// ---- Tabs.

int NominalValues_SwitchTabPanels(int mainPanel, int tabButton) {
  // The tab buttons have consecutive numbers, so the difference is the index into g_tab; a number
  // outside the five does nothing.
  int chosen = tabButton - kNomTabButton1;
  if (chosen < 0 || chosen >= kTabs) return 0;
  // The pages are all hidden and their buttons set to 1 first; the chosen button then gets 0, the
  // state that marks it.
  for (int k = 0; k < kTabs; k++) {
    if (g_tab[k]) HidePanel(g_tab[k]);
    SetCtrlVal(mainPanel, kNomTabButton1 + k, 1);
  }
  SetCtrlVal(mainPanel, tabButton, 0);
  g_lastTabButton = tabButton;
  int page = g_tab[chosen];
  int top = attr(mainPanel, kNomTabButton1, ATTR_TOP) + attr(mainPanel, kNomTabButton1, ATTR_HEIGHT);
  int left = attr(mainPanel, kNomTabButton1, ATTR_LEFT);
  // The page spans the row of buttons, which counts on equal button widths: with 120 each it is
  // 600 wide, and its frame is 604, standing out by 2 on either side.
  int width = kTabs * attr(mainPanel, kNomTabButton1, ATTR_WIDTH);
  // Without frame, title bar and sizing the page looks like a part of the main panel, directly
  // below the buttons.
  SetPanelAttribute(page, ATTR_FRAME_STYLE, VAL_NO_FRAME);
  SetPanelAttribute(page, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(page, ATTR_SIZABLE, 0);
  SetPanelAttribute(page, ATTR_TOP, top);
  SetPanelAttribute(page, ATTR_LEFT, left);
  SetPanelAttribute(page, ATTR_WIDTH, width);
  int height = 0;
  GetPanelAttribute(page, ATTR_HEIGHT, &height);
  SetCtrlAttribute(mainPanel, kNomFrame, ATTR_LEFT, left - 2);
  SetCtrlAttribute(mainPanel, kNomFrame, ATTR_TOP, top - 2);
  SetCtrlAttribute(mainPanel, kNomFrame, ATTR_WIDTH, width + 4);
  SetCtrlAttribute(mainPanel, kNomFrame, ATTR_HEIGHT, height + 4);
  // The strip hides the line between the chosen button and its page.
  ControlsUebereinanderPositionieren(mainPanel, tabButton, kNomJoinStrip, 1, 1);
  int buttonHeight = attr(mainPanel, tabButton, ATTR_HEIGHT);
  // The strip covers the last 2 pixels of the button and leaves 2 free at each side, so that the
  // button keeps its outer edges. A button with top 10 and height 25 puts the strip at 33.
  SetCtrlAttribute(mainPanel, kNomJoinStrip, ATTR_TOP, attr(mainPanel, tabButton, ATTR_TOP) + buttonHeight - 2);
  SetCtrlAttribute(mainPanel, kNomJoinStrip, ATTR_LEFT, attr(mainPanel, tabButton, ATTR_LEFT) + 2);
  SetCtrlAttribute(mainPanel, kNomJoinStrip, ATTR_WIDTH, attr(mainPanel, tabButton, ATTR_WIDTH) - 4);
  DisplayPanel(page);
  // During opening the main panel is not shown yet, so no page is activated then.
  int visible = 0;
  GetPanelAttribute(mainPanel, ATTR_VISIBLE, &visible);
  if (visible) SetActivePanel(page);
  return 0;
}

// ---- Opening.

static void lock_fields(void) {
  int *t = g_tab;
  bool phaseToPhase = read_int("FLICKER_HARM_VERKETTET", 0) != 0;
  // The locked field is the one that saving passes over. This test must stay the same as in
  // NominalValues_SaveTabPanelData, or the user would edit a value that is not stored.
  LockControlAndDimmAssociatedLabels(t[0], phaseToPhase ? kNom1VoltagePhN : kNom1VoltagePhPh, 0, 0, 0, 0);
  // Which frequency field is visible must agree with the one NominalValues_SaveTabPanelData reads
  // for the same type.
  SetCtrlAttribute(t[0], second_generation() ? kNom1Frequency : kNom1FrequencyCv2, ATTR_VISIBLE, 0);
  SetCtrlAttribute(t[0], second_generation() ? kNom1FrequencyCv2 : kNom1Frequency, ATTR_VISIBLE, 1);
  // Locked for both generations, like the three fields of tab 5 at the end; saving still writes
  // the loaded values back.
  LockControlAndDimmAssociatedLabels(t[0], kNom1LoadCurrent, kNom1Caption + 4, kNom1Caption + 5, 0, 1);
  if (!second_generation()) {
    // The first generation takes dip and swell from the 95 % limits and
    // knows neither hysteresis, flagging, sliding reference nor full cycles.
    LockControlAndDimmAssociatedLabels(t[1], kNom2Dip, 0, 0, 0, 0);
    LockControlAndDimmAssociatedLabels(t[1], kNom2Swell, 0, 0, 0, 0);
    LockControlAndDimmAssociatedLabels(t[1], kNom2Hysteresis, kNom2Caption + 5, kNom2Caption + 6, 0, 1);
    for (int box : {kNom2Flagging, kNom2SlidingRef, kNom2FullCycle})
      LockControlAndDimmAssociatedLabels(t[1], box, 0, 0, 0, 1);
  }
  LockControlAndDimmAssociatedLabels(t[4], kNom5SteadyVoltage, kNom5Caption + 4, kNom5Caption + 5, 0, 1);
  LockControlAndDimmAssociatedLabels(t[4], kNom5MinSteadyTime, kNom5Caption + 6, kNom5Caption + 7, 0, 1);
  LockControlAndDimmAssociatedLabels(t[4], kNom5MinVoltDifference, kNom5Caption + 8, kNom5Caption + 9, 0, 1);
}

// For a load that fails half way. Discarding the main panel takes the pages loaded so far with it,
// as they are its children.
static void discard_all(void) {
  if (g_main > 0) DiscardPanel(g_main);
  g_main = 0;
  for (int &t : g_tab) t = 0;
}

// Sets the panels up before they are shown; the caller may pass g_tab itself, as
// NominalValues_LoadPanel does. The type and the handles come first because captions, tab
// switching and locks depend on them.
void NominalValues_CaptionPanels(int main, const int tabs[kTabs]) {
  g_type = Property_GetCorvanTypeForSettings();
  g_main = main;
  for (int k = 0; k < kTabs; k++) g_tab[k] = tabs[k];
  NominalValues_TabPanelsBeschriften(main, 0);
  for (int k = 0; k < kTabs; k++) NominalValues_TabPanelsBeschriften(g_tab[k], 0);
  // Taken aside because the loop overwrites g_lastTabButton with each switch. The loop lays out
  // the pages from the last to the first, so tab 1 ends up in front unless an earlier opening left
  // another choice.
  int remembered = g_lastTabButton;
  for (int k = kTabs - 1; k >= 0; k--) NominalValues_SwitchTabPanels(main, kNomTabButton1 + k);
  if (remembered) NominalValues_SwitchTabPanels(main, remembered);

  // The alternatives are stacked on one place, and one of each pair is hidden further down.
  ControlsUebereinanderPositionieren(g_tab[0], kNom1Decoration, kNom1DecorationUsa, 1, 0);
  ControlsUebereinanderPositionieren(g_tab[0], kNom1Frequency, kNom1FrequencyCv2, 1, 0);
  char language[kIniValueMax + 1] = "";
  ReadAppIniFile("LANGUAGE", "CurrentLanguageKey", language, "", 0);
  std::string key = language;
  // Lower case makes the search for usa independent of the spelling in the ini file. The cast
  // keeps negative characters away from tolower, whose behaviour is undefined for them.
  for (char &c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  SetCtrlAttribute(g_tab[0], key.find("usa") != std::string::npos ? kNom1Decoration : kNom1DecorationUsa,
                   ATTR_VISIBLE, 0);
  // Snapping keeps the cursor on a bar, so that TabPanel4_HarmGraph gets an index it can read as
  // an order.
  SetCursorAttribute(g_tab[3], kNom4Graph, 1, ATTR_CURSOR_MODE, VAL_SNAP_TO_POINT);
  // Every order up to the 50th in view, ticked every fifth order, and every
  // limit below the top of the value axis.
  SetAxisScalingMode(g_tab[3], kNom4Graph, VAL_XAXIS, VAL_MANUAL, 0.0, kOrderAxisEnd);
  // 55 / 5 = 11 divisions put the ticks at 0, 5, 10 and so on up to 55.
  SetCtrlAttribute(g_tab[3], kNom4Graph, ATTR_XDIVISIONS, kOrderAxisEnd / kOrderTickStep);
  SetCtrlAttribute(g_tab[3], kNom4Graph, ATTR_XPRECISION, 0);
  SetAxisScalingMode(g_tab[3], kNom4Graph, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0.0, 0.0);
  lock_fields();
}

int NominalValues_LoadPanel(void) {
  // The file keeps one set of handles, so a second call brings the open panel forward instead of
  // loading another.
  if (int open = PanelCollection_ExistPanel("NOMINAL")) {
    SetActivePanel(open);
    return -1;
  }
  int main = MyLoadPanel(0, kNominalFile, kNominalMain, 0);
  if (main < 0) return main;
  g_main = main;
  for (int k = 0; k < kTabs; k++) {
    int tab = LoadPanel(main, kNominalFile, kNominalTab1 + k);
    // The error is handed on after the panels already loaded are gone and their handles cleared,
    // so a new attempt starts afresh.
    if (tab < 0) {
      discard_all();
      return tab;
    }
    g_tab[k] = tab;
  }
  // Must come before the values, since load_tab needs the instrument type and tab 3 is captioned
  // again while it loads.
  NominalValues_CaptionPanels(main, g_tab);
  for (int k = 0; k < kTabs; k++) NominalValues_LoadTabPanelWithData(g_tab[k], 0);
  MyDisplayPanel(main, 0, 0, 0);
  return 0;
}

// ---- Callbacks.

static int enter_to_tab(int event, int eventData1) {
  // Enter moves on to the next field as Tab does; the nonzero result keeps the Enter itself from
  // being handled further.
  if (event == EVENT_KEYPRESS && eventData1 == VAL_ENTER_VKEY) {
    FakeKeystroke(VAL_TAB_VKEY);
    return -1;
  }
  return 0;
}

int NominalValues_PanelCallBack(int panel, int event, void *, int eventData1, int) {
  // Forgets the handles however the panel was closed. The plot handle goes too, or the next
  // opening would try to delete a plot that its new graph does not have.
  if (event == EVENT_DISCARD && panel == g_main) {
    g_main = 0;
    for (int &t : g_tab) t = 0;
    g_harmPlot = 0;
    return 0;
  }
  return enter_to_tab(event, eventData1);
}

static int TabPanel_PanelCallBack(int, int event, void *, int eventData1, int) { return enter_to_tab(event, eventData1); }
// Callbacks are registered under their names, so each page gets a function with a name of its own;
// they all lead to the same action.
#define TAB_PANEL_CALLBACK(n) \
  static int TabPanel##n##_PanelCallBack(int p, int e, void *d, int d1, int d2) { return TabPanel_PanelCallBack(p, e, d, d1, d2); }
TAB_PANEL_CALLBACK(1)
TAB_PANEL_CALLBACK(2)
TAB_PANEL_CALLBACK(3)
TAB_PANEL_CALLBACK(4)
TAB_PANEL_CALLBACK(5)
#undef TAB_PANEL_CALLBACK

static int select_tab(int panel, int control, int event) {
  // Acts on the mouse click and not on a commit, and leaves the button states to
  // NominalValues_SwitchTabPanels.
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  NominalValues_SwitchTabPanels(panel, control);
  return -1;  // the button does not toggle by itself
}
#define SELECT_TAB(n) \
  static int NominalValues_SelectTabPanel##n(int p, int c, int e, void *, int, int) { return select_tab(p, c, e); }
SELECT_TAB(1)
SELECT_TAB(2)
SELECT_TAB(3)
SELECT_TAB(4)
SELECT_TAB(5)
#undef SELECT_TAB

static int refill_tab(int panel, int event) {
  // Refills only the page whose button was pressed; the other pages keep their edits, and the
  // definition stays as it is until OK.
  if (event == EVENT_COMMIT) NominalValues_LoadTabPanelWithData(panel, 1);
  return 0;
}
#define TAB_DEFAULT(n) \
  static int TabPanel##n##_Default(int p, int, int e, void *, int, int) { return refill_tab(p, e); }
TAB_DEFAULT(1)
TAB_DEFAULT(2)
TAB_DEFAULT(3)
TAB_DEFAULT(4)
TAB_DEFAULT(5)
#undef TAB_DEFAULT

static void discard_main(void) {
  // The handle is copied because the discard callback sets g_main to 0; the resets after the call
  // hold even if no callback came.
  int main = g_main;
  MyDiscardPanel(main);  // its tabs go with it; the panel callback forgets them
  g_main = 0;
  for (int &t : g_tab) t = 0;
  g_harmPlot = 0;
}

int NominalValues_OK(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || g_main == 0) return 0;
  HidePanel(g_main);
  ProcessDrawEvents();
  // All five pages are stored, including those the user never looked at, which still hold the
  // values loaded at opening. This must precede the discard, which destroys the controls.
  for (int k = 0; k < kTabs; k++) NominalValues_SaveTabPanelData(g_tab[k]);
  discard_main();
  return 0;
}

int NominalValues_Cancel(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT && g_main != 0) discard_main();
  return 0;
}

// Keeps the two voltages in step: 230 entered here puts 398.37 into the other field. Setting that
// field raises no event, so the two callbacks do not set each other off.
int TabPanel1_NominalVoltage(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetCtrlVal(panel, kNom1VoltagePhPh, shown(panel, control) * kSqrt3);
  return 0;
}

int TabPanel1_NominalVoltagePhPh(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetCtrlVal(panel, kNom1VoltagePhN, shown(panel, control) / kSqrt3);
  return 0;
}

// Makes two check boxes act as a choice of one. Both are written at each commit, so a click on the
// box that is already on leaves it on.
static void choose_pair(int panel, int first, int second, int firstOn) {
  SetCtrlVal(panel, first, firstOn ? 1 : 0);
  SetCtrlVal(panel, second, firstOn ? 0 : 1);
}

int TabPanel2_FullCycle(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) choose_pair(panel, kNom2FullCycle, kNom2HalfCycle, 1);
  return 0;
}

int TabPanel2_HalfCycle(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) choose_pair(panel, kNom2FullCycle, kNom2HalfCycle, 0);
  return 0;
}

// The first generation's dip and swell thresholds are its 95 % limits.
static void mirror_into_tab2(int panel, int control, int target, int event) {
  // Follows each change and not just the commit. The second generation is left out because its tab
  // 2 has thresholds of its own.
  if (event == EVENT_VAL_CHANGED && !second_generation() && g_tab[1]) SetCtrlVal(g_tab[1], target, shown(panel, control));
}

int TabPanel3_SlowVoltVar95posLim(int panel, int control, int event, void *, int, int) {
  mirror_into_tab2(panel, control, kNom2Swell, event);
  return 0;
}

int TabPanel3_SlowVoltVar95negLim(int panel, int control, int event, void *, int, int) {
  mirror_into_tab2(panel, control, kNom2Dip, event);
  return 0;
}

int TabPanel3_Option95Percent(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  choose_pair(panel, kNom3Option95, kNom3Option995, 1);
  // Puts 95 back into the heading and lays the option row out again.
  NominalValues_TabPanelsBeschriften(panel, 0);
  return 0;
}

int TabPanel3_Option995Percent(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  choose_pair(panel, kNom3Option95, kNom3Option995, 0);
  NominalValues_TabPanelsBeschriften(panel, 1);
  return 0;
}

// The selector is held to the orders the limit table stores.
static int selected_order(int panel) {
  // A typed 60 becomes 50 in the field as well, so that the order shown and the limit shown belong
  // together.
  int order = clamp_order(shown_int(panel, kNom4Order));
  SetCtrlVal(panel, kNom4Order, order);
  return order;
}

int TabPanel4_HarmNoSelected(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int order = selected_order(panel);
  // Here the cursor is placed by coordinates, the order as x and its limit as y, which is the tip
  // of the bar it snaps to.
  SetGraphCursor(panel, kNom4Graph, 1, order, static_cast<double>(g_harm[order]));
  SetCtrlVal(panel, kNom4Limit, static_cast<double>(g_harm[order]));
  return 0;
}

int TabPanel4_HarmLimitValue(int panel, int control, int event, void *, int, int) {
  // Runs before the event is looked at, so the selector is held in range on other events too.
  int order = selected_order(panel);
  if (event == EVENT_COMMIT) {
    put_cursor_on_order(panel, order);
  } else if (event == EVENT_VAL_CHANGED) {
    // Entered into g_harm at each change, so the bars follow the typing. The new plot has a new
    // handle, which is why the cursor is put back afterwards.
    g_harm[order] = static_cast<float>(shown(panel, control));
    plot_harmonics(panel);
    put_cursor_on_order(panel, order);
  }
  return 0;
}

int TabPanel4_HarmGraph(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int plot = 0, index = 0;
  GetGraphCursorIndex(panel, control, 1, &plot, &index);
  // The point index is the order. A cursor dropped on 0 or 1, where no limit is stored, is moved
  // to 2 together with the fields.
  int order = clamp_order(index);
  SetCtrlVal(panel, kNom4Order, order);
  SetCtrlVal(panel, kNom4Limit, static_cast<double>(g_harm[order]));
  if (order != index) put_cursor_on_order(panel, order);
  return 0;
}

static int nothing(int, int, int, void *, int, int) { return 0; }

// Forgets the panels without discarding them, along with the remembered tab and the limits, so
// that one test does not see the state of another.
void NominalValues_ResetForTests(void) {
  g_main = 0;
  for (int &t : g_tab) t = 0;
  g_type = 0;
  g_lastTabButton = 0;
  g_harmPlot = 0;
  for (float &h : g_harm) h = 0.0f;
}

void NominalValues_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(NominalValues_PanelCallBack), CVI_PANEL_CALLBACK(TabPanel1_PanelCallBack),
      CVI_PANEL_CALLBACK(TabPanel2_PanelCallBack), CVI_PANEL_CALLBACK(TabPanel3_PanelCallBack),
      CVI_PANEL_CALLBACK(TabPanel4_PanelCallBack), CVI_PANEL_CALLBACK(TabPanel5_PanelCallBack),
      CVI_CTRL_CALLBACK(NominalValues_SelectTabPanel1), CVI_CTRL_CALLBACK(NominalValues_SelectTabPanel2),
      CVI_CTRL_CALLBACK(NominalValues_SelectTabPanel3), CVI_CTRL_CALLBACK(NominalValues_SelectTabPanel4),
      CVI_CTRL_CALLBACK(NominalValues_SelectTabPanel5), CVI_CTRL_CALLBACK(NominalValues_OK),
      CVI_CTRL_CALLBACK(NominalValues_Cancel), CVI_CTRL_CALLBACK(TabPanel1_Default),
      CVI_CTRL_CALLBACK(TabPanel2_Default), CVI_CTRL_CALLBACK(TabPanel3_Default),
      CVI_CTRL_CALLBACK(TabPanel4_Default), CVI_CTRL_CALLBACK(TabPanel5_Default),
      CVI_CTRL_CALLBACK(TabPanel1_NominalVoltage), CVI_CTRL_CALLBACK(TabPanel1_NominalVoltagePhPh),
      CVI_CTRL_CALLBACK(TabPanel2_FullCycle), CVI_CTRL_CALLBACK(TabPanel2_HalfCycle),
      CVI_CTRL_CALLBACK(TabPanel3_SlowVoltVar95posLim), CVI_CTRL_CALLBACK(TabPanel3_SlowVoltVar95negLim),
      CVI_CTRL_CALLBACK(TabPanel3_Option95Percent), CVI_CTRL_CALLBACK(TabPanel3_Option995Percent),
      CVI_CTRL_CALLBACK(TabPanel4_HarmNoSelected), CVI_CTRL_CALLBACK(TabPanel4_HarmLimitValue),
      CVI_CTRL_CALLBACK(TabPanel4_HarmGraph),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  // The fields without an action of their own.
  static const char *const kQuiet[] = {
      "NominalValues_Rahmen", "TabPanel1_NominalFrequency", "TabPanel1_NominalFrequencyCv2",
      "TabPanel1_LoadCurrent", "TabPanel2_DipThreshold", "TabPanel2_SwellThreshold",
      "TabPanel2_InterruptionThreshold", "TabPanel2_Hysteresis", "TabPanel2_ShortLongThreshold",
      "TabPanel2_ApplyFlagging", "TabPanel2_ApplySlidingRef", "TabPanel3_SlowVoltVar100posLim",
      "TabPanel3_SlowVoltVar100negLim", "TabPanel3_MainFrequ95posLim", "TabPanel3_MainFrequ95negLim",
      "TabPanel3_MainFrequ100posLim", "TabPanel3_MainFrequ100negLim", "TabPanel3_LongTimeFlickerLimit",
      "TabPanel3_MaxNoOfEvents", "TabPanel3_UnbalanceLimit", "TabPanel3_OptionPltSliding",
      "TabPanel4_HarmTHDLimit", "TabPanel5_MinRateChannge", "TabPanel5_MinVoltDifference",
      "TabPanel5_MinSteadyTime", "TabPanel5_SteadyVoltage"};
  // These names share one handler that does nothing, so that a lookup by name finds a function for
  // them.
  for (const char *name : kQuiet) {
    CviCallbackEntry entry = {name, nothing, nullptr, nullptr, nullptr};
    cvi_register_callbacks(&entry, 1);
  }
}
