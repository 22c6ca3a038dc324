// The object model behind the handles. Objects live in the model (an
// application until it quits, a workbook or document until it is closed or
// its application quits); a handle only refers to one, so releasing a handle
// never loses what the user sees. Handles are never reused: a released or
// stale handle is refused, never taken for another object.
#include <cctype>
#include <map>

#include "cvi_utility.h"
#include "office.h"
#include "office_cells.h"
#include "office_routines.h"
#include "office_xlsx.h"

namespace {

// Keeps applications, workbooks and documents in maps by id and gives callers integer handles that
// refer to them. Calls that act on an object first pass their handle through held(), which checks
// its kind and that the object still exists, and new references go out through hand_out(). Opening
// and adding share open_into(), which enters the result in the model and makes it the
// application's active one. All state sits in the single model_t behind model(), without locking,
// so calls must come from one thread.
enum { kApplication = 1, kDocuments, kDocument, kWorkbooks, kWorkbook, kSheets, kWorksheet, kRange };

struct application_t {
  int kind = 0;
  bool visible = false;
  // Id of the workbook entered last; 0 means none, as ids start at 1.
  int activeWorkbook = 0;
};
struct workbook_t {
  int application = 0;
  std::string path;
  std::vector<office_sheet_t> sheets;
};
struct ref_t {
  int type = 0, id = 0;  // the object; for sheets, worksheets and ranges its workbook
  // The sheet index counts from 0, while row and column count from 1 and give a range's first
  // cell.
  int sheet = 0, row = 1, column = 1;
};
struct model_t {
  std::map<int, application_t> applications;
  std::map<int, workbook_t> workbooks;  // Word documents too: their sheets stay empty
  std::map<int, ref_t> handles;
  // Applications and workbooks draw ids from one rising counter, so walking a map backwards meets
  // the newest object first. Office_GetRunningApplication and Office_GetCell depend on that.
  int nextId = 1, nextHandle = 1;
  // Passed to the macro documents' routines only; opening a data file accepts both point and
  // comma.
  char decimal = ',';
};

model_t &model(void) {
  static model_t m;
  return m;
}

int hand_out(const ref_t &ref, int *handle) {
  // A null target is refused before a handle number is used up.
  if (!handle) return OFFICE_ERR_ARGUMENT;
  *handle = model().nextHandle++;
  model().handles[*handle] = ref;
  return OFFICE_OK;
}

// The object a handle refers to, when it is of that type and still alive.
const ref_t *held(int handle, int type) {
  auto h = model().handles.find(handle);
  if (h == model().handles.end() || h->second.type != type) return nullptr;
  const ref_t &ref = h->second;
  // The two collections live and die with their application; documents, sheets, worksheets and
  // ranges with the workbook entry they name. The returned pointer stays good while new handles
  // are added, since a map doesn't move its entries, but ends when this handle is erased.
  bool alive = type == kApplication || type == kDocuments || type == kWorkbooks
                   ? model().applications.count(ref.id) > 0
                   : model().workbooks.count(ref.id) > 0;
  return alive ? &ref : nullptr;
}

bool has_extension(const std::string &path, const char *extension) {
  const std::string e = extension;
  // The name must be longer than the extension, so a file called just ".csv" doesn't count.
  // Extensions are passed in lower case.
  if (path.size() <= e.size()) return false;
  std::string tail = path.substr(path.size() - e.size());
  for (char &c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == e;
}

// "/data/run.1.csv" gives "run.1"; a name without a point is kept whole.
std::string stem_of(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find_last_of('.'));
}

void show(const std::string &path) {
  // Without a viewer the document still stands where it was written; the UI
  // layer logs the refusal and tells the program of a viewer that failed.
  OpenDocumentInDefaultViewer(path.c_str(), 0);
}

// What opening a file means here: see the header. Nothing read is ever run.
int open_file(int kind, const std::string &path, workbook_t *book) {
  std::string content;
  // The file is read whatever its kind, so a missing one is reported here before anything is
  // shown.
  if (path.empty() || !Office_ReadFile(path, &content)) return OFFICE_ERR_OPEN;
  book->path = path;
  book->sheets.clear();
  std::string routine;
  if (Office_RoutineOf(Office_FirstLine(content), &routine)) {
    std::vector<std::string> outputs;
    if (Office_RunRoutine(routine, path, model().decimal, &outputs) < 0) return OFFICE_ERR_ROUTINE;
    for (const std::string &out : outputs) show(out);
  } else if (kind == OFFICE_EXCEL && (has_extension(path, ".csv") || has_extension(path, ".txt"))) {
    office_sheet_t sheet;
    sheet.name = stem_of(path);
    // Both separators are allowed whatever Office_SetDecimalSeparator was given: "1,5" and "1.5"
    // are the same number here.
    Office_ReadDataText(content, ".,", 1, &sheet);
    book->sheets.push_back(sheet);
    // "/data/run.csv" is saved as "/data/run.xlsx". The extension test above guarantees that there
    // is a point to cut at.
    const std::string xlsx = path.substr(0, path.find_last_of('.')) + ".xlsx";
    if (Office_SaveXlsx(xlsx, book->sheets, {}) < 0) return OFFICE_ERR_OPEN;
    show(xlsx);
  } else {
    show(path);
  }
  // An Excel workbook has at least one sheet, so index 1 works in Office_SheetsItem even when the
  // file went to the viewer and no cells were read.
  if (kind == OFFICE_EXCEL && book->sheets.empty()) book->sheets.push_back({"Sheet1", {}});
  return OFFICE_OK;
}

int open_into(int collection, int collectionType, int kind, const char *path, int *handle, bool add) {
  const ref_t *apps = held(collection, collectionType);
  if (!apps) return OFFICE_ERR_HANDLE;
  // The workbook is put together outside the model, so a failed open uses no id and leaves the
  // active workbook as it was. A null path counts as an empty one and fails to open.
  workbook_t book;
  book.application = apps->id;
  if (add) book.sheets.push_back({"Sheet1", {}});
  else if (int r = open_file(kind, path ? path : "", &book); r < 0) return r;
  const int id = model().nextId++;
  const int application = apps->id;
  model().workbooks[id] = book;
  model().applications[application].activeWorkbook = id;
  return hand_out({collectionType == kDocuments ? kDocument : kWorkbook, id}, handle);
}

// "A1" or "A1:B2": the first cell.
bool first_cell(const char *cells, int *row, int *column) {
  if (!cells) return false;
  const char *p = cells;
  long c = 0, r = 0;
  while (*p >= 'A' && *p <= 'Z' && c <= 16384) c = c * 26 + (*p++ - 'A' + 1);
  while (*p >= '0' && *p <= '9' && r <= 1048576) r = r * 10 + (*p++ - '0');
  // Letters are read in base 26 with A as 1: "AB12" is column 1 * 26 + 2 = 28, row 12. The loops
  // stop once past the sheet's limits, which keeps long input from overflowing before it is
  // refused here. Lower-case letters and "$" are refused, and what follows the colon isn't looked
  // at.
  if (c < 1 || r < 1 || c > 16384 || r > 1048576 || (*p && *p != ':')) return false;
  *row = int(r);
  *column = int(c);
  return true;
}

}  // namespace

