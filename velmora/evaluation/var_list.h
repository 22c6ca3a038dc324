// Variable lists: which variables an evaluation reads, with their channels,
// types, scaling and captions, from the ";"-separated files in the project
// directory's "VarListDef"; and the name tables of their type columns.
#pragma once

#include "link/keyed_collection.h"

enum { kVarListRows = 300, kVarListRowSize = 499, kVarListText = 51, kEvalTypNameSize = 43 };
// The day vectors: values per record spread over the record's day, plain or
// mean squares.
enum { kEvalTypeDayVector = 9, kEvalTypeSquaredDayVector = 23 };

struct VarListEntry {
  int pass;           // column 0
  int name_index;     // first name of the row in the flat list, -1 none
  int channel_mask;   // column 2
  char var_name[kVarListText];        // column 3
  char key[kVarListText];             // column 4
  char eval_name[kVarListText];       // column 5
  char value_texts[kVarListText];     // column 6
  char units[kVarListText];           // column 7
  int info_code;                      // column 8
  int channels;                       // column 9
  int group_size;                     // column 10
  int header_kind;                    // column 11
  char data_type_name[kVarListText];  // column 12
  char y_unit_names[kVarListText];    // column 13
  char eval_type_name[kVarListText];  // column 14
  int element_size;                   // column 15
  char channel_tag[kVarListText];     // column 16
  int system_mask;                    // column 17
};

// Reads "VarListDef/<fileName>": rows into a new array of 300 entries
// (allocated also when the file is missing; the caller frees it), the flat
// blank-separated name list into `names` (namesSize bytes) and one channel
// number per name into `channels` (channelCapacity places). A name that does
// not fit either ends the list. With withCollection 1 a new keyed collection
// maps column 4 to the row's name_index. 0, or -1 with counts 0 when the
// file is missing (its popup shown).
int GetVarListForDataPreparation(const char *fileName, char *names, int namesSize, int *nameCount,
                                 VarListEntry **entries, KeyedCollection *collection, int *entryCount,
                                 unsigned short *channels, int channelCapacity, int withCollection);

// Codes of the type names, exact and case-sensitive; an empty name 0;
// unknown -1 with its popup.
int GetDatTypeFromDataTypName(const char *name);
int GetYUnitMembershipFromYUnitMembershipName(const char *name);
int GetEvalTypFromEvalTypName(const char *name);
// The name of an evaluation type into a buffer of at least 43 characters;
// "--?--" with a popup for a code without a name. 0.
int GetEvalTypNameFromEvalTyp(int code, char *buffer);
// What an evaluation type says of its values: a vector per record spread
// over the record's day (the slots hold records x vector length values); mean
// squares, each shown as its root. Unknown codes say neither.
bool EvalTypeSpreadsOverDay(int code);
bool EvalTypeStoresSquares(int code);
