// The evaluation file-type panel ("AUSWERT", panel 1 of "FileTyp_.uir"):
// where every evaluation of a loaded measurement starts. One button per file
// type beside a time graph of the spans each index holds; the two cursors
// of the graph mark the evaluation span, which the quantity front ends take
// from here with the selected file type (compare_timepan). Times are seconds
// on the scale of the index records.
#pragma once

#include <cstdint>

struct FileType;
struct FileTypeChoose;
struct IndexDatKind;
struct InfoBuffer;

// Controls of the panel.
enum {
  kAuswertPreset = 2,
  kAuswertDuration = 3,
  kAuswertZoomIn = 4,
  kAuswertZoomOut = 5,
  kAuswertViewAll = 6,
  kAuswertPan = 7,
  kAuswertStepBack = 8,
  kAuswertStepForward = 9,
  kAuswertTimeMax = 10,
  kAuswertCompact = 11,
  kAuswertErase = 12,
  kAuswertDataSize = 13,
  kAuswertBegin = 14,
  kAuswertEnd = 15,
  kAuswertClose = 16,  // kept at the right edge
  kAuswertGraph = 17,
  kAuswertTemplate = 18,
};

// Number of file types of the open panel, 0 while it is closed.
extern int NrOfFiletypes;

// Opens the panel for g_DefFileName; 0.
int Auswert_Panel_Start_Proc(void);
int FileTypeActive(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int PosCursor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Selects the file type of that kind as its button would: its row, or -1.
int SetFileType(int kind);
int SetTimepanCursorPosition(double begin, double end);
int FileTypePanel_zeit_anzeige(double begin, double end);
int komprimdata(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Erasedata(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The evaluation span, and 0 same / 1 other span / 2 other file type of
// the buffer (null: 0).
int compare_timepan(InfoBuffer *buffer, double *begin, double *end);
int AdjustTimeToVoidAdditinalIntervals(double *begin, double *end);
int data_panel(int panel, int event, void *callbackData, int eventData1, int eventData2);
int Auswert_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int get_FileTypePanelHandle(void);
// Moves both cursors of an open evaluation panel by the seconds given and
// recomputes the span; 0.
int Move_FileTypePanel_CursorPosition(double seconds);

// The data of a kind's index inside [t1, t2], in bytes, records prorated
// by the part of their time inside the span (64-bit: spans over 4 GB).
long long EvaluationPanel_DataSize(const IndexDatKind *slot, double t1, double t2);
// The data size as the panel shows it ("%d", "%d kB", "%dMB %d kB").
void EvaluationPanel_FormatSize(long long bytes, char *text, int size);

// ---- Navigation of the time graph.
int zoom_in(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zoom_out(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int view_all(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Auswert_PanGraph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertTabLinks(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertTabRechts(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AuswertTimeMax(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int aw_sett_diff(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int taw_conv_time(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Sets the cursors from two texts "d.m.y h:m:s" (UTC); 0, or -1 when a text
// is rejected (the current span is shown again).
int set_cursor_from_timestring(int panel, int control, const char *begin, const char *end);
// The span a preset gives from a begin text inside the view [xmin, xmax],
// as the two texts; -1 for a begin text that is not a time.
int EvaluationPanel_PresetSpan(int preset, const char *beginText, double xmin, double xmax, char *begin,
                               char *end, int size);

// Binds the panels' callbacks by name (program start, tests).
void EvaluationPanel_RegisterCallbacks(void);
// Forgets the per-run state (first size, cached layout; tests).
void EvaluationPanel_ResetForTests(void);
