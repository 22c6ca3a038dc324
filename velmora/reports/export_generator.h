// The export generator: replays the export item list against the loaded
// measurement as a user would (file type, evaluation set, harmonic and
// parameters, the set's data preparation) and lays every item out in the
// protocol object, one position per item read, in the order of the list.
#pragma once

#include <cstdint>

struct InfoBuffer;
struct ProtocolObject;

enum {
  kExportItemRawMax = 500,   // characters of an item line the generator reads
  kExportItemTextSize = 64,  // evaluation-set and evaluation names
  kExportDayFlags = 7,
  kExportFeeders = 12,
  kExportEvalSets = 18,      // evaluation-set codes 0 .. 17
};

// One item line as the generator reads it ("%d;%s;%s;%s;%s;%s;%d;%s;%s;%s").
struct ExportItemLine {
  int number;       // field 0, the item's position in the output
  int columns;      // field 6, column-selection flags
  char set_name[kExportItemTextSize];
  char prep_text[kExportItemTextSize];
  char names[3][kExportItemTextSize];  // fields 3 to 5
  int day_mask;     // field 7, -1 when absent; not a number: 0
  int feeder_mask;  // field 8, -1 when absent
  int prep;         // preparation code of field 2, -1 unknown
  int set;          // evaluation-set code of field 1, -1 unknown
  int harmonic;     // h of "(h, q)", -1 when absent (2 when only q is given)
  int second;       // q of "(h, q)", -1 when absent
  int16_t day_flags[kExportDayFlags];  // flag k + 1 of the day mask, for the day profiles
};

// Splits and reads one item line; never fails (missing fields read empty or -1).
void ExportGenerator_ParseItem(const char *line, ExportItemLine *item);
// item_flags of a stored item: the item number in its seven bits, the
// column selection in bits 7 to 11.
int ExportGenerator_ItemFlags(const ExportItemLine &item);

// A set's data preparation: 0 on success, negative on failure.
typedef int (*ExportPreparation)(InfoBuffer *data, int fileType, double begin, double end, int setPanel,
                                 const ExportItemLine &item);

// What the generator drives of the evaluation layer, one entry per call;
// the defaults are the program's own, tests replace entries.
struct ExportGeneratorCalls {
  int (*select_file_type)(int kind);  // SetFileType: index, -1 when the measurement lacks it
  int (*set_panel)(int set);          // get_eval_set_handle
  int (*choice_panel)(void);          // get_ChooseEvalSetHandle
  int (*choose_set)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
  int (*time_span)(InfoBuffer *data, double *begin, double *end);  // compare_timepan
  int (*feeder_sum)(InfoBuffer *data, const int *flags);            // Summe_actual
  ExportPreparation prepare[kExportEvalSets];                      // null: the set prepares nothing
};
ExportGeneratorCalls &ExportGenerator_Calls(void);
void ExportGenerator_ResetCalls(void);

// Replays the list named by the "EXPORT" settings. The protocol object, or
// null when the run could not start (settings, files, no item list).
ProtocolObject *start_protocol_server(void);
// Items of the last run that were read but got an empty placeholder or no
// position (unknown file type, set, preparation or evaluation name, a failed
// preparation, the object full).
int ExportGenerator_LeftOut(void);