// Text and format stay empty, which makes Office_CellText write the number out itself.
office_value_t Office_Number(double number) {
  office_value_t v;
  v.kind = OFFICE_NUMBER;
  v.number = number;
  return v;
}

// A null pointer gives an empty text, which is still a text and not an empty cell.
office_value_t Office_Text(const char *text) {
  office_value_t v;
  v.kind = OFFICE_TEXT;
  v.text = text ? text : "";
  return v;
}

int Office_NewApplication(int kind, int *application) {
  if (kind != OFFICE_WORD && kind != OFFICE_EXCEL) return OFFICE_ERR_ARGUMENT;
  const int id = model().nextId++;
  model().applications[id].kind = kind;
  return hand_out({kApplication, id}, application);
}

// Hands out a further handle to the same application; each one is released on its own.
int Office_GetRunningApplication(int kind, int *application) {
  // The one started last is the one the system hands out.
  for (auto a = model().applications.rbegin(); a != model().applications.rend(); ++a)
    if (a->second.kind == kind) return hand_out({kApplication, a->first}, application);
  return OFFICE_ERR_NOT_RUNNING;
}

int Office_SetVisible(int application, int visible) {
  const ref_t *app = held(application, kApplication);
  if (!app) return OFFICE_ERR_HANDLE;
  model().applications[app->id].visible = visible != 0;
  return OFFICE_OK;
}

int Office_Quit(int application) {
  const ref_t *app = held(application, kApplication);
  if (!app) return OFFICE_ERR_HANDLE;
  // The workbooks go together with their application. Handles to any of them stay in the table,
  // refused by held(), until they are released, and Office_HeldHandles goes on counting them.
  const int id = app->id;
  for (auto b = model().workbooks.begin(); b != model().workbooks.end();)
    b = b->second.application == id ? model().workbooks.erase(b) : std::next(b);
  model().applications.erase(id);
  return OFFICE_OK;
}

int Office_GetDocuments(int application, int *documents) {
  const ref_t *app = held(application, kApplication);
  if (!app || model().applications[app->id].kind != OFFICE_WORD) return OFFICE_ERR_HANDLE;
  return hand_out({kDocuments, app->id}, documents);
}

int Office_DocumentsOpenOld(int documents, const char *path, int *document) {
  return open_into(documents, kDocuments, OFFICE_WORD, path, document, false);
}

int Office_GetWorkbooks(int application, int *workbooks) {
  const ref_t *app = held(application, kApplication);
  if (!app || model().applications[app->id].kind != OFFICE_EXCEL) return OFFICE_ERR_HANDLE;
  return hand_out({kWorkbooks, app->id}, workbooks);
}

int Office_WorkbooksOpen(int workbooks, const char *path, int *workbook) {
  return open_into(workbooks, kWorkbooks, OFFICE_EXCEL, path, workbook, false);
}

