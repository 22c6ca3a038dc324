// The quantity menus. Each callback looks its item up in its own table and
// returns at once for any other id (submenus, parents, separators); only
// then does it make the quantity's set current and drive the panel, so an
// id that does not act changes nothing. Without a chooser (no choice
// panel) or without the set's record on the button the menus do nothing:
// the dimmer keeps them unreachable then, but a stale click must not reach
// a freed panel. The panels' control callbacks are reached by their own
// names through the registration table under the set made current, as the
// bound controls are; the radio-group setters, the harmonic selection table
// and the trigger menu's own routine are called directly.
#include "quantity_menus.h"

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonics_panel.h"
#include "evaluation/info_buffer.h"
#include "shell/quantity_menu_names.h"
#include "trigaus.h"
#include "views/harmonic_selection.h"
#include "views/harmonics_front_end.h"
#include "views/rms_front_end.h"

namespace {

// Buttons of the evaluation choice that carry each quantity's set.
enum {
  kButtonTrigger = 2,
  kButtonFrequency = 4,
  kButtonUnbalance = 5,
  kButtonFeeders = 6,
  kButtonTransients = 7,
  kButtonRipple = 8,
  kButtonRms = 9,
  kButtonFlicker = 10,
  kButtonDeviation = 11,
  kButtonInterharmonics = 12,
  kButtonHarmonics = 13,
};

const int kHarmRing = 16;   // relative/absolute
const int kHarmBars = 22;   // bar spectrum button
const int kFeederEvaluation = 13;

bool system_1_or_3(void) { return messystemflag == 1 || messystemflag == 3; }
int by_layout(int first, int other) { return system_1_or_3() ? first : other; }

// What the common start hands to the item's action.
struct MenuStart {
  int panel = 0;                    // the quantity's evaluation panel
  InfoBuffer *evaluation = nullptr;  // the set's evaluation record
  InfoBuffer *display = nullptr;     // the record the diagrams take
  int ringDimmed = 0;                // harmonics: ring 16 dimmed
  int set = 0;                       // the evaluation number now current

