/*
 * Fills an info buffer with the harmonic or interharmonic values of one file type and fits the set
 * panel's buttons to them. The old data are released first, then a preparation frame loads the
 * variables of the list chosen by file type. Ten groups of three entries are wired to the loaded
 * arrays, and only then are the entries that depend on others checked. The panel is adapted last,
 * and stays as it was when the preparation fails. A global power flag is set before each fill and
 * cleared after the wiring.
 */
#include "harmonics_prep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "file_damage.h"
#include "harmonic_list.h"
#include "harmonics_panel.h"
#include "prep_frame.h"

namespace {
enum { kTD = 1, kTL = 2, kTSH = 3, kCUT = 4, kTVS = 5 };
// Part codes handed to the fill: 0 DC, 1 the fundamental, 49 the orders 2 to 50, 51 a whole
// interharmonic row. The 30 steps are ten groups times three parts, and the size of the group
// table is derived from them.
enum { kPartDc = 0, kPartFund = 1, kPartOrders = 49, kPartAll = 51, kWiringSteps = 30 };
const float kShortIntervalLimit = 3.0f;
int g_lastDropFourth = 0;

// One quantity of the wiring: its DC, fundamental and values entries.
struct WiringGroup {
  const char *prefix;        // "URms": URmsDCCOMP, URmsFUND, URmsValues
  const char *interharmonic;  // the values row with interharmonics, or null
  int power;                 // the total channel is the sum of the phases
};
const WiringGroup kGroups[kWiringSteps / 3] = {
    {"URms", "URmsIntHarm", 0}, {"IRms", "IRmsIntHarm", 0}, {"PRms", nullptr, 1}, {"QRms", nullptr, 1},
    {"UMax", nullptr, 0},       {"IMax", nullptr, 0},       {"UNRms", nullptr, 0}, {"INRms", nullptr, 0},
    {"UNMax", nullptr, 0},      {"INMax", nullptr, 0}};
const char *const kParts[3] = {"DCCOMP", "FUND", "Values"};

// Input first, dependent entry second. The second name is also looked up with _REL, so URmsD needs
// both URmsFUND and URmsD_REL.
const char *const kDistortion[][2] = {{"URmsFUND", "URmsD"},    {"IRmsFUND", "IRmsD"},    {"PRmsFUND", "PRmsD"},
                                      {"QRmsFUND", "QRmsD"},    {"URmsFUND", "URmsDind"}, {"URmsFUND", "URmsDcap"},
                                      {"IRmsFUND", "IRmsDind"}, {"IRmsFUND", "IRmsDcap"}, {"URmsFUND", "URmsDih"},
                                      {"IRmsFUND", "IRmsDih"}};
const char *const kPowerFactor[][3] = {{"PRmsFUND", "QRmsFUND", "CosPhiFUND"},
                                       {"PRmsValues", "QRmsValues", "CosPhiValues"},
                                       {"PRmsDCCOMP", "QRmsDCCOMP", "CosPhiDCCOMP"}};

// Null stands for a type without a list, such as kCUT; ob_prep then loads nothing and still
// succeeds.
const char *list_of(int kind, int interharmonics) {
  switch (kind) {
    case kTD: return interharmonics ? "VarList_IntHarmTD.csv" : "VarList_HarmTD.csv";
    case kTL: return interharmonics ? "VarList_IntHarmTL.csv" : "VarList_HarmTL.csv";
    case kTSH: return interharmonics ? "VarList_IntHarmTSH.csv" : "VarList_HarmTSH.csv";
    case kTVS: return interharmonics ? "VarList_IntHarmTVS.csv" : "VarList_HarmTVS.csv";
    default: return nullptr;
  }
}

// The first match in list order wins. The pointer leads into the frame's own rows, so it must not
// be used longer than they exist.
const VarListEntry *row_named(const PrepFrame &frame, const std::string &name) {
  for (int r = 0; r < frame.rowCount; r++)
    if (name == frame.rows[r].eval_name) return &frame.rows[r];
  return nullptr;
}

// Accepts a lookup result untested: a negative index means there is no such entry and nothing
// happens.
void hide(InfoBuffer *b, int e) {
  if (e >= 0) update_auswertname(b->entries[e].text, 1);
}

bool loaded_at(const PrepFrame &frame, int index) {
  return index >= 0 && index < frame.nameCount && frame.loaded[index] != nullptr;
}

// Records of harmonic values hold all 51 orders, a status array one word.
enum { kOrdersPerRecord = 51, kStatusBytes = 4, kNarrow = -2 };

// The user learns of the first array of a row narrower than the wiring
// reads (which then leaves its entry hidden); true when all are wide enough.
bool wide_enough(const InfoBuffer *b, const PrepFrame &frame, const VarListEntry &row, int first, int channels,
                 long long bytes) {
  // With names only there are no records, so there is no width to compare.
  if (frame.records <= 0) return true;
  for (int c = 0; c < channels; c++) {
    if (!loaded_at(frame, first + c)) continue;
    // Without a size table a loaded array counts as 0 bytes and fails the check.
    const int held = frame.sizes ? frame.sizes[first + c] : 0;
    if (held >= bytes) continue;
    FileDamage_TellOfKind(b->file_type_kind, "\"" + std::string(row.var_name) + "\" (channel " +
                                                 std::to_string(c + 1) + ") " + FileDamage_Holds(held) +
                                                 ", its evaluation reads " + std::to_string(bytes) +
                                                 " bytes a record; it is not evaluated");
    return false;
  }
  return true;
}

// Step s belongs to group s / 3 and part s % 3: step 17 is group 5, part 2, hence IMaxValues. The
// variables group, data and status carry over from a group's DC step to its next two steps, so the
// parts must run in this order.
void wire(InfoBuffer *b, const PrepFrame &frame, int interharmonics) {
  int group = -1, data = -1, status = -1;
  for (int s = 0; s < kWiringSteps; s++) {
    const WiringGroup &g = kGroups[s / 3];
    const int part = s % 3;
    const std::string name = std::string(g.prefix) + kParts[part];
    // Only the voltage and current groups name an interharmonic row. The other groups keep their
    // ordinary values row in interharmonic mode too.
    const bool interValues = part == 2 && interharmonics && g.interharmonic;
    const std::string listName = interValues ? g.interharmonic : name;
    const int e = GetInfoBufferFromEvaluationName(b, name.c_str());
    if (part == 0) {
      group = e;
      data = status = -1;  // taken afresh at the group's DC step
    }
    const int rel = GetInfoBufferFromEvaluationName(b, (name + "_REL").c_str());
    int statusEntry = GetInfoBufferStatusFromEvaluationName(b, name.c_str());
    // A missing DC entry takes the whole group with it: the fundamental and the values are hidden
    // along with their relative entries.
    if (e < 0 || group < 0) {
      hide(b, e);
      hide(b, rel);
      continue;
    }
    const VarListEntry *row = row_named(frame, listName);
    const VarListEntry *statusRow = row_named(frame, "Status_" + listName);
    // Both the value row and its status row must be listed, even for the parts that read the DC
    // step's block. Otherwise the entry stays as the common step built it.
    if (!row || !statusRow) continue;
    // The fundamental and the orders normally read the block found at the DC step, as one record
    // holds all 51 values. In interharmonic mode the values step takes the indices of its own row
    // instead.
    if (part == 0 || (interharmonics && part == 2)) {
      data = row->name_index;
      status = statusRow->name_index;
      const int channels = b->entries[e].slot_count;
      // With 4-byte elements a record must hold 51 * 4 = 204 bytes. At most the first three
      // channels are measured, and a narrow value array ends the test before the status arrays are
      // looked at.
      if (!wide_enough(b, frame, *row, data, std::min(channels, 3), kOrdersPerRecord * row->element_size) ||
          !wide_enough(b, frame, *statusRow, status, std::min(channels, 3), kStatusBytes))
        data = kNarrow;
    }
    if (data == kNarrow) hide(b, e);  // the group's entries stay empty and hidden
    // Covers -1, where no row was found at the DC step, as well as kNarrow; neither may be used as
    // an array index.
    if (data < 0) continue;
    // Values can be shown without their status: the status entry is hidden and -1 tells the fill
    // that there is none.
    if (statusEntry >= 0 && !loaded_at(frame, status)) {
      hide(b, statusEntry);
      statusEntry = -1;
    }
    PQflag = g.power;
    const int code = part == 0 ? kPartDc : part == 1 ? kPartFund : interValues ? kPartAll : kPartOrders;
    int flag = 0;
    if (Infobuf_fill_ober(b, frame.loaded, data, status, e, statusEntry, b->entries[e].slot_count, code,
                          row->element_size, frame.records, &flag, frame.nameCount, frame.sizes) < 0)
      hide(b, e);
  }
  // Cleared here so that the setting of the last power group does not outlast the wiring.
  PQflag = 0;
}

// Dependent entries whose inputs are missing are hidden.
void dependents(InfoBuffer *b) {
  // A dependent entry that does not exist is skipped; one that exists is hidden as soon as either
  // of its two inputs cannot be found.
  for (const auto &pair : kDistortion) {
    const int x = GetInfoBufferFromEvaluationName(b, pair[1]);
    if (x < 0) continue;
    char rel[64];
    std::snprintf(rel, sizeof rel, "%s_REL", pair[1]);
    if (GetInfoBufferFromEvaluationName(b, pair[0]) < 0 || GetInfoBufferFromEvaluationName(b, rel) < 0) hide(b, x);
  }
  for (const auto &triple : kPowerFactor) {
    const int f = GetInfoBufferFromEvaluationName(b, triple[2]);
    if (f < 0) continue;
    if (GetInfoBufferFromEvaluationName(b, triple[0]) < 0 || GetInfoBufferFromEvaluationName(b, triple[1]) < 0)
      hide(b, f);
  }
}

void show(int panel, int control, int visible) { SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible); }

