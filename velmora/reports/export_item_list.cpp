/*
 * Keeps the list of export items in memory together with its tree nodes, and records a shown graph
 * as a new item. A graph is turned into codes that must convert back, then into one ten-field line
 * separated by semicolons, and is appended under its file type and preparation. Both levels are
 * arrays grown by realloc, so a section or item pointer is good only until the next append at its
 * level. Deleted records stay in their array with a null node, which is why the loops test
 * tree_item. Item numbers run across the whole list, so moving or deleting one item means
 * renumbering others.
 */
#include "export_item_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/info_buffer.h"
#include "export_item_codes.h"
#include "graph/graph_records.h"
#include "graph/graph_titles.h"
#include "shell/cfg.h"
#include "shell/custom_naming.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/tree_view.h"

prot_tree_section *treelist = nullptr;
int tree_already_open = 0;
char global_tree_ini_path[kItemTextSize] = "";
HTREEITEM global_tree_IDItem = nullptr;

namespace {

const int kNameMax = 25;          // characters of an evaluation name
const int kHarmonicControl = 16;  // second harmonics parameter on the evaluation-set panel
// Counts the records in treelist and is copied to section_count of the first record. It is read
// through ExportItems_SectionCount, which gives 0 while treelist is null.
int g_sectionCount = 0;

void log_refused(const char *what, const char *name) {
  std::fprintf(stderr, "export items: %s \"%s\" is not recorded: %s\n", "graph", name ? name : "", what);
}

// The cut to the limit comes before the blanks are removed, so leading blanks use up part of the
// limit. Null or all-blank text gives an empty string.
std::string trimmed(const char *text, size_t limit = std::string::npos) {
  std::string s = text ? text : "";
  if (s.size() > limit) s.resize(limit);
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}


// Field 9 is cut so that the line holds 199 characters; the fields the
// generator reads never are. False when even those do not fit.
bool compose_line(char *line, int number, const std::vector<std::string> &f, int flags) {
  char head[kItemTextSize * 2];
  int n = std::snprintf(head, sizeof head, "%d;%s;%s;%s;%s;%s;%d;%s;%s;", number, f[1].c_str(), f[2].c_str(),
                        f[3].c_str(), f[4].c_str(), f[5].c_str(), flags, f[7].c_str(), f[8].c_str());
  // Fields 0 to 8 with their semicolons must fit in 199 characters. If they take 180, field 9
  // keeps its first 19; at exactly 199 it becomes empty.
  if (n < 0 || n > kItemLineMax) return false;
  std::string text = head + f[9].substr(0, static_cast<size_t>(kItemLineMax - n));
  CopyText(line, kItemTextSize, text.c_str());
  return true;
}

void node_text(char *out, size_t size, int number, const char *line) {
  std::snprintf(out, size, "(%d) %s", number, ExportItems_TreeText(line));
}

void file_type_display(int code, char *out) {
  char text[kFileTypeDisplaySize + 1] = "";
  convert_File_type_to_string(code, text, text);
  CopyText(out, kFileTypeDisplaySize + 1, text);
}

// Field 0 (the number) and field 9 (the tree text) are left out, so the same graph is recognised
// under another number. A different column selection in field 6 makes a different item.
bool same_item(const char *a, const char *b) {
  std::vector<std::string> fa = ExportItems_Fields(a), fb = ExportItems_Fields(b);
  for (int i = 1; i <= 8; i++)
    if (fa[i] != fb[i]) return false;
  return true;
}

}  // namespace

std::vector<std::string> ExportItems_Fields(const char *line) {
  std::vector<std::string> f;
  std::string rest = line ? line : "";
  // Stops after nine semicolons, so later ones remain inside field 9.
  while (f.size() < 9) {
    size_t semi = rest.find(';');
    if (semi == std::string::npos) break;
    f.push_back(rest.substr(0, semi));
    rest.erase(0, semi + 1);
  }
  f.push_back(rest);
  // Pads a short line with empty fields, so callers may index 0 to 9 without a check: "3;a" gives
  // "3", "a" and eight empty strings.
  f.resize(10);
  return f;
}

