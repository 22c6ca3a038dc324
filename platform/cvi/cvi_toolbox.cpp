// Chained callbacks, the list module, the progress dialog and text escaping.
#include "cvi_toolbox.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "cvi_ini_doc.h"
#include "cvi_model.h"

using namespace cvi;

// Implements four independent helpers. Chained callbacks are records in a vector on the control or
// panel, looked up by type name. Lists keep their items back to back in one byte vector and
// address them by 1-based position. The progress dialog is a panel whose callback data points to a
// heap record: the cancel button sets a flag in it, UpdateProgressDialog polls that flag, and the
// discard event frees it. The escaping functions pass the ini routines' results through one
// bounded copy.
static ChainedCallback *find_chain(std::vector<ChainedCallback> &chain, const char *typeName) {
  for (auto &c : chain)
    if (c.typeName == (typeName ? typeName : "")) return &c;
  return nullptr;
}

int ChainCtrlCallback(int panel, int control, CtrlCallbackPtr callback, void *callbackData, const char *typeName) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (!typeName || !*typeName) return fail(UIEInvalidArgument, "a chained callback needs a type name");
  // Type names stay unique within a chain, because unchaining and data lookup take the first entry
  // that matches.
  if (find_chain(c->chain, typeName)) return fail(UIEInvalidArgument, "\"%s\" is chained already", typeName);
  // New entries go to the back, so the vector holds them in the order of chaining. The null is the
  // slot for a panel callback, which a control's entry does not use.
  c->chain.push_back({typeName, callback, nullptr, callbackData});
  return 0;
}

int UnchainCtrlCallback(int panel, int control, const char *typeName) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  for (auto it = c->chain.begin(); it != c->chain.end(); ++it)
    if (it->typeName == (typeName ? typeName : "")) {
      // Erasing invalidates the iterator, so the function returns at once instead of continuing
      // the loop.
      c->chain.erase(it);
      return 0;
    }
  return fail(UIEItemNotFound, "no callback \"%s\" chained to control %d", typeName ? typeName : "", control);
}

int GetChainedCallbackData(int panel, int control, const char *typeName, void **callbackData) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  ChainedCallback *cc = find_chain(c->chain, typeName);
  // On failure *callbackData is left untouched, so callers must test the result before using it.
  if (!cc) return fail(UIEItemNotFound, "no callback \"%s\" chained to control %d", typeName ? typeName : "", control);
  *callbackData = cc->data;
  return 0;
}

int ChainPanelCallback(int panel, PanelCallbackPtr callback, void *callbackData, const char *typeName) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (!typeName || !*typeName) return fail(UIEInvalidArgument, "a chained callback needs a type name");
  if (find_chain(p->chain, typeName)) return fail(UIEInvalidArgument, "\"%s\" is chained already", typeName);
  // A chain entry without a function only carries its record.
  p->chain.push_back({typeName, nullptr, callback, callbackData});
  return 0;
}

int UnchainPanelCallback(int panel, const char *typeName) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  for (auto it = p->chain.begin(); it != p->chain.end(); ++it)
    if (it->typeName == (typeName ? typeName : "")) {
      p->chain.erase(it);
      return 0;
    }
  return fail(UIEItemNotFound, "no callback \"%s\" chained to panel %d", typeName ? typeName : "", panel);
}

int GetChainedPanelCallbackData(int panel, const char *typeName, void **callbackData) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  ChainedCallback *cc = find_chain(p->chain, typeName);
  if (!cc) return fail(UIEItemNotFound, "no callback \"%s\" chained to panel %d", typeName ? typeName : "", panel);
  *callbackData = cc->data;
  return 0;
}

// ---- lists ------------------------------------------------------------------

struct CviList {
  // Never 0 for a list from ListCreate, and fixed from then on; bytes grows and shrinks by whole
  // items of this size.
  size_t itemSize;
  // Item k, counted from 0, starts at byte k * itemSize.
  std::vector<unsigned char> bytes;
  size_t count() const { return itemSize ? bytes.size() / itemSize : 0; }
};

// 1-based position of an existing item; END_OF_LIST is the last one.
static bool resolve(ListType list, ssize_t position, size_t *index) {
  size_t n = list->count();
  // An empty list has no existing item, so END_OF_LIST and FRONT_OF_LIST fail here as well.
  if (n == 0) return false;
  // The two markers are 0 and -1, which the range test below would reject, so they are replaced by
  // real positions first.
  if (position == END_OF_LIST) position = static_cast<ssize_t>(n);
  else if (position == FRONT_OF_LIST) position = 1;
  if (position < 1 || static_cast<size_t>(position) > n) return false;
  *index = static_cast<size_t>(position) - 1;
  return true;
}