// Which buttons the prepared data serve.
void adapt_panel(int panel, int kind, int interharmonics) {
  if (panel <= 0) return;
  const int harmonics = interharmonics ? 0 : 1;
  for (int c : {kHarmNeutralVoltage, kHarmNeutralVoltage2, kHarmNeutralCurrent, kHarmNeutralCurrent2, kHarmActive,
                kHarmReactive, kHarmCosPhi, kHarmMax})
    show(panel, c, harmonics);
  // Must follow the loop above, which would otherwise show the maximum button again.
  if (kind == kTVS) {
    float interval = kShortIntervalLimit;
    // A missing setting counts as the limit itself. The comparison is strict, so 3.0 keeps the
    // maxima and 1.0 hides them.
    if (get_float("HarmInterval2k", 1, &interval) != 0) interval = kShortIntervalLimit;
    // Intervals below 3 s record no maxima.
    if (interval < kShortIntervalLimit) {
      show(panel, kHarmMax, 0);
      // The hidden button could still be the pressed one, so the choice moves to the other
      // statistic.
      set_ober_max_off(panel, kHarmRms);
    }
  }
  const int interval = kind == kTL || kind == kTSH ? 1 : 0;
  show(panel, kHarmDayBars, interval);
  show(panel, kHarmDayPopup, interval);
}
}  // namespace

