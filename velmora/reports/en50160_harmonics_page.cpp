// The EN 50160 harmonics page (panel 2 of "protokol.uir"): THD and orders 2
// to 25 per phase in one list, as compliance shares (view 1), 95 % values
// (view 2) or maxima with their times (view 3). The kernels run once when the
// page opens; a view change rebuilds the 25 rows from the page's results.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cvi_analysis.h"
#include "cvi_userint.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_pages.h"
#include "en50160_result_panel.h"
#include "en50160_tally.h"
#include "shell/custom_memory.h"
#include "shell/custom_numbers.h"
#include "shell/custom_textbox.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"

namespace {

enum {
  kHarmonicsPanelId = 2,
  kClose = 2,
  kList = 3,
  kNote = 10,
  kView1 = 9,
  kView2 = 8,
  kView3 = 7,
  kRows = 25,
  kLimitValues = 49,
  kTimeRoom = 32,
};
// The record count controls of the three phases, in phase order.
const int kCounts[3] = {6, 5, 4};

// Column stops of a view: limit, then value and time per phase.
struct ViewColumns {
  const char *limit;
  const char *value[3];
  const char *time[3];
  int listWidth;
};
const ViewColumns kShareColumns = {"\033p100r", {"\033p200r", "\033p300r", "\033p400r"}, {"", "", ""}, 430};
const ViewColumns kMaximumColumns = {
    "\033p100r", {"\033p170r", "\033p370r", "\033p570r"}, {"\033p300r", "\033p500r", "\033p700r"}, 730};
const char kBlack[] = "\033fg000000";
const char kRed[] = "\033fgFF0000";

int ctrlInt(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

std::string number(double value) {
  char text[64];
  ConvertFloatToString(value, -999.99, text);
  return text;
}

// The stamp is converted according to the recorder's fileId before it is broken down. The text is
// 20 characters long and fits kTimeRoom; it stays empty when no broken-down time is available.
std::string timeText(const harmonic_datastruct &results, std::uint32_t stamp) {
  auto time = static_cast<std::uint32_t>(EN50160_StampTimeOf(results.fileId, stamp));
  char text[kTimeRoom] = "";
  if (struct tm *broken = get_local_or_gmt(-1, time)) std::strftime(text, sizeof text, "%d.%m.%Y  %H:%M:%S", broken);
  return text;
}

// The limits in percent per row (0 THD, k order k + 1); false where unreadable.
struct RowLimits {
  float value[kRows] = {};
  bool readable[kRows] = {};
};

// Each row carries its own readable flag, so a short limit list affects just the rows it does not
// reach.
RowLimits readLimits(void) {
  RowLimits limits;
  float harmlim[kLimitValues] = {};
  int read = EN50160_ReadLimits("harmlim", kLimitValues, harmlim);
  for (int k = 1; k < kRows; ++k) {
    // Row 1 is order 2 and takes harmlim[0]. If 10 values were read, rows 1 to 10 are readable and
    // the rest show dashes.
    limits.readable[k] = k - 1 < read;
    limits.value[k] = harmlim[k - 1];
  }
  limits.readable[0] = EN50160_ReadLimit("THDlimit", &limits.value[0]);
  return limits;
}

// Builds one list line from the cached results. p95, maximum and timeOfMaximum are indexed by row
// with THD at 0, but share starts at order 2, hence the k - 1, and THD has its own array.
std::string rowText(const harmonic_datastruct &r, const RowLimits &limits, int view, int k) {
  const ViewColumns &columns = view == 3 ? kMaximumColumns : kShareColumns;
  char name[8];
  if (k == 0) {
    std::snprintf(name, sizeof name, "THD");
  } else {
    // Pads single-digit orders, so row 1 reads h02 and row 24 reads h25.
    std::snprintf(name, sizeof name, k + 1 < 10 ? "h0%d" : "h%d", k + 1);
  }
  std::string row = std::string(name) + columns.limit;
  row += limits.readable[k] ? "0.00 - " + number(limits.value[k]) + "%" : std::string("---");
  for (int c = 0; c < 3; ++c) {
    if (view == 3) {
      // Rounds to two decimals: 3.14159 becomes 314 and then 3.14.
      double maximum = RoundRealToNearestInteger(100.0 * r.maximum[c][k]) / 100.0;
      row += std::string(columns.value[c]) + kBlack + number(maximum) + "%";
      row += std::string(columns.time[c]) + kBlack + timeText(r, r.timeOfMaximum[c][k]);
      continue;
    }
    float share = k == 0 ? r.thdShare[c] : r.share[c][k - 1];
    // A row whose limit is unknown has no judgement to colour.
    bool red = limits.readable[k] && share < 95.0f;
    // The colour depends on the compliance share in both views, so a 95 % value is red when fewer
    // than 95 % of the records met the limit, whatever the value itself.
    double shown = view == 1 ? share : r.p95[c][k];
    row += std::string(columns.value[c]) + (red ? kRed : kBlack) + number(shown) + "%";
  }
  return row;
}

void placeOptions(int panel) {
  const int options[3] = {kView1, kView2, kView3};
  const float labels[3] = {13.093f, 13.094f, 13.095f};
  // All labels are set before anything is placed, because the text widths below depend on them.
  for (int i = 0; i < 3; ++i) SetCtrlAttribute(panel, options[i], ATTR_LABEL_TEXT, LRST(labels[i]));
  // Works from left to right, since each option starts where the one before it ends. With left 10,
  // width 16 and a label of 60 the next one goes to 10 + 16 + 60 + 20 = 106.
  for (int i = 1; i < 3; ++i) {
    int before = options[i - 1];
    char label[kMessageResultSize];
    GetCtrlAttribute(panel, before, ATTR_LABEL_TEXT, label);
    int left = ctrlInt(panel, before, ATTR_LEFT) + ctrlInt(panel, before, ATTR_WIDTH) + TextWidth(panel, before, label) + 20;
    SetCtrlAttribute(panel, options[i], ATTR_LEFT, left);
  }
}

// The tables give right edges relative to the list, from which the control's left is worked out.
// An edge of 219 with a heading width of 100 and the list at 10 gives 219 - 100 + 10 = 129.
void placeHeadings(int panel, int view, const char names[4][kEn50160CaptionSize], int headingWidth, int countWidth) {
  const int list = ctrlInt(panel, kList, ATTR_LEFT);
  struct Heading {
    int control, right;
    std::string text;
  };
  std::string timeHeading = LRST(13.102f);
  const Heading share[6] = {{19, 219, names[0]}, {18, 319, names[1]}, {11, 419, names[2]},
                            {13, 1000, ""},      {12, 1000, ""},      {14, 1000, ""}};
  const Heading maximum[6] = {{19, 185, names[0]}, {18, 315, timeHeading}, {11, 385, names[1]},
                              {13, 515, timeHeading}, {12, 585, names[2]}, {14, 715, timeHeading}};
  const Heading *headings = view == 3 ? maximum : share;
  for (int i = 0; i < 6; ++i) {
    SetCtrlVal(panel, headings[i].control, headings[i].text.c_str());
    // Out of view is a fixed left of 1000, not a right edge; a heading out
    // of view is hidden as well, as nothing there is for a person to read.
    const bool outOfView = headings[i].right == 1000;
    int left = outOfView ? 1000 : headings[i].right - headingWidth + list;
    SetCtrlAttribute(panel, headings[i].control, ATTR_LEFT, left);
    SetCtrlAttribute(panel, headings[i].control, ATTR_VISIBLE, outOfView ? 0 : 1);
  }
  // These edges repeat those of the phase names in the two tables above, so the counts line up
  // with the names; change them together.
  const int countRight[2][3] = {{219, 319, 419}, {185, 385, 585}};
  for (int c = 0; c < 3; ++c)
    SetCtrlAttribute(panel, kCounts[c], ATTR_LEFT, countRight[view == 3 ? 1 : 0][c] - countWidth + list);
}

}  // namespace

// The meaning of data depends on refresh: with 0 it is the record and a new page is loaded,
// otherwise it is the results of the open page and panel must be that page.
int OberSchwingungen(int panel, void *data, int view, int refresh) {
  if (view != 2 && view != 3) view = 1;
  RowLimits limits = readLimits();
  harmonic_datastruct *results;
  if (refresh == 0) {
    auto *record = static_cast<en50160_datastruct *>(data);
    results = static_cast<harmonic_datastruct *>(callocmy(1, sizeof(harmonic_datastruct)));
    if (!results) return 0;
    std::memcpy(results->fileId, record->fileId, sizeof record->fileId);
    // The return codes are not used here. Unreadable limits reach the page through readLimits,
    // which is called again on each view change.
    oberharm_kern(record, results->counted, results->share, results->thdShare);
    oberharm_kernTallybox(record, results->counted, results->p95, results->maximum, results->timeOfMaximum);
    panel = MyLoadPanel(0, "protokol.uir", kHarmonicsPanelId, 0);
    if (panel < 0) {
      freeNULL(&results);
      return 0;
    }
    // From here on the panel holds the results. Each option carries the pointer because its
    // callback passes it back for the view change, and OberSchwingung_Free fetches it from kView1.
    for (int option : {kView1, kView2, kView3}) SetCtrlAttribute(panel, option, ATTR_CALLBACK_DATA, results);
  } else {
    results = static_cast<harmonic_datastruct *>(data);
    if (!results) return 0;
    // The rows are appended at the end, so without clearing the list the 25 new ones would follow
    // the old.
    ClearListCtrl(panel, kList);
    ProcessDrawEvents();
  }
  const int headingWidth = ctrlInt(panel, 19, ATTR_WIDTH), countWidth = ctrlInt(panel, kCounts[0], ATTR_WIDTH);

  SetCtrlVal(panel, 16, LRST(13.092f));
  placeOptions(panel);
  SetCtrlVal(panel, kNote, view == 1 ? LRST(13.096f) : "");
  const int listWidth = view == 3 ? kMaximumColumns.listWidth : kShareColumns.listWidth;
  const int listLeft = ctrlInt(panel, kList, ATTR_LEFT);
  SetCtrlAttribute(panel, kList, ATTR_WIDTH, listWidth);
  // The list's left margin is repeated on the right: a list of 430 at 20 gives a panel of 470, and
  // the close button ends flush with the list.
  const int panelWidth = listWidth + 2 * listLeft;
  SetPanelAttribute(panel, ATTR_WIDTH, panelWidth);
  SetCtrlAttribute(panel, kClose, ATTR_LEFT, panelWidth - ctrlInt(panel, kClose, ATTR_WIDTH) - listLeft);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(13.097f));
  SetCtrlAttribute(panel, kClose, ATTR_LABEL_TEXT, LRST(13.098f));
  SetCtrlVal(panel, 15, LRST(13.099f));
  SetCtrlVal(panel, 20, LRST(13.100f));
  SetCtrlVal(panel, 21, LRST(13.101f));
  char names[4][kEn50160CaptionSize];
  KanalBeschriftungErmitteln(names);
  SetCtrlVal(panel, 17, LRST(13.103f));
  placeHeadings(panel, view, names, headingWidth, countWidth);

