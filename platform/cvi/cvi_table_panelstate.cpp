// Tables in panel states: the number of rows and columns, every cell's type
// and value, one record per row, and the pictures the cells show. Cell
// colours, dimming and the lines' labels and sizes stay as the program set
// them, since it sets them again after a recall.
#include <cstdio>
#include <cstdlib>

#include "cvi_state_fields.h"
#include "cvi_table_model.h"

namespace cvi {
namespace {

const int MAX_LINES = 100000, MAX_PICTURE_SIDE = 4096;

// Pictures are kept once per state ("Picture.<n>": width, height, pixels as
// hexadecimal 0xAARRGGBB); picture cells name theirs by number, 0 for none,
// so a column of ticks and crosses stores two pictures.
std::string picture_record(const Bitmap &b) {
  std::string hex;
  char px[9];
  for (unsigned p : b.pixels) {
    snprintf(px, sizeof px, "%08X", p);
    hex += px;
  }
  return StateFieldWriter().num(b.width).num(b.height).text(hex).str();
}

bool read_picture(const std::string &record, Bitmap *b) {
  StateFieldReader r(record);
  int w = static_cast<int>(r.num(1, MAX_PICTURE_SIDE)), h = static_cast<int>(r.num(1, MAX_PICTURE_SIDE));
  std::string hex = r.text();
  if (!r.ok() || !r.atEnd() || hex.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 8) return false;
  b->width = w;
  b->height = h;
  b->pixels.clear();
  for (size_t k = 0; k < hex.size(); k += 8) {
    char *end;
    std::string one = hex.substr(k, 8);
    b->pixels.push_back(static_cast<unsigned>(std::strtoul(one.c_str(), &end, 16)));
    if (*end) return false;
  }
  return true;
}

bool same_picture(const Bitmap &a, const Bitmap &b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

void put_cell(StateFieldWriter &w, const Cell &cell, std::vector<const Bitmap *> *pictures) {
  w.num(cell.type);
  switch (cell.type) {
    case VAL_CELL_STRING: w.text(cell.text); break;
    case VAL_CELL_PICTURE: {
      if (cell.picture.width <= 0) {
        w.num(0);
        break;
      }
      size_t k = 0;
      while (k < pictures->size() && !same_picture(*(*pictures)[k], cell.picture)) k++;
      if (k == pictures->size()) pictures->push_back(&cell.picture);
      w.num(static_cast<long long>(k + 1));
      break;
    }
    default: w.real(cell.number);
  }
}

bool get_cell(StateFieldReader &r, const std::vector<Bitmap> &pictures, Cell *cell) {
  cell->type = static_cast<int>(r.num(VAL_CELL_STRING, VAL_CELL_INTEGER));
  cell->text.clear();
  cell->number = 0.0;
  cell->picture = Bitmap();
  switch (cell->type) {
    case VAL_CELL_STRING: cell->text = r.text(); break;
    case VAL_CELL_PICTURE: {
      size_t k = static_cast<size_t>(r.num(0, static_cast<long long>(pictures.size())));
      if (k > 0) cell->picture = pictures[k - 1];
      break;
    }
    default: cell->number = r.real();
  }
  return r.ok();
}

void save(const Ctrl &c, StateRecords *records) {
  const TableState &t = *table_state(c);
  records->push_back({"Size", StateFieldWriter().num(static_cast<long long>(t.rows.size())).num(static_cast<long long>(t.columns.size())).str()});
  std::vector<const Bitmap *> pictures;
  StateRecords rows;
  for (size_t r = 0; r < t.cells.size(); r++) {
    StateFieldWriter w;
    for (const Cell &cell : t.cells[r]) put_cell(w, cell, &pictures);
    rows.push_back({"Row." + std::to_string(r + 1), w.str()});
  }
  for (size_t k = 0; k < pictures.size(); k++) records->push_back({"Picture." + std::to_string(k + 1), picture_record(*pictures[k])});
  records->insert(records->end(), rows.begin(), rows.end());
}

std::unique_ptr<CtrlExtension> restore(const Ctrl &c, const StateRecords &records) {
  const std::string *size = find_state_record(records, "Size");
  if (!size) return nullptr;
  StateFieldReader sr(*size);
  size_t rows = static_cast<size_t>(sr.num(0, MAX_LINES)), cols = static_cast<size_t>(sr.num(0, MAX_LINES));
  if (!sr.ok() || !sr.atEnd()) return nullptr;
  std::vector<Bitmap> pictures;
  for (size_t k = 1;; k++) {
    const std::string *rec = find_state_record(records, "Picture." + std::to_string(k));
    if (!rec) break;
    pictures.emplace_back();
    if (!read_picture(*rec, &pictures.back())) return nullptr;
  }
  auto t = std::unique_ptr<TableState>(static_cast<TableState *>(table_state(c)->clone().release()));
  TableLine row, column;
  row.size = TABLE_ROW_HEIGHT;
  column.size = TABLE_COLUMN_WIDTH;
  t->rows.resize(rows, row);
  t->columns.resize(cols, column);
  t->cells.resize(rows);
  for (size_t r = 0; r < rows; r++) {
    t->cells[r].resize(cols);
    const std::string *line = find_state_record(records, "Row." + std::to_string(r + 1));
    if (!line) return nullptr;
    StateFieldReader lr(*line);
    for (Cell &cell : t->cells[r])
      if (!get_cell(lr, pictures, &cell)) return nullptr;
    if (!lr.atEnd()) return nullptr;
  }
  // Selection and active cell stay where they were, as long as the cells are there.
  int nr = static_cast<int>(rows), nc = static_cast<int>(cols);
  if (t->selection.top + t->selection.height - 1 > nr || t->selection.left + t->selection.width - 1 > nc)
    t->selection = Rect{0, 0, 0, 0};
  if (t->active.y > nr || t->active.x > nc) t->active = Point{1, 1};
  if (t->firstVisibleRow > nr) t->firstVisibleRow = 1;
  if (t->firstVisibleColumn > nc) t->firstVisibleColumn = 1;
  return t;
}

}  // namespace

void table_panel_state_hooks(StyleHooks *h) {
  h->saveState = save;
  h->restoreState = restore;
}

}  // namespace cvi