ListType ListCreate(size_t itemSize) {
  // A size of 0 would leave items without bytes and the count without meaning.
  if (itemSize == 0) return nullptr;
  return new (std::nothrow) CviList{itemSize, {}};
}

void ListDispose(ListType list) { delete list; }

size_t ListNumItems(ListType list) { return list ? list->count() : 0; }

// The position names the place the new item will take, so one past the end is allowed. With 3
// items, position 2 pushes the old second item back, while 4 and END_OF_LIST both append.
int ListInsertItem(ListType list, const void *item, ssize_t position) {
  if (!list || !item) return 0;
  size_t n = list->count();
  size_t index;
  if (position == END_OF_LIST) index = n;
  else if (position == FRONT_OF_LIST) index = 0;
  else if (position >= 1 && static_cast<size_t>(position) <= n + 1) index = static_cast<size_t>(position) - 1;
  else return 0;
  const unsigned char *src = static_cast<const unsigned char *>(item);
  // The item's bytes are copied. They must not lie in this list's own storage, since a vector
  // cannot insert a range of itself.
  list->bytes.insert(list->bytes.begin() + static_cast<long>(index * list->itemSize), src, src + list->itemSize);
  return 1;
}

// The caller's buffer must hold at least itemSize bytes; it stays unchanged when the position does
// not exist.
int ListGetItem(ListType list, void *item, ssize_t position) {
  size_t index;
  if (!list || !item || !resolve(list, position, &index)) return 0;
  std::memcpy(item, list->bytes.data() + index * list->itemSize, list->itemSize);
  return 1;
}

int ListReplaceItem(ListType list, const void *item, ssize_t position) {
  size_t index;
  if (!list || !item || !resolve(list, position, &index)) return 0;
  std::memcpy(list->bytes.data() + index * list->itemSize, item, list->itemSize);
  return 1;
}

int ListRemoveItem(ListType list, void *item, ssize_t position) {
  size_t index;
  if (!list || !resolve(list, position, &index)) return 0;
  auto begin = list->bytes.begin() + static_cast<long>(index * list->itemSize);
  // The copy has to come before the erase, which moves the following items over these bytes.
  if (item) std::memcpy(item, &*begin, list->itemSize);
  list->bytes.erase(begin, begin + static_cast<long>(list->itemSize));
  return 1;
}

// The pointer leads into the list's own storage. Inserting may move that storage and removing
// shifts later items, so it must be fetched again after such changes.
void *ListGetPtrToItem(ListType list, ssize_t position) {
  size_t index;
  if (!list || !resolve(list, position, &index)) return nullptr;
  return list->bytes.data() + index * list->itemSize;
}

size_t ListFindItem(ListType list, void *item, ssize_t startPosition, CompareFunction compare) {
  size_t start;
  // END_OF_LIST as a start means the front here, so a start position of 0 searches the whole list.
  if (!list || !resolve(list, startPosition == END_OF_LIST ? static_cast<ssize_t>(FRONT_OF_LIST) : startPosition, &start)) return 0;
  for (size_t k = start; k < list->count(); k++) {
    void *candidate = list->bytes.data() + k * list->itemSize;
    // Without a compare function the raw bytes decide, padding inside a struct included. A compare
    // function gets the sought item first and the list's item second.
    bool equal = compare ? compare(item, candidate) == 0 : std::memcmp(item, candidate, list->itemSize) == 0;
    // Back to a 1-based position, which leaves 0 free to mean that nothing was found.
    if (equal) return k + 1;
  }
  return 0;
}

void ListClear(ListType list) {
  if (list) list->bytes.clear();
}

// ---- progress dialog ---------------------------------------------------------

static int ProgressCancelCb(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The button was installed with null data, so the record is reached through the panel's callback
  // data.
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  if (data) static_cast<ProgressDialogData *>(data)->cancelRequested = 1;
  return 0;
}

static int ProgressPanelCb(int panel, int event, void *data, int, int) {
  if (event == EVENT_DISCARD) {
    // This is where the dialog's record is freed. The panel's data pointer is then cleared, so
    // later reads of the attribute do not find the dead record.
    delete static_cast<ProgressDialogData *>(data);
    SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(nullptr));
  }
  return 0;
}

