/*
 * Shows the digital inputs as table rows with an image, a name and a hidden flag, and converts
 * them to and from the definition's names and bit words. DigitalInputs_Fill must come first,
 * because it records the table and image ids that the row functions use. After that, grid_action
 * copies the table's flags into the row array, and DigitalInputs_Store packs these flags but takes
 * the names from the table.
 */
#include "digital_inputs.h"

#include <cstdio>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/selection_table.h"

// The active flags are what gets stored; the names here are only those loaded from the definition,
// not later edits in the table.
DigitalRow_t row[kDigitalInputs];

namespace {
int g_table = 0, g_check = 0, g_cross = 0;
const int kNameColumnWidth = 420;

// The extended mouse events of the table toolbox.
enum { kEventMouseMoved = 14000, kEventLeftButtonUp = 14002 };

void build_table(int page) {
  int rows = 0;
  GetNumTableRows(page, g_table, &rows);
  // A table that already has its rows is reused, so filling again adds none.
  if (rows >= kDigitalInputs) return;
  static const int kTypes[] = {VAL_CELL_PICTURE, VAL_CELL_STRING, VAL_CELL_NUMERIC};
  int columns = 0;
  GetNumTableColumns(page, g_table, &columns);
  if (columns < 3) InsertTableColumns(page, g_table, -1, 3 - columns, VAL_CELL_STRING);
  // The flag column is the table's own record of what the images show; the
  // names take the room it leaves, up to 49 characters of them.
  SetTableColumnAttribute(page, g_table, kDigitalFlagColumn, ATTR_COLUMN_VISIBLE, 0);
  SetTableColumnAttribute(page, g_table, kDigitalNameColumn, ATTR_COLUMN_WIDTH, kNameColumnWidth);
  for (int r = 1; r <= kDigitalInputs; r++) {
    InsertTableRows(page, g_table, -1, 1, VAL_CELL_STRING);
    // Rows are inserted as strings, so each cell gets its column's type here; points are column
    // first, then row, both from 1.
    for (int column = 1; column <= 3; column++)
      SetTableCellAttribute(page, g_table, MakePoint(column, r), ATTR_CELL_TYPE, kTypes[column - 1]);
  }
}

void key_name(int index, char *key, size_t size) { std::snprintf(key, size, "DIName%d", index + 1); }
}  // namespace

int insert_digital_channel(int page, int word, int index, int bit, const char *name) {
  SetTableCellVal(page, g_table, MakePoint(kDigitalNameColumn, index + 1), name);
  // Word 5 makes bits 0 and 2 active and bit 1 inactive.
  row[index].active = (word & (1 << bit)) ? 1 : 0;
  int picture = row[index].active ? g_check : g_cross;
  // Without a loaded image the icon cell keeps its content, while the flag is still written.
  if (picture > 0) SetTableCellVal(page, g_table, MakePoint(kDigitalIconColumn, index + 1), picture);
  // The cast matters because the value goes through a variable argument list, where a numeric cell
  // expects a double.
  SetTableCellVal(page, g_table, MakePoint(kDigitalFlagColumn, index + 1), static_cast<double>(row[index].active));
  return 0;
}

int get_digital_channel(int page, int index, int *active, char *name) {
  name[0] = '\0';
  GetTableCellVal(page, g_table, MakePoint(kDigitalNameColumn, index + 1), name);
  *active = row[index].active;
  return 0;
}

int DigitalInputs_Fill(int page, int table, int checkBitmap, int crossBitmap) {
  g_table = table;
  g_check = checkBitmap;
  g_cross = crossBitmap;
  build_table(page);
  int words[kDigitalWords] = {0, 0, 0};
  // If the words cannot be read, all of them take the default, including any that were partly
  // filled.
  if (get_int("DIConfig", kDigitalWords, words) != 0)
    for (int &w : words) w = kDigitalDefaultWord;
  for (int i = 0; i < kDigitalInputs; i++) {
    char key[16];
    key_name(i, key, sizeof key);
    row[i].name[0] = '\0';
    if (get_string(key, 1, row[i].name, sizeof row[i].name) != 0) {
      row[i].name[0] = '\0';
      continue;  // an input the definition does not name keeps its row
    }
    // Inputs fill the words in order, so input number kDigitalPerWord, counted from 0, is bit 0 of
    // the second word.
    insert_digital_channel(page, words[i / kDigitalPerWord], i, i % kDigitalPerWord, row[i].name);
  }
  return 0;
}

int grid_action(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK && event != kEventMouseMoved &&
      event != kEventLeftButtonUp)
    return 0;
  // The table handler runs first, so the flags read below already include its changes.
  int result = ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, 0);
  // Mouse moves skip the copy; the row array catches up at the button release.
  if (event != kEventMouseMoved)
    for (int i = 0; i < kDigitalInputs; i++) {
      double flag = 0;
      GetTableCellVal(panel, control, MakePoint(kDigitalFlagColumn, i + 1), &flag);
      row[i].active = flag != 0 ? 1 : 0;
    }
  return result;
}

int DigitalInputs_Store(int page) {
  int words[kDigitalWords] = {0, 0, 0};
  for (int i = 0; i < kDigitalInputs; i++) {
    char name[kDigitalNameSize * 2] = "", key[16];
    int active = 0;
    get_digital_channel(page, i, &active, name);
    // With only the first and third inputs active, the first word becomes 1 + 4 = 5, the layout
    // that DigitalInputs_Fill unpacks.
    if (active) words[i / kDigitalPerWord] |= 1 << (i % kDigitalPerWord);
    key_name(i, key, sizeof key);
    put_string(key, 1, name);
  }
  put_int("DIConfig", kDigitalWords, words);
  return 0;
}

void DigitalInputs_ResetForTests(void) {
  for (DigitalRow_t &r : row) r = DigitalRow_t{0, ""};
  g_table = g_check = g_cross = 0;
}

void DigitalInputs_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(grid_action)};
  cvi_register_callbacks(table, 1);
}
