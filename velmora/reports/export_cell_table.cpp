// The export cell table: one module-level grid whose cell texts share a
// single pool and whose index grows a thousand rows at a time, so that
// hundreds of thousands of cells cost a handful of reallocations.
#include "export_cell_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"

namespace {
constexpr long long kPoolStep = 1000000;
constexpr int kIndexRowStep = 1000;
constexpr int kDefaultRows = 1000;

struct CellTable {
  bool started = false;
  int columns = 0;
  int rows = 0;               // highest row in use
  long long capacity = 0;     // entries of index, a multiple of columns
  int *index = nullptr;       // 0 empty, n > 0: text at pool[n - 1]
  char *pool = nullptr;
  long long poolCapacity = 0;
  long long poolLength = 0;
};

CellTable g_table;

void free_table() {
  std::free(g_table.index);
  std::free(g_table.pool);
  g_table = CellTable();
}

void start(int rows, int columns) {
  // A table left unfinished by an earlier run would otherwise leak its
  // memory and hand its cells to nobody.
  if (g_table.started) {
    std::fprintf(stderr, "export: cell table started while an earlier one was unfinished; the earlier one is dropped\n");
    free_table();
  }
  if (columns < 1) columns = 1;
  if (rows <= 0) rows = kDefaultRows;
  g_table.columns = columns;
  g_table.rows = rows;
  g_table.capacity = static_cast<long long>(rows) * columns;
  g_table.index = static_cast<int *>(std::calloc(static_cast<size_t>(g_table.capacity), sizeof(int)));
  g_table.pool = static_cast<char *>(std::calloc(kPoolStep, 1));
  g_table.poolCapacity = kPoolStep;
  g_table.started = g_table.index && g_table.pool;
  if (!g_table.started) {
    std::fprintf(stderr, "export: no memory for a cell table of %d rows and %d columns\n", rows, columns);
    free_table();
  }
}

void store(int row, int column, const char *text) {
  if (!g_table.started) {
    std::fprintf(stderr, "export: cell (%d, %d) stored without a started table; ignored\n", row, column);
    return;
  }
  // Outside the columns the index arithmetic would land in the next row.
  if (column < 1 || column > g_table.columns || row < 1) {
    std::fprintf(stderr, "export: cell (%d, %d) lies outside the table's %d columns; nothing stored\n", row, column,
                 g_table.columns);
    return;
  }
  if (!text) text = "";
  const long long needed = static_cast<long long>(row) * g_table.columns;
  if (needed > g_table.capacity) {
    const long long capacity = (static_cast<long long>(row) + kIndexRowStep) * g_table.columns;
    int *grown = static_cast<int *>(std::realloc(g_table.index, static_cast<size_t>(capacity) * sizeof(int)));
    if (!grown) {
      std::fprintf(stderr, "export: no memory to grow the cell table to row %d; cell not stored\n", row);
      return;
    }
    std::memset(grown + g_table.capacity, 0, static_cast<size_t>(capacity - g_table.capacity) * sizeof(int));
    g_table.index = grown;
    g_table.capacity = capacity;
  }
  const long long length = static_cast<long long>(std::strlen(text));
  if (g_table.poolLength + length + 1 > g_table.poolCapacity) {
    // Whole steps, so that a text longer than one step still fits.
    long long capacity = g_table.poolCapacity;
    while (g_table.poolLength + length + 1 > capacity) capacity += kPoolStep;
    // Cell entries are int offsets into the pool.
    char *grown = capacity > 0x7FFFFFFF ? nullptr : static_cast<char *>(std::realloc(g_table.pool, static_cast<size_t>(capacity)));
    if (!grown) {
      std::fprintf(stderr, "export: no memory for the text of cell (%d, %d); cell not stored\n", row, column);
      return;
    }
    g_table.pool = grown;
    g_table.poolCapacity = capacity;
  }
  if (row > g_table.rows) g_table.rows = row;
  g_table.index[(static_cast<long long>(row) - 1) * g_table.columns + (column - 1)] =
      static_cast<int>(g_table.poolLength + 1);
  std::memcpy(g_table.pool + g_table.poolLength, text, static_cast<size_t>(length) + 1);
  g_table.poolLength += length + 1;
}

char *finish() {
  std::string output;
  std::string line;
  for (int row = 1; g_table.started && row <= g_table.rows; row++) {
    line.clear();
    const long long first = (static_cast<long long>(row) - 1) * g_table.columns;
    for (int column = 0; column < g_table.columns; column++) {
      const long long at = first + column;
      const int entry = at < g_table.capacity ? g_table.index[at] : 0;
      if (entry > 0) line += g_table.pool + (entry - 1);
      line += '@';
    }
    size_t end = line.find_last_not_of('@');
    line.erase(end == std::string::npos ? 0 : end + 1);
    output += line;
    output += '\n';
  }
  free_table();
  char *text = static_cast<char *>(std::malloc(output.size() + 1));
  if (!text) {
    std::fprintf(stderr, "export: no memory for the finished cell table of %zu bytes\n", output.size());
    return nullptr;
  }
  std::memcpy(text, output.c_str(), output.size() + 1);
  // The numbers first: the cell separators must not become "." with the
  // semicolons of the dates, so they stay "@" until after the conversion.
  convert_points_format(text);
  Replace(text, "@", ";");
  return text;
}
}  // namespace

int TextInTempTabelleSchreiben(int mode, int row, int column, const char *text, char **result) {
  switch (mode) {
    case kCellTableStart:
      start(row, column);
      break;
    case kCellTableStore:
      store(row, column, text);
      break;
    case kCellTableFinish: {
      char *finished = finish();
      if (result) *result = finished;
      else std::free(finished);
      break;
    }
    default:
      std::fprintf(stderr, "export: cell table mode %d unknown; nothing done\n", mode);
      break;
  }
  return 0;
}