int ExportItems_SectionCount(void) { return treelist ? g_sectionCount : 0; }

const char *ExportItems_TreeText(const char *line) {
  // The returned pointer refers to this one buffer and holds until the next call; copy the text to
  // keep it longer.
  static std::string text;
  text = ExportItems_Fields(line)[9];
  return text.c_str();
}

prot_tree_section *ExportItems_AddSection(const char *codeText) {
  const int count = ExportItems_SectionCount();
  // Growing may move the whole array, so section and group pointers taken earlier must be fetched
  // again. On failure the old array stays in place and valid.
  void *grown = std::realloc(treelist, sizeof(prot_tree_section) * static_cast<size_t>(count + 1));
  if (!grown) return nullptr;
  treelist = static_cast<prot_tree_section *>(grown);
  prot_tree_section *section = &treelist[count];
  std::memset(section, 0, sizeof *section);
  CopyText(section->name, sizeof section->name, codeText);
  for (prot_tree_group &group : section->groups) {
    // Zero is itself a valid preparation code, so the cleared record needs -1 to mark a group
    // without a node.
    group.kind = -1;
    group.items = nullptr;
    group.item_count = 0;
    group.tree_item = nullptr;
  }
  g_sectionCount = count + 1;
  treelist[0].section_count = g_sectionCount;
  char display[kFileTypeDisplaySize + 1] = "";
  file_type_display(Convert_String_to_File_type(codeText), display);
  TV_AddItem(nullptr, display, &section->tree_item);
  return section;
}

// The kind is used directly as the index into groups. The group's node is made with its first
// item; if that fails, the group stays without a node and the next append tries again.
prot_tree_item *ExportItems_Append(prot_tree_section *section, int kind, const char *key, const char *line) {
  if (!section || kind < 0 || kind >= kTreeGroups) return nullptr;
  prot_tree_group &group = section->groups[kind];
  if (!group.tree_item) {
    char name[32] = "";
    const int message = Convert_Eval_prep_to_string(kind, name);
    if (TV_AddItem(section->tree_item, LRST(static_cast<float>(message)), &group.tree_item) != 0) return nullptr;
    group.kind = kind;
  }
  void *grown = std::realloc(group.items, sizeof(prot_tree_item) * static_cast<size_t>(group.item_count + 1));
  if (!grown) return nullptr;
  group.items = static_cast<prot_tree_item *>(grown);
  prot_tree_item *item = &group.items[group.item_count];
  std::memset(item, 0, sizeof *item);
  std::vector<std::string> f = ExportItems_Fields(line);
  CopyText(item->key, sizeof item->key, key);
  CopyText(item->line, sizeof item->line, line);
  // Number, column selection and day mask are read back from the line, so the record agrees with
  // the text that gets stored.
  item->number = std::atoi(f[0].c_str());
  item->flags = std::atoi(f[6].c_str());
  item->day_mask = std::atoi(f[7].c_str());
  char text[kItemTextSize + 16];
  node_text(text, sizeof text, item->number, line);
  if (TV_AddItem(group.tree_item, text, &item->tree_item) != 0) return nullptr;
  // Counted only once the node exists. After a failure the slot lies beyond item_count, and the
  // next append uses it again.
  group.item_count++;
  return item;
}

int getposinlist(void) {
  int live = 0;
  for (int s = 0; s < ExportItems_SectionCount(); s++) {
    if (!treelist[s].tree_item) continue;
    for (const prot_tree_group &group : treelist[s].groups)
      for (int i = 0; i < group.item_count; i++)
        if (group.items[i].tree_item) live++;
  }
  return live;
}