int CreateProgressDialog(const char *title, const char *indicatorLabel, int modal, int markerStyle,
                         const char *cancelButtonText) {
  (void)markerStyle;  // the look of the markers is the renderer's business
  // In the middle of the primary screen, where a program's main window
  // stands: a fixed place near the top would lie over its menu bar.
  const int height = cancelButtonText && *cancelButtonText ? 110 : 80, width = 320;
  // These values serve as fallbacks if a query below leaves its variable unset.
  int screenHeight = 0, screenWidth = 0, monitor = 1, top = 0, left = 0;
  GetScreenSize(&screenHeight, &screenWidth);
  GetSystemAttribute(ATTR_PRIMARY_MONITOR, &monitor);
  GetMonitorAttribute(monitor, ATTR_TOP, &top);
  GetMonitorAttribute(monitor, ATTR_LEFT, &left);
  // On a 1920 x 1080 screen a dialog with a cancel button lands 485 down and 800 across from the
  // monitor's corner. The max keeps a dialog larger than the screen from starting before that
  // corner.
  int panel = NewPanel(0, title, top + std::max(0, (screenHeight - height) / 2), left + std::max(0, (screenWidth - width) / 2),
                       height, width);
  if (panel < 0) return panel;
  // The record belongs to the panel once ProgressPanelCb is installed below; that callback deletes
  // it.
  auto *data = new (std::nothrow) ProgressDialogData{panel, 0, 0, 0};
  if (!data) {
    DiscardPanel(panel);
    return UIEOutOfMemory;
  }
  data->indicator = NewCtrl(panel, CTRL_SLIDE, indicatorLabel, 30, 10);
  SetCtrlAttribute(panel, data->indicator, ATTR_WIDTH, 300);
  SetCtrlAttribute(panel, data->indicator, ATTR_CTRL_MODE, VAL_INDICATOR);
  // Without a text there is no button, cancelButton stays 0 and the panel is the lower one of 80.
  if (cancelButtonText && *cancelButtonText) {
    data->cancelButton = NewCtrl(panel, CTRL_COMMAND_BUTTON, cancelButtonText, 70, 125);
    InstallCtrlCallback(panel, data->cancelButton, ProgressCancelCb, nullptr);
    SetCtrlAttribute(panel, data->cancelButton, ATTR_SHORTCUT_KEY, VAL_ESC_VKEY);
  }
  // Ties the record to the panel before it is shown, so a discard during display frees it and a
  // cancel finds it.
  InstallPanelCallback(panel, ProgressPanelCb, data);
  if (modal) InstallPopup(panel);
  else DisplayPanel(panel);
  return panel;
}

int UpdateProgressDialog(int panel, int percentComplete, int processEvents) {
  void *raw = nullptr;
  int rc = GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &raw);
  if (rc < 0) return rc;
  auto *data = static_cast<ProgressDialogData *>(raw);
  if (!data || data->panel != panel) return fail(UIEInvalidPanel, "panel %d is no progress dialog", panel);
  // Clamped to the range 0 to 100, so 130 is shown as 100 and -5 as 0.
  int percent = percentComplete < 0 ? 0 : percentComplete > 100 ? 100 : percentComplete;
  SetCtrlVal(panel, data->indicator, static_cast<double>(percent));
  if (processEvents) ProcessSystemEvents();
  // The record may be gone if the events discarded the dialog.
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &raw) < 0 || !raw) return 0;
  // Uses the pointer just read again, not the one from before the events ran. The flag is not
  // reset here, so cancel keeps being reported.
  return static_cast<ProgressDialogData *>(raw)->cancelRequested ? 1 : 0;
}

int DiscardProgressDialog(int panel) {
  int popup = GetActivePopup();
  // A modal dialog was installed as a popup and has to leave the popup stack before its panel is
  // discarded.
  if (popup == panel) RemovePopup(0);
  return DiscardPanel(panel);
}

// ---- escaping -------------------------------------------------------------------

static int copy_bounded(const std::string &s, char *out, size_t size) {
  if (!out || size == 0) return UIEInvalidArgument;
  // The terminating zero needs room too: a text of 5 bytes takes a buffer of 6. A text that does
  // not fit is refused whole, with nothing written.
  if (s.size() >= size) return UIEIndexOutOfRange;
  std::memcpy(out, s.c_str(), s.size() + 1);
  // The length without the terminating zero; errors are the negative UIE codes.
  return static_cast<int>(s.size());
}

int EscapeText(const char *text, char *escaped, size_t escapedSize) {
  return copy_bounded(ini_escape(text ? text : ""), escaped, escapedSize);
}

int UnescapeText(const char *escaped, char *text, size_t textSize) {
  return copy_bounded(ini_unescape(escaped ? escaped : ""), text, textSize);
}
