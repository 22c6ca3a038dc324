/*
 * Reads a semicolon-separated variable list from the project's VarListDef directory into an array
 * of entries, a flat list of names with channel numbers and, on request, a collection from key to
 * name index. Each line is cleaned, split into columns and checked before its names and its entry
 * are stored. The type and unit columns are stored as names; the lookup functions at the end turn
 * such names into codes, and evaluation codes back into names and properties.
 */
#include "var_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "shell/custom_files.h"
#include "shell/custom_memory.h"

namespace {
// One row of a lookup table; code_of compares the name whole and case-sensitively.
struct NameCode {
  const char *name;
  int code;
};

const NameCode kDataTypes[] = {
    {"VAL_CHAR", 0}, {"VAL_INTEGER", 1}, {"VAL_SHORT_INTEGER", 2}, {"VAL_FLOAT", 3}, {"VAL_DOUBLE", 4},
    {"VAL_STRING", 5}, {"VAL_UNSIGNED_SHORT_INTEGER", 6}, {"VAL_UNSIGNED_INTEGER", 7}, {"VAL_UNSIGNED_CHAR", 8},
    {"VAL_NO_TYPE", 9},
};
const NameCode kYUnits[] = {
    {"NONE", 0}, {"STATUS", 1}, {"VOLTAGE", 100}, {"VOLTAGE_OSZI", 101}, {"VOLTAGE_N", 110}, {"CURRENT", 200},
    {"CURRENT_OSZI", 201}, {"SYM_POS", 202}, {"SYM_NEG", 203}, {"SYM_POSNEG", 204}, {"SYM_ZERO", 205},
    {"POWER", 300}, {"PERCENT", 400}, {"HERZ", 500}, {"WATTSEC", 600}, {"DEPENDS_ON_UNITS", 700}, {"GRAD", 800},
    {"CBEMA_PERCENT", 900},
};
// What a list's evaluation type says of the stored values, so that every
// reader asks here: a vector of values per record spread over the record's
// day, and mean squares (each shown as its root). The recorder keeps the
// day's sequences of the unbalance as such a vector of mean squares.
struct EvalType {
  const char *name;
  int code;
  bool overDay, squares;
};
const EvalType kEvalTypes[] = {
    {"KEINE_AUSWERTUNG", 0, false, false},
    {"QUADRAT_SKALAR", 1, false, true},
    {"WERTEPAAR_TIME_UND_QUADRAT", 2, false, true},
    // Squares too, but a group's roots are averaged: its reader's own rule.
    {"WEKTOR_MIT_QUADRAT_OHNE_XAXESEXPAND", 3, false, false},
    {"QUADRAT_PRO_HARMONISCHE", 4, false, true},
    {"WERTEPAAR_TIME_UND_QUADRAT_PRO_HARMONISCHE", 5, false, true},
    {"DENSITY_MATRIX", 6, false, false},
    {"DENSITY_VECTOR", 8, false, false},
    {"WEKTOR_MIT_XAXISEXPAND", kEvalTypeDayVector, true, false},
    {"SKALAR", 10, false, false},
    {"WERTEPAAR_TIME_UND_SKALAR", 11, false, false},
    {"WERT_PRO_HARMONISCHE", 15, false, false},
    {"SKALAR_INTEGRAL", 16, false, false},
    {"SPECTRUM_VECTORS", 21, false, false},
    {"WERTEPAAR_TIME_UND_SKALAR_PRO_HARMONISCHE", 22, false, false},
    {"WEKTOR_MIT_QUADRAT_MIT_XAXISEXPAND", kEvalTypeSquaredDayVector, true, true},
};

// Null for a code that has no row, such as 7, so callers must test the result.
const EvalType *eval_type(int code) {
  for (const EvalType &row : kEvalTypes)
    if (row.code == code) return &row;
  return nullptr;
}

template <size_t N>
int code_of(const NameCode (&table)[N], const char *name) {
  // An empty name counts as code 0 without complaint, while -1 is kept for a name that is not in
  // the table.
  if (!name || !*name) return 0;
  for (const NameCode &row : table)
    if (std::strcmp(row.name, name) == 0) return row.code;
  return -1;
}

// Empty columns are kept, so the column numbers stay fixed: "a;;b" gives three columns, the middle
// one empty. Even an empty row gives one column.
std::vector<std::string> split_columns(const std::string &row) {
  std::vector<std::string> columns;
  size_t start = 0;
  for (;;) {
    size_t at = row.find(';', start);
    columns.push_back(row.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return columns;
    start = at + 1;
  }
}

// A row as read: at most 499 characters, without blanks and line ends.
std::string clean_row(const std::string &line) {
  // The row is cut before the blanks are removed, so blanks count toward the limit.
  std::string row = line.substr(0, kVarListRowSize);
  std::string out;
  for (char c : row)
    if (c != ' ' && c != '\r') out += c;
  return out;
}

// A missing column or one that does not start with a number gives 0; "12x" gives 12.
int number(const std::vector<std::string> &columns, size_t k) {
  int value = 0;
  if (k < columns.size()) std::sscanf(columns[k].c_str(), "%d", &value);
  return value;
}

// One word of a text column, cut to its field.
void text(const std::vector<std::string> &columns, size_t k, char *field) {
  field[0] = '\0';
  if (k >= columns.size()) return;
  // Blanks and carriage returns are already gone through clean_row, so the word can only end at
  // the remaining white space. snprintf then cuts it to the field and terminates it.
  std::string word = columns[k].substr(0, columns[k].find_first_of("\t\n\v\f"));
  std::snprintf(field, kVarListText, "%s", word.c_str());
}

// Maps the fixed column positions to the fields. Column 1 is not read, and name_index is left
// alone because the caller has set it before.
void fill_entry(VarListEntry &e, const std::vector<std::string> &c) {
  e.pass = number(c, 0);
  e.channel_mask = number(c, 2);
  text(c, 3, e.var_name);
  text(c, 4, e.key);
  text(c, 5, e.eval_name);
  text(c, 6, e.value_texts);
  text(c, 7, e.units);
  e.info_code = number(c, 8);
  e.channels = number(c, 9);
  e.group_size = number(c, 10);
  e.header_kind = number(c, 11);
  text(c, 12, e.data_type_name);
  text(c, 13, e.y_unit_names);
  text(c, 14, e.eval_type_name);
  e.element_size = number(c, 15);
  text(c, 16, e.channel_tag);
  e.system_mask = number(c, 17);
}

// Binary mode leaves the carriage returns in the content, where clean_row removes them later.
bool read_file(const char *path, std::string *content) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content->append(chunk, n);
  std::fclose(f);
  return true;
}
}  // namespace