// A null node is turned away first, since it would otherwise match a deleted record.
prot_tree_item *ExportItems_FindItem(HTREEITEM node) {
  if (!node) return nullptr;
  for (int s = 0; s < ExportItems_SectionCount(); s++)
    for (prot_tree_group &group : treelist[s].groups)
      for (int i = 0; i < group.item_count; i++)
        if (group.items[i].tree_item == node) return &group.items[i];
  return nullptr;
}

void ExportItems_Renumber(prot_tree_item *item, int number) {
  item->number = number;
  // Field 6 comes from item->flags, so a changed column selection enters the line here. Field 9 is
  // cut again: going from number 9 to 10 can cost a full line the last character of its tree text.
  compose_line(item->line, number, ExportItems_Fields(item->line), item->flags);
  char text[kItemTextSize + 16];
  node_text(text, sizeof text, number, item->line);
  TV_RenameItem(item->tree_item, text);
}

int update_tree_struct(HTREEITEM node, int newNumber, int oldNumber) {
  int records = 0;
  for (int s = 0; s < ExportItems_SectionCount(); s++) {
    for (prot_tree_group &group : treelist[s].groups) {
      records += group.item_count;
      for (int i = 0; i < group.item_count; i++) {
        prot_tree_item &item = group.items[i];
        // The moved item itself is skipped, so its own new number is left to the caller. Null node
        // with number 0 changes nothing and merely counts records, deleted ones included.
        if (!item.tree_item || (node && item.tree_item == node) || (!node && newNumber == 0)) continue;
        const int n = item.number;
        // Deletion closes the gap: with 3 deleted, 4 becomes 3 and 5 becomes 4.
        if (newNumber == -1) {
          if (n > oldNumber) ExportItems_Renumber(&item, n - 1);
        } else if (newNumber < oldNumber) {
          // Moving 5 to 2 makes room by turning 2, 3 and 4 into 3, 4 and 5.
          if (n >= newNumber && n <= oldNumber) ExportItems_Renumber(&item, n + 1);
        } else if (newNumber > oldNumber) {
          // Moving 2 to 5 turns 3, 4 and 5 into 2, 3 and 4.
          if (n >= oldNumber && n <= newNumber) ExportItems_Renumber(&item, n - 1);
        }
      }
    }
  }
  return !node && newNumber == 0 ? records : 0;
}

void ExportItems_Free(void) {
  // The item arrays go first because they are reachable only through treelist. Tree view nodes are
  // not removed here.
  for (int s = 0; s < ExportItems_SectionCount(); s++)
    for (prot_tree_group &group : treelist[s].groups) std::free(group.items);
  std::free(treelist);
  treelist = nullptr;
  g_sectionCount = 0;
}

int Corvan1D_ExcelExportTreeText(const char *name, int feederMask, char *out) {
  char quantity[kItemTextSize] = "", unit[kItemTextSize] = "";
  int feeder = 0;
  MessGrosse_Einheit_Abgang_Ermitteln(name ? name : "", quantity, unit, &feeder);
  std::string second;
  if (!name || !std::strstr(name, "Line NoName")) {
    second = feeder > 0 ? Abgang_Name(feeder) : "";
  } else {
    int flags[12];
    // Bit 0 of the mask belongs to the first flag: mask 5 sets flags 0 and 2.
    for (int b = 0; b < 12; b++) flags[b] = (feederMask >> b) & 1;
    char sum[kItemTextSize] = "";
    second = SummenAbgangName(flags, 1, sum);
  }
  std::snprintf(out, kItemTextSize, "%s %s", quantity, second.c_str());
  return 0;
}

int TreeView_Callback(HTREEITEM item, int, int) {
  global_tree_IDItem = item;
  return 0;
}

int change_entries(int, int, int, void *, int, int) { return 0; }

