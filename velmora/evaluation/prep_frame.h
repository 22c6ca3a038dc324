// The frame every quantity preparation runs around its own derivations: the
// file type's variable list, the loaded variables, the info buffer's header,
// its entries built by the common step (one per list row that applies to the
// measuring system), the interval text, and the release of what no entry
// took. Also the hiding of an entry by a blank name and the time-stamp move
// of first-generation recorders.
#pragma once

#include "index_dat.h"
#include "info_buffer.h"
#include "var_list.h"

// fgetvarname_sized's arguments (sizes: the bytes per record each array
// holds, one per name); tests put a loader of their own in its place.
typedef int (*PrepLoaderFn)(IndexDat *index, const char *names, const unsigned short *channels, void **results,
                            double t0, double t1, int kind, int *recordCount, int mode, char *version, int *sizes);
// Null: fgetvarname_sized over the current chooser's index.
void PrepFrame_SetLoader(PrepLoaderFn loader);
// The loader in use (fgetvarname_sized unless a test put its own).
PrepLoaderFn PrepFrame_Loader(void);

// What one preparation holds between the frame's two halves.
struct PrepFrame {
  VarListEntry *rows;
  int rowCount;
  void **loaded;  // one pointer per name; a pointer an entry took is null
  int *sizes;     // bytes per record of each loaded array, as the loader gave them
  int nameCount;
  int records;
  int mode;        // the caller's mode, -2 counted as 0
  int dropFourth;  // old data file measured as system 2 or 4
  int waitCursor;  // the frame switches the wait cursor
};

// How a preparation wants its frame.
struct PrepFrameOptions {
  const char *listFile;    // "VarList_TD.csv"
  int testVersion;         // record the data file's date and derive the drop-fourth flag from it
  int secondDropFourth;    // the harmonics preparation's own flag
  int rippleHeader;        // header texts carry the signal frequency
  int waitCursor;          // switch the wait cursor on (it is switched off on every way out)
  int dropFourthSystem3;   // an old file measured as system 3 drops its fourth channel too
  int noEventLink;         // mode -2 loads names only, like every mode other than 0
  int ownBlockChecks;      // the rows give a record's largest blocks (trigger and transient records):
                           // the preparation checks what was read itself
};

// Steps up to the interval text: 0 with the entries built, -1 (buffer
// freed, nothing held) when the list is missing, nothing was read or the
// span holds no record outside mode 1.
int PrepFrame_Begin(PrepFrame *frame, InfoBuffer *buffer, const PrepFrameOptions *options, int kind, double begin,
                    double end, int mode);
// Frees what no entry took, marks the buffer valid; 0.
int PrepFrame_End(PrepFrame *frame, InfoBuffer *buffer);

// The common step: entries from the rows over the loaded buffers (taken
// pointers become null), then the time stamps moved. sizes: the bytes per
// record each loaded buffer holds (loadedCount of them). A buffer narrower
// than its row's values (element size times values per record) is freed
// and its entry hidden, and the user is told the data file of the buffer's
// kind and the variable; null sizes check nothing (one group read as one
// record, whose consumers check their blocks). 0.
int PrepareDataAccordingDataPreparation(InfoBuffer *buffer, const VarListEntry *rows, void **loaded, int rowCount,
                                        int dropFourth, int records, int secondDropFourth, int rippleHeader,
                                        int loadedCount, const int *sizes);
// The bytes per record a row's values fill: its element size times its
// values per record (at least one).
long long PrepFrame_RowBytes(const VarListEntry &row);

// For the preparations that read the loader's arrays themselves: frees (and
// nulls) each of count arrays that holds fewer bytes a record than
// width(place) reads, telling the user the data file of the kind and the
// first such variable (names: the loader's blank-separated list). A width
// of 0 checks nothing (header values); with no record nothing is checked.
void PrepFrame_DropNarrow(int kind, const char *names, void **loaded, const int *sizes, int count, int records,
                          int (*width)(int place));
// Moves every stamp of "Time" by the file type's interval for recorders of
// DeviceType 1 and 3 (which stamp an interval's start); modulo 2^32. 0.
int AdjustTimeStamp(InfoBuffer *buffer);
// flag non-zero: the text becomes 35 blanks, so no name search finds it.
void update_auswertname(char *text, int flag);

enum { kEntryHeaderText = 88, kHiddenNameBlanks = 35 };
