/*
 * Arranges the ripple-control page for the recorder type and draws the magnitude curve of the
 * band-pass filter given by its frequency and bandwidth fields. Both jobs find their controls
 * through one shared page structure, which must be filled in before either runs. The structure
 * also carries the function pointers through which the graph callback reaches the field records.
 * An edit passes from the field to its record, then through the filter coefficients to the plot.
 */
#include "trigger_ripple.h"

#include <algorithm>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "shell/custom_dsp.h"

// The callback does no drawing while the panel member is 0 or less. The function pointers may be
// null and are tested before use.
TriggerRipplePage_t g_triggerRipplePage;

enum { kFirstGenerationFrameHeight = 280, kSecondGenerationFrameHeight = 146, kSecondGenerationType = 4 };
static const float kMainsFrequency = 50.0f;
static const float kBandwidthShare = 0.02f;  // of the centre frequency

static int attr(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

static int right_of(int panel, int control) { return attr(panel, control, ATTR_LEFT) + attr(panel, control, ATTR_WIDTH); }

static void show(int panel, int control, bool visible) { SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible ? 1 : 0); }

// A field with its unit right of it and its caption left of it, ending 20
// pixels inside the frame's right edge.
static void place_from_right(int panel, int right, int field, int unit, int caption) {
  // Works from right to left, each position resting on the one before. With right = 400 and widths
  // of 20, 60 and 80 for unit, field and caption, their left edges become 360, 295 and 205.
  int unitLeft = right - 20 - attr(panel, unit, ATTR_WIDTH);
  SetCtrlAttribute(panel, unit, ATTR_LEFT, unitLeft);
  int fieldLeft = unitLeft - 5 - attr(panel, field, ATTR_WIDTH);
  SetCtrlAttribute(panel, field, ATTR_LEFT, fieldLeft);
  SetCtrlAttribute(panel, caption, ATTR_LEFT, fieldLeft - 10 - attr(panel, caption, ATTR_WIDTH));
}

// Positions are computed from the controls' current widths, so a caption text that changes a width
// has to be set before this call.
void RundsteuerPanel_Layout(int page, int corvanType) {
  const TriggerRipplePage_t &p = g_triggerRipplePage;
  int panel = page;
  if (panel <= 0) return;
  bool secondGeneration = corvanType == kSecondGenerationType;
  int frameLeft = attr(panel, p.frame, ATTR_LEFT);
  SetCtrlAttribute(panel, p.levelColumnCaption, ATTR_LEFT, frameLeft + 20);
  int fieldsLeft = right_of(panel, p.levelColumnCaption) + 10;
  if (secondGeneration) {
    // The fields start right of the widest caption, so that they line up in one column and overlap
    // none of the captions.
    int widest = 0;
    for (int k = 0; k < kRippleLevels; k++) {
      SetCtrlAttribute(panel, p.levelCaption[k], ATTR_LEFT, fieldsLeft);
      widest = std::max(widest, attr(panel, p.levelCaption[k], ATTR_WIDTH));
    }
    fieldsLeft += widest + 10;
  }
  for (int k = 0; k < kRippleLevels; k++) {
    SetCtrlAttribute(panel, p.levelField[k], ATTR_LEFT, fieldsLeft);
    SetCtrlAttribute(panel, p.levelUnit[k], ATTR_LEFT, right_of(panel, p.levelField[k]) + 5);
    // Other recorder types show only the first level, and without its own caption.
    bool visible = secondGeneration || k == 0;
    show(panel, p.levelField[k], visible);
    show(panel, p.levelUnit[k], visible);
    show(panel, p.levelCaption[k], secondGeneration);
  }
  int frameRight = right_of(panel, p.frame);
  place_from_right(panel, frameRight, p.frequencyField, p.frequencyUnit, p.frequencyCaption);
  place_from_right(panel, frameRight, p.bandwidthField, p.bandwidthUnit, p.bandwidthCaption);
  for (int control : {p.bandwidthField, p.bandwidthUnit, p.bandwidthCaption, p.graph}) show(panel, control, !secondGeneration);
  // The frame is lower for the second generation, where the bandwidth row and the graph are
  // hidden.
  SetCtrlAttribute(panel, p.frame, ATTR_HEIGHT, secondGeneration ? kSecondGenerationFrameHeight : kFirstGenerationFrameHeight);
}