int add_to_protocol_ini(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *, int evaluationSet,
                        int prepKind, const char *name, const char *text2, const char *text3, short bufferCount,
                        int dayMask, int feederMask) {
  if (!get_add_ini_on() || !record) return 0;
  // Every name must read back, or the generator would skip the item forever.
  char codeText[kFileTypeCodeSize + 1] = "";
  convert_File_type_to_string(record->file_type_kind, codeText, nullptr);
  if (Convert_String_to_File_type(codeText) < 0) return log_refused("its file type cannot be replayed", name), -1;
  char setName[kEvalSetNameSize + 1] = "";
  Convert_Eval_set_to_string(evaluationSet, setName);
  Trim(setName);
  if (Convert_String_to_Eval_set(setName) < 0) return log_refused("its evaluation set cannot be replayed", name), -1;
  char prep[64];
  std::memset(prep, ' ', sizeof prep - 1);
  prep[sizeof prep - 1] = '\0';
  Convert_Eval_prep_to_string(prepKind, prep);
  *std::strchr(prep, ' ') = '\0';
  // These two sets carry harmonic parameters in the preparation text, for example "(5, 7)" for
  // harmonic number 5 and panel value 7. Without an open panel the second value is 0.
  if (evaluationSet == 2 || evaluationSet == 11) {
    int second = 0;
    if (int setPanel = get_eval_set_handle(evaluationSet); setPanel > 0) GetCtrlVal(setPanel, kHarmonicControl, &second);
    std::snprintf(prep + std::strlen(prep), sizeof prep - std::strlen(prep), "(%d, %d)", record->harmonic_number,
                  second);
  }
  // The group comes from the finished text, parameters included, rather than from prepKind, so a
  // text that does not convert back is refused here.
  const int kind = Convert_String_to_Eval_prep(prep);
  if (kind < 0) return log_refused("its preparation cannot be replayed", name), -1;
  if (getposinlist() >= kItemNumberMax) return log_refused("the list holds 100 items already", name), -1;

  int columns = 128;
  // Bit 7 is set in every case, and up to four value columns add bits 8 to 11: two buffers give
  // 128 + 256 + 512 = 896.
  for (int c = 0; c < 4 && c < bufferCount; c++) columns |= 256 << c;
  char tree[kItemTextSize] = "";
  if (Get_ProgrammType() == 2) Corvan1D_ExcelExportTreeText(record->graph_name, feederMask, tree);
  else if (diagram) Corvan1_ExcelExportTreeText(diagram, tree);
  std::vector<std::string> f(10);
  f[1] = setName;
  f[2] = prep;
  f[3] = trimmed(name, kNameMax);
  f[4] = trimmed(text2, kNameMax);
  f[5] = trimmed(text3, kNameMax);
  f[7] = std::to_string(dayMask);
  f[8] = std::to_string(feederMask);
  f[9] = tree;
  // Live count plus one is free only as long as the live numbers run from 1 without gaps, which
  // update_tree_struct maintains.
  const int number = getposinlist() + 1;
  char line[kItemTextSize];
  if (!compose_line(line, number, f, columns)) return log_refused("its line is too long", name), -1;

  prot_tree_section *section = nullptr;
  for (int s = 0; s < ExportItems_SectionCount(); s++)
    if (std::strcmp(treelist[s].name, codeText) == 0) section = &treelist[s];
  if (section) {
    const prot_tree_group &group = section->groups[kind];
    // Deleted records are passed over, so an item that was removed can be recorded again.
    for (int i = 0; i < group.item_count; i++)
      if (group.items[i].tree_item && same_item(group.items[i].line, line))
        return log_refused("the list holds this item already", name), -1;
  } else {
    // Added this late so that an item refused by the checks above leaves no empty section in the
    // tree.
    section = ExportItems_AddSection(codeText);
  }
  char key[32];
  std::snprintf(key, sizeof key, "%s%d", "Item", number);
  if (!ExportItems_Append(section, kind, key, line)) return log_refused("the tree refused it", name), -1;
  return 0;
}