  for (int k = 0; k < kRows; ++k) InsertListItem(panel, kList, -1, rowText(*results, limits, view, k).c_str(), k);
  for (int c = 0; c < 3; ++c) SetCtrlVal(panel, kCounts[c], results->counted[c]);
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

// Can be called repeatedly for the same panel: once the pointer is cleared, the next call finds
// null and returns.
void OberSchwingung_Free(int panel) {
  void *results = nullptr;
  if (GetCtrlAttribute(panel, kView1, ATTR_CALLBACK_DATA, &results) < 0 || !results) return;
  // Cleared on every option, so that no later close frees it again.
  for (int option : {kView1, kView2, kView3}) SetCtrlAttribute(panel, option, ATTR_CALLBACK_DATA, nullptr);
  freeNULL(&results);
}

// Opens the page; callbackData must be the en50160_datastruct here, not the page's results. The
// panel argument 0 is replaced when the page is loaded.
int oberschwing(int, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) OberSchwingungen(0, callbackData, 1, 0);
  return 0;
}

namespace {

// Sets the chosen option and clears the other two, so they act as one group, then rebuilds the
// list without running the kernels again.
int chooseView(int panel, int on, void *results, int view) {
  for (int option : {kView1, kView2, kView3}) SetCtrlVal(panel, option, option == on ? 1 : 0);
  return OberSchwingungen(panel, results, view, 1);
}

}  // namespace

int AuswertungType1(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) chooseView(panel, kView1, callbackData, 1);
  return 0;
}

int AuswertungType2(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) chooseView(panel, kView2, callbackData, 2);
  return 0;
}

int AuswertungType3(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) chooseView(panel, kView3, callbackData, 3);
  return 0;
}

// The results are released while the panel still exists, because their pointer is read from one of
// its controls. A discard event that follows finds the pointer cleared.
int OberSchwingung_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  OberSchwingung_Free(panel);
  MyDiscardPanel(panel);
  return 0;
}

int OberSchwingung(int panel, int event, void *, int, int) {
  // A page discarded other than by its close control still gives its results back.
  if (event == EVENT_DISCARD) OberSchwingung_Free(panel);
  return 0;
}