void set_ober_max_off(int panel, int control) {
  SetCtrlVal(panel, kHarmRms, 0);
  SetCtrlVal(panel, kHarmMax, 0);
  SetCtrlVal(panel, control, 1);
}

void Harmonics_Wire(InfoBuffer *buffer, const PrepFrame *frame, int interharmonics) {
  if (!buffer || !frame) return;
  wire(buffer, *frame, interharmonics);
  dependents(buffer);
}

int HarmonicsPrep_LastDropFourth(void) { return g_lastDropFourth; }

int HarmonicsDataPreparation(const char *listFile, InfoBuffer *buffer, int lineToLine, int kind, double begin,
                             double end, int mode, int interharmonics) {
  if (!buffer || !listFile) return -1;
  PrepFrameOptions options = {listFile, 1, lineToLine, 0, 0, 0, 0, 0};
  PrepFrame frame;
  if (PrepFrame_Begin(&frame, buffer, &options, kind, begin, end, mode) != 0) {
    SetWaitCursor(0);
    return -1;
  }
  // Stored only after a successful start; a failed preparation leaves the earlier value.
  g_lastDropFourth = frame.dropFourth;
  // Wiring has to lie between begin and end, while the frame's rows, arrays and sizes are at hand.
  Harmonics_Wire(buffer, &frame, interharmonics);
  PrepFrame_End(&frame, buffer);
  return 0;
}

int ob_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode, int interharmonics) {
  if (!buffer) return -1;
  int lineToLine = 0;
  if (get_int("FLICKER_HARM_VERKETTET", 1, &lineToLine) != 0) lineToLine = 0;
  dealloc_data_buf(buffer);
  const char *list = list_of(kind, interharmonics);
  // On failure the wait cursor has already been reset by the call, so returning at once is enough.
  if (list && HarmonicsDataPreparation(list, buffer, lineToLine, kind, begin, end, mode, interharmonics) != 0)
    return -1;
  SetWaitCursor(0);
  const int panel = buffer->eval_panel;
  if (panel > 0) {
    // The refilled list keeps the order the user had chosen.
    char text[512] = "";
    GetSelectedHarmonicText(panel, text);
    FindLabelInListBox_NRHARM_AndSetLine(panel, text);
  }
  adapt_panel(panel, kind, interharmonics);
  (void)kCUT;
  return 0;
}