static float shown(int panel, int control) {
  double v = 0;
  GetCtrlVal(panel, control, &v);
  return static_cast<float>(v);
}

int update_betrag_graph(int panel, int control, int event, void *, int, int) {
  const TriggerRipplePage_t &p = g_triggerRipplePage;
  // Frequency and bandwidth carry field records, yet this is their callback:
  // it frees them when they are discarded.
  if (event == EVENT_DISCARD) {
    if (p.releaseFieldRecord) p.releaseFieldRecord(panel, control);
    return 0;
  }
  if (event != EVENT_VAL_CHANGED || p.panel <= 0) return 0;
  // The graph is enabled first and dimmed again if the edited field has no record; the old curve
  // then stays, greyed.
  SetCtrlAttribute(panel, p.graph, ATTR_DIMMED, 0);
  if (!p.hasRecord || !p.hasRecord(panel, control)) {
    SetCtrlAttribute(panel, p.graph, ATTR_DIMMED, 1);
    return 0;
  }
  if (p.setFieldRecord) p.setFieldRecord(panel, control, shown(panel, control));
  if (control == p.frequencyField) {
    // Each frequency change replaces the bandwidth, even one entered by hand: 200 Hz gives 4 Hz.
    float bandwidth = kBandwidthShare * shown(panel, control);
    SetCtrlVal(panel, p.bandwidthField, static_cast<double>(bandwidth));
    // Setting the bandwidth by code does not call this callback again, so its record is updated
    // here. hasRecord cannot be null at this point, as the test above has returned in that case.
    if (p.setFieldRecord && p.hasRecord(panel, p.bandwidthField)) p.setFieldRecord(panel, p.bandwidthField, bandwidth);
  }
  // Read only now, so that the filter gets the bandwidth just derived.
  float centre = shown(panel, p.frequencyField);
  BiquadCoefficients filter;
  bp2coeff(&filter, shown(panel, p.bandwidthField), centre, kRippleRate);
  float atMains = 0, atCentre = 0;
  biqfreqz_one(kMainsFrequency, &atMains, &filter, kRippleRate);
  biqfreqz_one(centre, &atCentre, &filter, kRippleRate);
  // Static storage keeps the arrays off the stack; each call overwrites them.
  static float frequencies[kRipplePoints], magnitudes[kRipplePoints];
  biqfreqz(frequencies, magnitudes, kRipplePoints, &filter, kRippleRate);

  // The -1 removes all plots, and the delayed drawing avoids showing an empty graph before the new
  // curve is added.
  DeleteGraphPlot(panel, p.graph, -1, VAL_DELAYED_DRAW);
  // The axis ends at half the sampling rate, the highest frequency a sampled filter can represent.
  SetAxisScalingMode(panel, p.graph, VAL_XAXIS, VAL_MANUAL, 0.0, static_cast<double>(kRippleRate) / 2);
  SetAxisScalingMode(panel, p.graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 100.0);
  int lastAtMains = -1, lastAtCentre = -1;
  for (int k = 0; k < kRipplePoints; k++) {
    magnitudes[k] *= 100.0f;
    // Leaves the index of the last grid point not above the frequency, given that the grid
    // ascends, or -1 if there is none. With points at 48 and 52 Hz, the one at 48 is moved to 50,
    // and the order along the axis is kept.
    if (frequencies[k] <= kMainsFrequency) lastAtMains = k;
    if (frequencies[k] <= centre) lastAtCentre = k;
  }
  // The grid misses 50 Hz and most centres: their own points take the place
  // of the grid points just below them.
  if (lastAtMains >= 0) frequencies[lastAtMains] = kMainsFrequency, magnitudes[lastAtMains] = atMains * 100.0f;
  // Written second, so the centre's point is the one kept when both frequencies fall on the same
  // grid point.
  if (lastAtCentre >= 0) frequencies[lastAtCentre] = centre, magnitudes[lastAtCentre] = atCentre * 100.0f;
  PlotXY(panel, p.graph, frequencies, magnitudes, kRipplePoints, VAL_FLOAT, VAL_FLOAT, VAL_THIN_LINE, VAL_NO_POINT,
         VAL_SOLID, 1, VAL_BLUE);
  return 0;
}

void TriggerRipple_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(update_betrag_graph)};
  // The count must match the number of entries in the table.
  cvi_register_callbacks(table, 1);
}
