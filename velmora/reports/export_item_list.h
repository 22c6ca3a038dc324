// The export item list: the items the export generator replays, kept while
// the editor is open in `treelist` (sections by file type, groups by
// preparation) and stored in an ini file whose lines the generator reads.
#pragma once

#include <string>
#include <vector>

#include "win_treeview.h"

struct graph_datastruct;
struct gr_prep_data;
struct InfoBuffer;

enum {
  kTreeGroups = 22,       // one group per preparation code
  kItemTextSize = 260,
  kItemLineMax = 199,     // characters of one stored line
  kItemNumberMax = 100,   // the protocol object holds 100 items; numbers fit 7 bits
};

struct prot_tree_item {
  char key[kItemTextSize];   // "Item%d"; emptied when deleted
  char line[kItemTextSize];  // the ten-field item line
  int number;                // field 0
  int flags;                 // field 6, column selection
  HTREEITEM tree_item;       // null when deleted
  int day_mask;              // field 7
};

struct prot_tree_group {
  int item_count;  // records, live and deleted
  int kind;        // the preparation code once the group has a node, else -1
  prot_tree_item *items;
  HTREEITEM tree_item;  // null: none
};

struct prot_tree_section {
  int section_count;  // meaningful in the first record
  char name[kItemTextSize];
  prot_tree_group groups[kTreeGroups];
  HTREEITEM tree_item;  // null: none
};

extern prot_tree_section *treelist;
extern int tree_already_open;
extern char global_tree_ini_path[kItemTextSize];
extern HTREEITEM global_tree_IDItem;

// Records a shown graph as an item while the editor is open (0); -1 when it
// is refused (logged): no readable name, a duplicate of a live item of its
// group, or the list is full. Does nothing and gives 0 while recording is off.
int add_to_protocol_ini(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *buffer, int evaluationSet,
                        int prepKind, const char *name, const char *text2, const char *text3, short bufferCount,
                        int dayMask, int feederMask);
// Live items (with a node, in sections with a node).
int getposinlist(void);
// Renumbers the other live items for an item moved from old to new (new -1:
// deleted); tree item 0 with new 0 gives the number of item records.
int update_tree_struct(HTREEITEM item, int newNumber, int oldNumber);
// The edition-2 tree text: quantity and feeder (or the feeders of a sum).
int Corvan1D_ExcelExportTreeText(const char *name, int feederMask, char *out);
// The tree view's notifications: the node last reported is kept.
int TreeView_Callback(HTREEITEM item, int mask, int event);
int change_entries(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Editor commands.
int Proto_2_Editor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int loeschen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int close_proto(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int quit_proto(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int position_in_treelist(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int set_tree_pos(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Shared by recording and editing (export_item_list.cpp).
int ExportItems_SectionCount(void);
prot_tree_section *ExportItems_AddSection(const char *codeText);
// The record of a live item node, null when the node is no item.
prot_tree_item *ExportItems_FindItem(HTREEITEM node);
// Rewrites field 0 and 6 of the item's line and its node text.
void ExportItems_Renumber(prot_tree_item *item, int number);
// The ten fields of a line; field 9 keeps any ';' of the tree text.
std::vector<std::string> ExportItems_Fields(const char *line);
// The tree text of field 9 of a line.
const char *ExportItems_TreeText(const char *line);
// Adds an item record with its node to the group of the line's preparation.
prot_tree_item *ExportItems_Append(prot_tree_section *section, int kind, const char *key, const char *line);
void ExportItems_Free(void);
