// The protocol object: the in-memory result of one export generator run, an
// ordered list of prepared export items (value columns, names, axis texts,
// time span, item flags) that the export writers read and then delete. At
// most one exists at a time; times are seconds since 1 January 1900.
#pragma once

enum {
  kProtMaxItems = 100,      // items per protocol object
  kProtMaxBuffers = 5,      // value columns per item
  kProtMacroFileSize = 260,
  kProtNameSize = 30,       // 29 characters and the terminator
  kProtTitleSize = 80,
  kProtAxisTextSize = 50,   // field size; at most kProtAxisTextCopied are copied in
  kProtAxisTextCopied = 32,
  kProtBufNameSize = 12,    // 11 characters and the terminator
  kProtFeederSums = 12,
  kProtTimeTextSize = 40,   // smallest out buffer of InsertTime
};

// Element kinds of prot_bufstruct::values.
enum {
  kProtElementInt32 = 1,
  kProtElementFloat = 3,
  kProtElementTime = 4,  // doubles holding seconds since 1900
};

// item_flags: bits 0-6 the item number, bits 7..11 select columns 0..4.
enum {
  kProtItemNumberMask = 0x7F,
  kProtColumnFlagShift = 7,
};

// One value column.
struct prot_bufstruct {
  char name[kProtBufNameSize];  // phase label; empty for the first column
  int count;                    // number of values
  void *values;                 // owned by the protocol object once stored
  int aux1;                     // carried from the preparation record, not interpreted
  void *aux2;                   // status words (int32, bit 0x10000 flagged); owned like values, may be null
  int element_kind;             // kProtElement*
};

// One prepared export item.
struct prot_datastruct {
  char name[kProtNameSize];
  int kind;                                // preparation code of the item
  int feeder_sum_flags[kProtFeederSums];   // 0 or 1 each
  short file_type;
  prot_bufstruct buffers[kProtMaxBuffers];
  int buffer_count;                        // valid entries of buffers
  double begin_time;
  double end_time;
  char title[kProtTitleSize];
  char x_axis_text[kProtAxisTextSize];
  char y_axis_text[kProtAxisTextSize];
  int item_flags;                          // item number | column-selection flags
};

struct ProtocolObject {
  char macro_file[kProtMacroFileSize];
  prot_datastruct *items[kProtMaxItems];  // owned, in item order
  int item_count;
  int processed_items;                    // items that passed through preparation in the last run
};

// The existing object, else a new zero-filled one; null when allocation fails.
ProtocolObject *NewProtocolObject(void);
// Frees the items last to first (their columns' values and status words last
// to first) and the object;
// the next NewProtocolObject creates a new one. 0.
int DelProtocolObject(ProtocolObject *object);
// A zero-filled item with buffer_count = lastBufferIndex + 1, or 0 when the
// index is 0 (the generator's empty placeholder is (0, 0, 0)). Null on failure.
prot_datastruct *ConstructorProtDatastruct(int lastBufferIndex, int fileType, int kind);
// Fills count, values and element kind of column index; name and aux stay. 0,
// or -1 for an index outside 0 .. 4 or a null item.
int ConstructorProtBufstruct(prot_datastruct *item, int index, int count, void *values, int elementKind);
// Fills every field of column index (name cut to 11 characters). 0, or -1 as above.
int ConstructorProtBufstruct1(prot_datastruct *item, int index, const char *name, int count, void *values, int aux1,
                              void *aux2, int elementKind);
// Stores the texts (cut to their fields) and times and appends the item. 0;
// -1 (logged, nothing stored, the caller keeps the item) when the object
// already holds kProtMaxItems items or an argument is null.
int AddDatastructToProtObject(prot_datastruct *item, ProtocolObject *object, const char *name, const char *title,
                              const char *xAxisText, const char *yAxisText, double beginTime, double endTime);
// Formats into out (at least kProtTimeTextSize characters): mode 2 x as
// "%18.6f"; mode 3 the absolute time x as "%H:%M:%S"; any other mode
// begin_time + x as "%d;%m;%Y %H:%M:%S", followed by "," and six decimals of
// the fraction when fraction is 1, or any value but 0 while the table
// time-resolution option is set. Local or GMT by the item's file type. 0.
int InsertTime(const prot_datastruct *item, double x, char *out, int mode, int fraction);
