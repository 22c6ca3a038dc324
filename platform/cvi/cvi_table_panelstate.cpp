// Tables in panel states: the number of rows and columns and every cell's
// type and value (pictures with their pixels), one record per row. Cell
// colours, dimming and the lines' labels and sizes stay as the program set
// them, since it sets them again after a recall.
#include <cstdio>
#include <cstdlib>

#include "cvi_state_fields.h"
#include "cvi_table_model.h"

namespace cvi {
namespace {

const int MAX_LINES = 100000, MAX_PICTURE_SIDE = 4096;

void put_cell(StateFieldWriter &w, const Cell &cell) {
  w.num(cell.type);
  switch (cell.type) {
    case VAL_CELL_STRING: w.text(cell.text); break;
    case VAL_CELL_PICTURE: {
      std::string hex;
      char px[9];
      for (unsigned p : cell.picture.pixels) {
        snprintf(px, sizeof px, "%08X", p);
        hex += px;
      }
      w.num(cell.picture.width).num(cell.picture.height).text(hex);
      break;
    }
    default: w.real(cell.number);
  }
}

bool get_cell(StateFieldReader &r, Cell *cell) {
  cell->type = static_cast<int>(r.num(VAL_CELL_STRING, VAL_CELL_INTEGER));
  cell->text.clear();
  cell->number = 0.0;
  cell->picture = Bitmap();
  switch (cell->type) {
    case VAL_CELL_STRING: cell->text = r.text(); break;
    case VAL_CELL_PICTURE: {
      int w = static_cast<int>(r.num(0, MAX_PICTURE_SIDE)), h = static_cast<int>(r.num(0, MAX_PICTURE_SIDE));
      std::string hex = r.text();
      if (!r.ok() || hex.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 8) return false;
      cell->picture.width = w;
      cell->picture.height = h;
      for (size_t k = 0; k < hex.size(); k += 8) {
        char *end;
        std::string one = hex.substr(k, 8);
        cell->picture.pixels.push_back(static_cast<unsigned>(std::strtoul(one.c_str(), &end, 16)));
        if (*end) return false;
      }
      if (w == 0 || h == 0) cell->picture = Bitmap();
      break;
    }
    default: cell->number = r.real();
  }
  return r.ok();
}

void save(const Ctrl &c, StateRecords *records) {
  const TableState &t = *table_state(c);
  records->push_back({"Size", StateFieldWriter().num(static_cast<long long>(t.rows.size())).num(static_cast<long long>(t.columns.size())).str()});
  for (size_t r = 0; r < t.cells.size(); r++) {
    StateFieldWriter w;
    for (const Cell &cell : t.cells[r]) put_cell(w, cell);
    records->push_back({"Row." + std::to_string(r + 1), w.str()});
  }
}

std::unique_ptr<CtrlExtension> restore(const Ctrl &c, const StateRecords &records) {
  const std::string *size = find_state_record(records, "Size");
  if (!size) return nullptr;
  StateFieldReader sr(*size);
  size_t rows = static_cast<size_t>(sr.num(0, MAX_LINES)), cols = static_cast<size_t>(sr.num(0, MAX_LINES));
  if (!sr.ok() || !sr.atEnd()) return nullptr;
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
      if (!get_cell(lr, &cell)) return nullptr;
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