// Returns -1 only when the file is missing or cannot be opened. A list that is cut short for lack
// of room still gives 0, with the counts telling how much was stored.
int GetVarListForDataPreparation(const char *fileName, char *names, int namesSize, int *nameCount,
                                 VarListEntry **entries, KeyedCollection *collection, int *entryCount,
                                 unsigned short *channels, int channelCapacity, int withCollection) {
  if (nameCount) *nameCount = 0;
  if (entryCount) *entryCount = 0;
  if (names && namesSize > 0) names[0] = '\0';
  VarListEntry *rows = static_cast<VarListEntry *>(callocmy(kVarListRows, sizeof(VarListEntry)));
  // The array and the new collection are handed over before the file is looked for, so the caller
  // holds them even after a -1.
  if (entries) *entries = rows;
  if (withCollection == 1 && collection) Collection_New(collection);

  char project[4096] = "", directory[4200] = "", path[4400] = "";
  GetProjectDir(project);
  MakePathname(project, "VarListDef", directory);
  MakePathname(directory, fileName ? fileName : "", path);
  if (IstFileVorhanden(path, 0) != 0) return -1;
  std::string content;
  if (!read_file(path, &content)) return -1;

  std::string list;  // the flat names, each followed by a blank
  std::vector<std::string> listed;
  int taken = 0;
  bool full = false, ended = false;
  // start stands on the line break before the next row. Content without any line break therefore
  // gives no rows, and the result is still 0.
  size_t start = content.find('\n');  // the heading is skipped
  while (start != std::string::npos && !ended) {
    size_t end = content.find('\n', start + 1);
    std::string line = content.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    start = end;
    std::vector<std::string> c = split_columns(clean_row(line));
    // Only rows with a sixth column that is not empty count; others, such as blank lines, are
    // passed over without using up an entry.
    const bool takenRow = c.size() >= 6 && !c[5].empty();
    if (!takenRow) continue;
    // Rows past the limit are still scanned, but the message appears only for the first of them.
    if (taken == kVarListRows) {
      if (!full) std::fprintf(stderr, "velmora: variable list %s: rows after the %dth ignored\n", fileName, kVarListRows);
      full = true;
      continue;
    }
    if (!rows) break;
    VarListEntry &e = rows[taken];
    std::memset(&e, 0, sizeof e);
    // Index of the first name this row adds to the list, or -1 for a row without a name. With four
    // names listed so far, a row of three channels gets 4 and its names take the places 4 to 6.
    e.name_index = c[3].empty() ? -1 : static_cast<int>(listed.size());
    if (!c[3].empty()) {
      // Column 9 tells how often the name is listed, at most three times; a row too short to have
      // that column lists it once.
      int repeats = c.size() >= 10 ? number(c, 9) : 1;
      if (repeats > 3) repeats = 3;
      // Cut to the same length as the var_name field, so that the list and the entry agree.
      std::string name = c[3].substr(0, kVarListText - 1);
      for (int k = 0; k < repeats; k++) {
        // The list ends with the blank of its last name replaced by the end.
        if (static_cast<long>(list.size() + name.size() + 1) > namesSize ||
            static_cast<int>(listed.size()) >= channelCapacity || !names || !channels) {
          std::fprintf(stderr, "velmora: variable list %s: name %s does not fit, the list ends before it\n",
                       fileName, name.c_str());
          // Names this row has already added stay in the list, but the row itself is not counted
          // as an entry.
          ended = true;
          break;
        }
        // Counts up while the same name follows itself, also across rows: three repeats give 1, 2,
        // 3, a next row with that name goes on at 4, and another name starts again at 1.
        int channel = !listed.empty() && listed.back() == name ? channels[listed.size() - 1] + 1 : 1;
        channels[listed.size()] = static_cast<unsigned short>(channel);
        listed.push_back(name);
        list += name + ' ';
      }
      if (ended) break;
    }
    fill_entry(e, c);
    // Needs e.key, so fill_entry has to run first. The name index is stored as text.
    if (withCollection == 1 && collection && !c[4].empty())
      Collection_AddItem(collection, e.key, std::to_string(e.name_index).c_str());
    taken++;
  }
  // Removing the last blank frees the byte for the terminator, which the fit check has counted:
  // "U1 U2" needs 6 bytes, and 3 + 2 + 1 fits exactly.
  if (!list.empty()) list.pop_back();
  if (names && namesSize > 0) std::memcpy(names, list.c_str(), list.size() + 1);
  if (nameCount) *nameCount = static_cast<int>(listed.size());
  if (entryCount) *entryCount = taken;
  return 0;
}

