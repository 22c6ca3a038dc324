/*
 * Prepares the RMS evaluation in a fixed sequence: the file kind picks a variable list, the common
 * frame fills the buffer's entries from it, and the derivations then work on those entries through
 * one shared RmsDerivation. The frame is closed before the panel's daily-extreme controls are
 * placed.
 */
#include "rms_prep.h"

#include "cvi_userint.h"
#include "evaluation_sets.h"
#include "header_scale.h"
#include "prep_frame.h"
#include "rms_derivations.h"
#include "shell/vlm695.h"

namespace {
enum { kTD = 1, kTL = 2, kTSH = 3, kMW = 6 };
// The RMS panel carries the two daily-extreme diagram controls; the
// deviation set's panel, whose records are prepared here as well, has none.
enum { kDeviationSet = 12, kDayExtremeCtrlA = 27, kDayExtremeCtrlB = 28, kShownTop = 3, kHiddenTop = 1000 };

const char *list_of(int kind) {
  switch (kind) {
    case kTD: return "VarList_TD.csv";
    case kTL: return "VarList_TL.csv";
    case kTSH: return "VarList_TSH.csv";
    case kMW: return "VarList_MW.csv";
    default: return nullptr;
  }
}

// The daily extreme values exist only for the interval file types.
void place_day_controls(const InfoBuffer *buffer, int kind) {
  if (buffer->eval_panel <= 0 || buffer->eval_panel == get_eval_set_handle(kDeviationSet)) return;
  // The controls are hidden by position, not by a visibility attribute: kinds 2 and 3 put them at
  // top 3, kinds 1 and 6 at 1000.
  const int top = kind == kTL || kind == kTSH ? kShownTop : kHiddenTop;
  SetCtrlAttribute(buffer->eval_panel, kDayExtremeCtrlA, ATTR_TOP, top);
  SetCtrlAttribute(buffer->eval_panel, kDayExtremeCtrlB, ATTR_TOP, top);
}
}  // namespace

int rms_prep(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  if (!buffer) return -1;
  const int formula = CheckPowerFactorFormula(0);
  const char *list = list_of(kind);
  if (!list) {
    dealloc_data_buf(buffer);
    SetWaitCursor(0);
    return 0;
  }
  PrepFrameOptions options = {list, 1, 0, 0, 1, 0, 0, 0};
  PrepFrame frame;
  if (PrepFrame_Begin(&frame, buffer, &options, kind, begin, end, mode) != 0) return -1;

  RmsDerivation d = {buffer, {1, 1, 1, 1}, frame.dropFourth, formula, kind};
  header_param_leistung(buffer, d.f);
  // The totals depend on the mode held in the frame, not on the argument; the derivations after it
  // run in every mode.
  if (frame.mode == 0) Rms_PowerTotals(&d);
  Rms_ApparentPower(&d);
  Rms_Lambda(&d);
  Rms_CosPhi(&d);
  Rms_Energies(&d);

  PrepFrame_End(&frame, buffer);
  place_day_controls(buffer, kind);
  return 0;
}