  // Presses a control of the quantity panel: its callback by name with
  // the commit event and the given record.
  void press(const char *role, int control, InfoBuffer *record) const {
    EvalForward_Ctrl(set, role, panel, control, EVENT_COMMIT, record);
  }
};

InfoBuffer *button_record(int choice, int button) {
  void *data = nullptr;
  if (GetCtrlAttribute(choice, button, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

InfoBuffer *control_record(int panel, int control) {
  void *data = nullptr;
  if (panel <= 0 || GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

// The set panel, the button's record and the display record, without
// making anything current; false when there is nothing to act on.
bool find_set(int button, int displayControl, MenuStart *start) {
  const int choice = get_ChooseEvalSetHandle();
  if (choice <= 0) return false;
  InfoBuffer *record = button_record(choice, button);
  if (!record || record->eval_panel <= 0) return false;
  start->evaluation = record;
  start->panel = record->eval_panel;
  start->display = control_record(start->panel, displayControl);
  return true;
}

// Makes the quantity's set current as a press of its button would, leaves
// only its toggle on, and reads the records again from the button.
bool common_start(int button, int displayControl, MenuStart *start, bool harmonics = false) {
  const int choice = get_ChooseEvalSetHandle();
  if (choice <= 0) return false;
  InfoBuffer *record = button_record(choice, button);
  if (!record) return false;
  ChooseEvaluationSet(choice, button, EVENT_COMMIT, record, 0, 0);
  Update_ausw_buttons(choice, button);
  if (!find_set(button, displayControl, start)) return false;
  start->set = get_evaluation_set_actual();
  if (harmonics) GetCtrlAttribute(start->panel, kHarmRing, ATTR_DIMMED, &start->ringDimmed);
  return true;
}

// ---- Harmonics and interharmonics

enum { kVoltage = -1, kCurrent = -2, kStatRms = 8, kStatMax = 6, kUntouched = -1 };

struct HarmItem {
  int item;
  int selectedAs;  // the item the selection table is opened under; 0: bar spectrum
};
struct HarmRow {
  HarmItem items[3];
  int quantity;    // toggle, or kVoltage / kCurrent by layout
  int statistic;
  int relative;    // ring value, kUntouched for cos phi
  int flags[6];    // extra rows -4, -3, -2, -1, 0, 1
};

#define ROWS_01 {0, 0, 0, 0, 1, 1}
#define ROWS_D {1, 1, 1, 1, 0, 0}
#define ROWS_1 {0, 0, 0, 0, 0, 1}
#define ROWS_NONE {0, 0, 0, 0, 0, 0}

const HarmRow kHarmonicRows[] = {
    {{{22, 22}, {23, 23}, {24, 0}}, kVoltage, kStatRms, 0, ROWS_01},
    {{{27, 22}, {28, 23}, {29, 0}}, kVoltage, kStatRms, 1, ROWS_D},
    {{{32, 22}, {33, 23}, {34, 0}}, kVoltage, kStatMax, 0, ROWS_01},
    {{{37, 22}, {38, 23}, {39, 0}}, kVoltage, kStatMax, 1, ROWS_D},
    {{{42, 42}, {43, 43}, {44, 0}}, kCurrent, kStatRms, 0, ROWS_01},
    {{{47, 42}, {48, 43}, {49, 0}}, kCurrent, kStatRms, 1, ROWS_D},
    {{{52, 42}, {53, 43}, {54, 0}}, kCurrent, kStatMax, 0, ROWS_01},
    {{{57, 42}, {58, 43}, {59, 0}}, kCurrent, kStatMax, 1, ROWS_D},
    {{{62, 62}, {63, 63}, {64, 0}}, 10, kStatRms, 0, ROWS_1},
    {{{67, 62}, {68, 63}, {69, 0}}, 10, kStatRms, 1, ROWS_NONE},
    {{{72, 72}, {73, 73}, {74, 0}}, 9, kStatRms, 0, ROWS_1},
    {{{77, 72}, {78, 73}, {79, 0}}, 9, kStatRms, 1, ROWS_NONE},
    {{{82, 82}, {83, 83}, {0, 0}}, 3, kStatRms, kUntouched, ROWS_1},
    {{{84, 84}, {85, 85}, {86, 86}}, 0, kStatRms, 0, ROWS_01},
};

const HarmRow kInterharmonicRows[] = {
    {{{91, 91}, {92, 92}, {93, 0}}, kVoltage, kStatRms, 0, ROWS_1},
    {{{96, 91}, {97, 92}, {98, 0}}, kVoltage, kStatRms, 1, ROWS_D},
    {{{101, 101}, {102, 102}, {103, 0}}, kCurrent, kStatRms, 0, ROWS_1},
    {{{106, 101}, {107, 102}, {108, 0}}, kCurrent, kStatRms, 1, ROWS_D},
    {{{109, 109}, {110, 110}, {111, 111}}, 0, kStatRms, 0, ROWS_1},
};

template <size_t N>
const HarmRow *harm_row(const HarmRow (&rows)[N], int item, const HarmItem **found) {
  for (const HarmRow &row : rows)
    for (const HarmItem &i : row.items)
      if (i.item != 0 && i.item == item) {
        *found = &i;
        return &row;
      }
  return nullptr;
}

int harm_quantity(int quantity) {
  if (quantity == kVoltage) return by_layout(20, 18);
  if (quantity == kCurrent) return by_layout(19, 17);
  return quantity;
}

// A dimmed ring is left as it is: the file type offers only one of the two.
void set_relative(const MenuStart &s, int relative) {
  if (relative != kUntouched && !s.ringDimmed) SetCtrlVal(s.panel, kHarmRing, relative);
}

// kind 1: harmonic orders 2 .. 50, kind 2: interharmonic orders 0 .. 50.
void harmonics_menu(int button, const HarmRow *row, const HarmItem *item, int kind) {
  MenuStart s;
  if (!common_start(button, 21, &s, true)) return;
  set_ober_max_off(s.panel, row->statistic);
  if (item->selectedAs != 0) {
    set_relative(s, row->relative);
    const int *f = row->flags;
    insertharm_without_var(0, 0, s.evaluation, item->selectedAs, f[0], f[1], f[2], f[3], f[4], f[5], kind);
    return;
  }
  const int quantity = harm_quantity(row->quantity);
  set_controls_ober_off(s.panel, quantity);
  set_relative(s, row->relative);
  s.press("find_d", quantity, s.evaluation);
  s.press("OBER_BalkenSpektrum", kHarmBars, s.display);
}

// ---- Quantity menus of one selection and one diagram

// One acting item: the selection callback with its control and the
// evaluation record, then the diagram callback with its control and the
// display record (none for a selection-only item).
struct Step {
  const char *select;
  int selectControl;
  const char *diagram;
  int diagramControl;
};

void run_step(int button, int displayControl, const Step &step) {
  MenuStart s;
  if (!common_start(button, displayControl, &s)) return;
  s.press(step.select, step.selectControl, s.evaluation);
  if (step.diagram) s.press(step.diagram, step.diagramControl, s.display);
}

// Items of a selection: first its level-time item, then its probability
// item (0 where it has none).
struct PairRow {
  const char *select;
  int control;  // the toggle; negative: -(first id) paired with `other`
  int other;
  int levelTime, probability;
};

int pair_control(const PairRow &row) { return row.control < 0 ? by_layout(-row.control, row.other) : row.control; }

template <size_t N>
bool pair_step(const PairRow (&rows)[N], int item, const char *levelTime, int levelControl, const char *probability,
               int probabilityControl, Step *step) {
  for (const PairRow &row : rows) {
    if (item != row.levelTime && item != row.probability) continue;
    *step = {row.select, pair_control(row), item == row.levelTime ? levelTime : probability,
             item == row.levelTime ? levelControl : probabilityControl};
    return true;
  }
  return false;
}

// ---- RMS and deviation: quantity and statistic (or direction) toggles.

struct RmsRow {
  int first, other;  // quantity toggle by layout (equal when fixed)
  int items[3][2];   // mean, minimum, maximum: level-time, probability
};
const int kRmsStatistics[3] = {23, 22, 24};
const RmsRow kRmsRows[] = {
    {3, 2, {{134, 135}, {138, 139}, {142, 143}}},   {9, 11, {{146, 147}, {150, 151}, {154, 155}}},
    {6, 7, {{158, 159}, {162, 163}, {166, 167}}},   {10, 12, {{170, 171}, {174, 175}, {178, 179}}},
    {13, 13, {{182, 183}, {186, 187}, {190, 191}}}, {14, 14, {{194, 195}, {198, 199}, {202, 203}}},
    {15, 15, {{206, 207}, {210, 211}, {214, 215}}}, {16, 16, {{218, 219}, {0, 0}, {0, 0}}},
    {17, 17, {{222, 223}, {0, 0}, {0, 0}}},         {18, 18, {{226, 0}, {0, 0}, {0, 0}}},
    {20, 20, {{229, 0}, {0, 0}, {0, 0}}},           {19, 19, {{232, 0}, {0, 0}, {0, 0}}},
};

const int kDeviationDirections[2] = {9, 6};  // over, under
const RmsRow kDeviationRows[] = {
    {2, 4, {{237, 238}, {241, 242}, {0, 0}}},
    {3, 5, {{245, 246}, {249, 250}, {0, 0}}},
    {8, 8, {{253, 254}, {257, 258}, {0, 0}}},
    {7, 7, {{261, 262}, {265, 266}, {0, 0}}},
};

struct RmsChoice {
  int quantity, statistic;
  bool levelTime;
};

template <size_t N>
bool rms_choice(const RmsRow (&rows)[N], const int *statistics, int columns, int item, RmsChoice *choice) {
  for (const RmsRow &row : rows)
    for (int s = 0; s < columns; s++)
      for (int d = 0; d < 2; d++)
        if (row.items[s][d] != 0 && row.items[s][d] == item) {
          *choice = {by_layout(row.first, row.other), statistics[s], d == 0};
          return true;
        }
  return false;
}

// ---- Feeder measurement: three stages by registered role.

const char *const kFeederQuantities[] = {"M4_Spannung",       "M4_Strom",  "M4_Leistung", "M4_BlindLeistung",
                                         "M4_ScheinLeistung", "M4_Lambda", "M4_CosPhi",   "M4_Arbeit",
                                         "M4_BlindArbeit"};  // toggles 5 .. 13
const char *const kFeederStatistics[] = {"M4_10msMinWert", "M4_MittelWert", "M4_10msMaxWert"};  // 14 .. 16
const char *const kFeederDisplays[] = {"M4_PegelZeitDiagramm",     "M4_Wahrscheinlichkeit", "M4_TagesExtremWert",
                                       "M4_BalkenTagesExtremWert", "M4_BalkenAbgang",       "M4_Tabelle"};  // 17 .. 22

struct FeederRow {
  int quantity, statistic;
  int items[6];  // displays 17 .. 22
};
const FeederRow kFeederRows[] = {
    {5, 15, {407, 408, 409, 410, 0, 411}},   {5, 14, {414, 415, 416, 417, 0, 0}},
    {5, 16, {420, 421, 422, 423, 0, 0}},     {6, 15, {428, 429, 430, 431, 432, 433}},
    {6, 14, {436, 437, 438, 439, 440, 0}},   {6, 16, {443, 444, 445, 446, 447, 0}},
    {7, 15, {452, 453, 454, 455, 456, 457}}, {7, 14, {460, 461, 462, 463, 464, 0}},
    {7, 16, {467, 468, 469, 470, 471, 0}},   {8, 15, {476, 477, 478, 479, 480, 481}},
    {8, 14, {484, 485, 486, 487, 488, 0}},   {8, 16, {491, 492, 493, 494, 495, 0}},
    {9, 15, {500, 501, 502, 503, 504, 505}}, {9, 14, {508, 509, 510, 511, 512, 0}},
    {9, 16, {515, 516, 517, 518, 519, 0}},   {10, 15, {522, 523, 524, 525, 526, 527}},
    {11, 15, {530, 531, 532, 533, 534, 535}}, {12, 15, {538, 0, 0, 0, 0, 0}},
    {13, 15, {541, 0, 0, 0, 0, 0}},
};

// The feeder set is not made current: its callbacks are those of the
// recorded feeder evaluation (the online one registers the same).
void feeder_stage(const char *role, int panel, int control, InfoBuffer *record) {
  EvalForward_Ctrl(kFeederEvaluation, role, panel, control, EVENT_COMMIT, record);
}

}  // namespace

void OberMenuCallback(int, int menuItem, void *, int) {
  const HarmItem *item = nullptr;
  if (const HarmRow *row = harm_row(kHarmonicRows, menuItem, &item)) harmonics_menu(kButtonHarmonics, row, item, 1);
}

void IntHarmMenuCallback(int, int menuItem, void *, int) {
  const HarmItem *item = nullptr;
  if (const HarmRow *row = harm_row(kInterharmonicRows, menuItem, &item))
    harmonics_menu(kButtonInterharmonics, row, item, 2);
}

void FlickerMenuCallback(int, int menuItem, void *, int) {
  struct Row {
    const char *select;
    int control;
    int only, levelTime, probability;
  };
  static const Row rows[] = {
      {"flickPlt", 4, 114, 116, 117},  // "Plt"
      {"pst", 7, 118, 120, 121},       // "Pst"
      {"flickPlt", 2, 122, 124, 125},  // "IPlt"
      {"pst", 3, 126, 128, 129},       // "IPst"
  };
  for (const Row &r : rows) {
    if (menuItem != r.only && menuItem != r.levelTime && menuItem != r.probability) continue;
    Step step{r.select, r.control, nullptr, 0};
    if (menuItem == r.levelTime) step = {r.select, r.control, "flixt", 10};
    if (menuItem == r.probability) step = {r.select, r.control, "flip", 8};
    run_step(kButtonFlicker, 8, step);
    return;
  }
}

void RmsMenuCallback(int, int menuItem, void *, int) {
  RmsChoice c;
  if (!rms_choice(kRmsRows, kRmsStatistics, 3, menuItem, &c)) return;
  MenuStart s;
  if (!common_start(kButtonRms, 26, &s)) return;
  set_controls_off(s.panel, c.quantity);
  set_off(s.panel, c.statistic);
  effauswert(s.panel, c.quantity, EVENT_COMMIT, s.evaluation, 0, 0);
  if (c.levelTime)
    s.press("RMS_PegelZeitDiagramm", 25, s.display);
  else
    s.press("RMS_Wahrscheinlichkeit", 26, s.display);
}

void DeviationMenuCallback(int, int menuItem, void *, int) {
  RmsChoice c;
  if (!rms_choice(kDeviationRows, kDeviationDirections, 2, menuItem, &c)) return;
  MenuStart s;
  if (!common_start(kButtonDeviation, 11, &s)) return;
  set_controls_deviation_off(s.panel, c.quantity);
  set_deviation(s.panel, c.statistic);
  effauswert_deviation(s.panel, c.quantity, EVENT_COMMIT, s.evaluation, 0, 0);
  // The deviation panel's diagrams are the RMS panel's, on its own entry.
  if (c.levelTime)
    s.press("RMS_PegelZeitDiagramm", 10, s.display);
  else
    s.press("RMS_Wahrscheinlichkeit", 11, s.display);
}

void SymMenuCallback(int, int menuItem, void *, int) {
  static const PairRow rows[] = {
      {"Unbalance_Zero", 11, 11, 271, 272},   {"Unbalance_Pos", 9, 9, 275, 276},    {"Unbalance_Neg", 8, 8, 279, 280},
      {"Unbalance_ZeroPos", 10, 10, 283, 284}, {"Unbalance_NegPos", 7, 7, 287, 288}, {"Unbalance_Zero", 6, 6, 291, 292},
      {"Unbalance_Pos", 4, 4, 295, 296},      {"Unbalance_Neg", 3, 3, 299, 300},    {"Unbalance_ZeroPos", 5, 5, 303, 304},
      {"Unbalance_NegPos", 2, 2, 307, 308},
  };
  Step step;
  if (pair_step(rows, menuItem, "symxt", 12, "symp", 13, &step)) run_step(kButtonUnbalance, 13, step);
}

void FreqMenuCallback(int, int menuItem, void *, int) {
  static const PairRow rows[] = {
      {"fmean", 4, 4, 313, 314},
      {"fmin", 2, 2, 317, 318},
      {"fmax", 3, 3, 321, 322},
  };
  Step step;
  if (pair_step(rows, menuItem, "freqxt", 5, "freqp", 6, &step)) run_step(kButtonFrequency, 6, step);
}

void RndMenuCallback(int, int menuItem, void *, int) {
  static const PairRow rows[] = {
      {"rund_urms", -11, 10, 359, 360},  {"rund_irms", -9, 8, 363, 364},  {"rund_ump", -6, 4, 367, 368},
      {"rund_imp", -5, 3, 371, 372},     {"rund_pwatt", 7, 7, 375, 376},  {"rund_lambda", 2, 2, 379, 380},
  };
  Step step;
  if (pair_step(rows, menuItem, "rundxt", 13, "rundp", 12, &step)) run_step(kButtonRipple, 12, step);
}

void TrigMenuCallback(int, int menuItem, void *, int) {
  // The three phases' rows: phase button, then its two spectra and its
  // harmonic selection, always recorded as 334.
  struct PhaseRow {
    const char *phase;
    int control;
    int first;
  };
  static const PhaseRow phases[] = {{"phase1", 14, 332}, {"phase2", 13, 337}, {"phase3", 12, 342}};
  const PhaseRow *phase = nullptr;
  for (const PhaseRow &p : phases)
    if (menuItem >= p.first && menuItem <= p.first + 2) phase = &p;
  const bool waveform = menuItem >= 327 && menuItem <= 329;
  const int sequence = menuItem == 347 ? kTrgZeroSequence
                       : menuItem == 350 ? kTrgPositiveSequence
                       : menuItem == 353 ? kTrgNegativeSequence
                                         : 0;
  if (!phase && !waveform && !sequence && menuItem != 354) return;

  MenuStart s;
  if (!common_start(kButtonTrigger, 20, &s)) return;
  if (waveform) {
    s.press("load_oszipanel", 5, s.evaluation);
    load_oszipanel_menu(s.panel, 5, EVENT_COMMIT, s.display, 0, menuItem);
  } else if (phase) {
    s.press(phase->phase, phase->control, s.evaluation);
    switch (menuItem - phase->first) {
      case 0: s.press("trigpwatt", 17, s.display); break;
      case 1: s.press("trigqwatt", 16, s.display); break;
      default: insertharm_without_var(0, 0, s.display, 334, 0, 0, 0, 0, 1, 1, 1); break;
    }
  } else if (sequence) {
    SymetrBar_Anzeigen(s.evaluation, s.display, sequence);
  } else {
    s.press("trigtabelle", 15, s.display);
  }
}

void TranMenuCallback(int, int menuItem, void *, int) {
  if (menuItem != 383 && menuItem != 384) return;
  MenuStart s;
  if (!common_start(kButtonTransients, 11, &s)) return;
  s.press("load_transpanel", 5, s.evaluation);
  s.press(menuItem == 383 ? "transxt" : "transfft", menuItem == 383 ? 12 : 11, s.display);
}

void M4MenuCallback(int, int menuItem, void *, int) {
  MenuStart s;
  if (!find_set(kButtonFeeders, 17, &s)) return;
  static const char *const kConnections[] = {"M4_PhaseSingle", "M4_PhaseSum", "M4_LineSum"};
  if (menuItem >= 399 && menuItem <= 401)
    feeder_stage(kConnections[menuItem - 399], s.panel, menuItem - 397, s.display);
  int quantity = -1, statistic = -1, display = -1;
  for (const FeederRow &row : kFeederRows)
    for (int d = 0; d < 6; d++)
      if (row.items[d] != 0 && row.items[d] == menuItem) {
        quantity = row.quantity;
        statistic = row.statistic;
        display = 17 + d;
      }
  // Events are processed after each stage so the panel shows every step.
  if (quantity != -1) feeder_stage(kFeederQuantities[quantity - 5], s.panel, quantity, s.evaluation);
  ProcessSystemEvents();
  if (statistic != -1) feeder_stage(kFeederStatistics[statistic - 14], s.panel, statistic, s.evaluation);
  ProcessSystemEvents();
  if (display != -1) feeder_stage(kFeederDisplays[display - 17], s.panel, display, s.display);
  ProcessSystemEvents();
}

void QuantityMenus_Register(void) {
  static const CviCallbackEntry table[] = {
#define QUANTITY_MENU_ENTRY(name) CVI_MENU_CALLBACK(name),
      QUANTITY_MENU_CALLBACKS(QUANTITY_MENU_ENTRY)
#undef QUANTITY_MENU_ENTRY
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