// An unknown name brings up a message and gives -1, so callers must be ready for a negative code.
int GetDatTypeFromDataTypName(const char *name) {
  int code = code_of(kDataTypes, name);
  if (code < 0) MessagePopup("Eval Typ", "Modul 'rms_prep' DataTyp not found!");
  return code;
}

int GetYUnitMembershipFromYUnitMembershipName(const char *name) {
  int code = code_of(kYUnits, name);
  if (code < 0) MessagePopup("Eval Typ", "Modul 'rms_prep' YUnitMembership not found!");
  return code;
}

int GetEvalTypFromEvalTypName(const char *name) {
  int code = -1;
  if (!name || !*name) code = 0;
  // The test on code keeps the first match and skips the search for an empty name, which has
  // already given 0.
  for (const EvalType &row : kEvalTypes)
    if (code < 0 && std::strcmp(row.name, name) == 0) code = row.code;
  if (code < 0) {
    Beep();
    MessagePopup("Function [GetEvalTypFromEvalTypName]", "EvalTyp not found!");
  }
  return code;
}

// The buffer must hold kEvalTypNameSize characters or be null. The result is 0 for unknown codes
// as well; only the text "--?--" tells them apart.
int GetEvalTypNameFromEvalTyp(int code, char *buffer) {
  if (const EvalType *row = eval_type(code)) {
    if (buffer) std::snprintf(buffer, kEvalTypNameSize, "%s", row->name);
    return 0;
  }
  Beep();
  MessagePopup("Function [GetEvalTypNameFromEvalTyp]", "EvalTyp not found!");
  if (buffer) std::strcpy(buffer, "--?--");
  return 0;
}

// Unknown codes answer false here and in EvalTypeStoresSquares, without a message.
bool EvalTypeSpreadsOverDay(int code) {
  const EvalType *row = eval_type(code);
  return row && row->overDay;
}

bool EvalTypeStoresSquares(int code) {
  const EvalType *row = eval_type(code);
  return row && row->squares;
}
