/*
 * Makes the module under test work on a panel loaded from the test data: SetUp fills
 * g_triggerHarmonicsPage with control ids and field functions, and TearDown empties it again.
 * Index 0 of each pair is voltage and index 1 current. A field's state lives both in its control
 * and in the static records map, and the toggle functions change the two together. The callbacks
 * are registered before the panel is loaded, and the descriptor is filled only once the panel
 * handle is known.
 */
#include "harmonics_page_fixture.h"

#include <filesystem>

#include "cvi_graph_model.h"
#include "editors/harmonic_level_editor.h"

// These are static because the field operations below are plain functions without access to a
// fixture object, so values outlive a test until SetUp clears them.
std::map<int, float> HarmonicsPageTest::records;
int HarmonicsPageTest::relAbsCalls[2];

// A record with this value marks the field as off; the control itself then shows 0, so the record
// is what tells off from a real zero.
static const float kOff = 1.0e11f;

// The comma expression counts the call and still returns 0 to the caller.
static int count_rel_abs_u(int, int, int, void *, int, int) { return ++HarmonicsPageTest::relAbsCalls[0], 0; }
static int count_rel_abs_i(int, int, int, void *, int, int) { return ++HarmonicsPageTest::relAbsCalls[1], 0; }

static void field_off(int panel, int control) {
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlVal(panel, control, 0.0);
  HarmonicsPageTest::records[control] = kOff;
}

// Right click: off turns on with the control's default value, on turns off.
static int toggle_field(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_RIGHT_CLICK) return 0;
  if (TriggerField_IsOn(panel, control)) {
    field_off(panel, control);
    return 0;
  }
  double dflt = 0;
  GetCtrlAttribute(panel, control, ATTR_DFLT_VALUE, &dflt);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_HOT);
  SetCtrlVal(panel, control, dflt);
  HarmonicsPageTest::records[control] = static_cast<float>(dflt);
  return 0;
}

// Reading through operator[] creates a record of 0 for an unknown control, so such a field does
// not read as off.
static float field_record(int, int control) { return HarmonicsPageTest::records[control]; }
static void set_field_record(int, int control, float value) { HarmonicsPageTest::records[control] = value; }

void HarmonicsPageTest::SetUp() {
  EditorTest::SetUp();
  TriggerHarmonics_ResetForTests();
  HarmonicLevelEditor_ResetForTests();
  TriggerHarmonics_RegisterCallbacks();
  HarmonicLevelEditor_RegisterCallbacks();
  records.clear();
  relAbsCalls[0] = relAbsCalls[1] = 0;
  page = LoadPanel(0, (std::string(EDITORS_TEST_DIR) + "/data/harmonics_page.uir").c_str(), 1);
  // A failed load ends SetUp here, leaving the descriptor without this page; the test body is then
  // not run.
  ASSERT_GT(page, 0);
  TriggerHarmonicsPage_t &p = g_triggerHarmonicsPage;
  p.panel = page;
  p.graph[0] = kPageGraphU, p.graph[1] = kPageGraphI;
  p.orderField[0] = kPageOrderU, p.orderField[1] = kPageOrderI;
  p.levelField[0] = kPageLevelU, p.levelField[1] = kPageLevelI;
  p.absSwitch[0] = kPageAbsU, p.absSwitch[1] = kPageAbsI;
  p.thdField[0] = kPageThdU, p.thdField[1] = kPageThdI;
  p.panelColour = 0xC0C0C0;
  GetCtrlAttribute(page, kPageGraphU, ATTR_PLOT_AREA_LEFT, &p.plotAreaLeftReference);
  p.switchRelAbs[0] = count_rel_abs_u;
  p.switchRelAbs[1] = count_rel_abs_i;
  p.toggleField = toggle_field;
  p.fieldOff = field_off;
  p.fieldRecord = field_record;
  p.setFieldRecord = set_field_record;
  records[kPageThdU] = 8.0f;
  records[kPageThdI] = 10.0f;
  for (int k = 0; k < 2; k++)
    for (int n = 0; n < kHarmonicSlots; n++) HarmonicMasks(k)[n] = 0;  // every order off
}

void HarmonicsPageTest::TearDown() {
  g_triggerHarmonicsPage = TriggerHarmonicsPage_t{};
  EditorTest::TearDown();
}

// Item k stands for order k + 2, because the lists begin at the second harmonic. With {3: "5"} and
// a count of 4 the result is "0,5,0,0".
std::string HarmonicsPageTest::list(const std::map<int, std::string> &items, int count) {
  std::string text;
  for (int k = 0; k < count; k++) {
    if (k) text += ",";
    auto it = items.find(k + 2);
    text += it == items.end() ? "0" : it->second;
  }
  return text;
}

// The network text is inserted unchanged ahead of the voltage line, so it must bring its own line
// end.
void HarmonicsPageTest::writeParameters(const std::string &voltage, const std::string &current,
                                        const std::string &torD2, const std::string &network) {
  std::filesystem::create_directories(file("vdf_31"));
  writeFile(file("vdf_31/HarmonicsTriggerDefaultParameter.ini"),
            "[HarmonicsTriggerLevel]\r\n" + network + "Voltage_h02_To h50_DefaultParamter = " + voltage +
                "\r\nCurrent_h02_To h50_DefaultParamter = " + current + "\r\nCurrent_h02_To h50_TorD2Paramter = " +
                torD2 + "\r\n");
}

void HarmonicsPageTest::plotBoth() {
  for (int k = 0; k < 2; k++)
    HarTrgLev_PlotTriggerLevels(page, g_triggerHarmonicsPage.graph[k], HarmonicLevels(k), HarmonicMasks(k),
                                HarmonicLevelPlot(k), HarmonicMaskPlot(k), k);
}

// An empty result means that the graph was not found, that it has no plot with this handle, or
// that the plot has no points.
std::vector<double> HarmonicsPageTest::plotY(int graph, int plot) const {
  cvi::Ctrl *c = nullptr;
  cvi::GraphState *g = nullptr;
  if (cvi::lookup_graph(page, graph, &c, &g) < 0) return {};
  for (const cvi::Plot &p : g->plots)
    if (p.handle == plot) return p.y;
  return {};
}