int Office_WorkbooksAdd(int workbooks, int *workbook) {
  return open_into(workbooks, kWorkbooks, OFFICE_EXCEL, nullptr, workbook, true);
}

int Office_GetSheets(int application, int *sheets) {
  const ref_t *app = held(application, kApplication);
  if (!app) return OFFICE_ERR_HANDLE;
  const int active = model().applications[app->id].activeWorkbook;
  // The active id may be 0 or belong to a workbook closed since, so it is looked up before a
  // handle is made from it.
  if (!model().workbooks.count(active)) return OFFICE_ERR_NO_WORKBOOK;
  return hand_out({kSheets, active}, sheets);
}

int Office_SheetsItem(int sheets, int index, int *worksheet) {
  const ref_t *s = held(sheets, kSheets);
  if (!s) return OFFICE_ERR_HANDLE;
  // Indexing the map would create a missing entry; held() has just shown that this one exists.
  if (index < 1 || index > int(model().workbooks[s->id].sheets.size())) return OFFICE_ERR_ARGUMENT;
  return hand_out({kWorksheet, s->id, index - 1}, worksheet);
}

// The visibility isn't kept; only the handle is checked.
int Office_WorksheetSetVisible(int worksheet, int) { return held(worksheet, kWorksheet) ? OFFICE_OK : OFFICE_ERR_HANDLE; }

int Office_WorksheetRange(int worksheet, const char *cells, int *range) {
  const ref_t *w = held(worksheet, kWorksheet);
  if (!w) return OFFICE_ERR_HANDLE;
  ref_t r{kRange, w->id, w->sheet};
  if (!first_cell(cells, &r.row, &r.column)) return OFFICE_ERR_ARGUMENT;
  return hand_out(r, range);
}

int Office_RangeActivate(int range) { return held(range, kRange) ? OFFICE_OK : OFFICE_ERR_HANDLE; }

int Office_RangeSetItem(int range, int row, int column, const office_value_t &value) {
  const ref_t *r = held(range, kRange);
  if (!r) return OFFICE_ERR_HANDLE;
  // Row and column 1 mean the range's own first cell: item (2, 1) of a range at "B3" is row 4,
  // column 2. Writes may go past the range's second corner, which isn't stored.
  const long cellRow = long(r->row) + row - 1, cellColumn = long(r->column) + column - 1;
  if (row < 1 || column < 1 || cellRow > 1048576 || cellColumn > 16384) return OFFICE_ERR_ARGUMENT;
  office_sheet_t &sheet = model().workbooks[r->id].sheets[size_t(r->sheet)];
  // An empty value removes the cell, because the sheet's row, width and heading queries take every
  // entry as a filled cell.
  if (value.kind == OFFICE_EMPTY) sheet.cells.erase({int(cellRow), int(cellColumn)});
  else sheet.cells[{int(cellRow), int(cellColumn)}] = value;
  return OFFICE_OK;
}

int Office_WorkbookClose(int workbook, int) {
  const ref_t *w = held(workbook, kWorkbook);
  if (!w) return OFFICE_ERR_HANDLE;
  // Nothing of a workbook is ever written back into the file it came from.
  model().workbooks.erase(w->id);
  return OFFICE_OK;
}

// Doesn't ask whether the object still lives, so handles left over from a closed workbook can be
// released too. Releasing the same handle twice gives OFFICE_ERR_HANDLE.
int Office_Release(int handle) { return model().handles.erase(handle) ? OFFICE_OK : OFFICE_ERR_HANDLE; }

void Office_SetDecimalSeparator(char separator) { model().decimal = separator; }

int Office_HeldHandles(void) { return int(model().handles.size()); }

int Office_RunningApplications(int kind) {
  int n = 0;
  for (const auto &a : model().applications) n += a.second.kind == kind;
  return n;
}

std::vector<std::string> Office_OpenDocuments(void) {
  std::vector<std::string> paths;
  for (const auto &b : model().workbooks) paths.push_back(b.second.path);
  return paths;
}

int Office_GetCell(const char *workbookPath, int sheet, int row, int column, office_value_t *value) {
  const std::string path = workbookPath ? workbookPath : "";
  for (auto b = model().workbooks.rbegin(); b != model().workbooks.rend(); ++b) {
    // The newest match decides: a sheet number it doesn't have ends the search with an error, and
    // older workbooks of that path aren't tried. A cell without an entry comes back as
    // OFFICE_EMPTY with OFFICE_OK.
    if (!path.empty() && b->second.path != path) continue;
    if (sheet < 1 || sheet > int(b->second.sheets.size())) return OFFICE_ERR_ARGUMENT;
    const auto &cells = b->second.sheets[size_t(sheet - 1)].cells;
    auto c = cells.find({row, column});
    *value = c == cells.end() ? office_value_t{} : c->second;
    return OFFICE_OK;
  }
  return OFFICE_ERR_HANDLE;
}

// The counters start at 1 again and the decimal separator returns to a comma, so handles from
// before must be dropped: their numbers are given out anew.
void Office_Reset(void) { model() = model_t{}; }
