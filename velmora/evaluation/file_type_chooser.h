// The file-type chooser: the record behind a file-type panel (one toggle
// button per file type of the program type beside a graph of the time spans
// that each kind's index holds). One chooser at a time is the current one;
// the readers of the evaluation and the transfer ask it for the tag table,
// the loaded time index, the definition file and the kind of a button.
#pragma once

struct IndexDat;  // the time index of a measurement, 18 kinds

enum { kFileTypeKinds = 18, kFileTypeTagSize = 4, kDefFileNameSize = 260 };

// One file-type button's record (its callback data); the kind comes first.
struct FileType {
  int kind;
  char tag[kFileTypeTagSize];
  char extension[kFileTypeTagSize];  // of the kind's index file
  short evaluations[kFileTypeKinds];
  short evaluationCount;
  short chosenEvaluation;
};

// The chooser record, callback data of its panel.
struct FileTypeChoose {
  int panel;
  int zoomDepth;
  int evalChoicePanel;  // -1 while built, 0 when the mode has none
  int rowButtons[kFileTypeKinds];  // -1 for unused rows
  int onlineSettingsPanel;
  char defFileName[kDefFileNameSize];
  int fileTypeCount;
  char tags[kFileTypeKinds][kFileTypeTagSize];        // by kind
  char extensions[kFileTypeKinds][kFileTypeTagSize];  // by kind
  IndexDat *sourceIndex;  // owned, filled by GetTimeInfo
  IndexDat *targetIndex;
  int rowKinds[kFileTypeKinds];  // -1 for unused rows
  FileType *current;
  int evaluationAvailable[kFileTypeKinds];
  // Per kind and side: a list of plot handles, count first; null when none.
  int *sourcePlots[kFileTypeKinds];
  int *targetPlots[kFileTypeKinds];
  int visibleEvalSetPanel;
  int settingsPanels[kFileTypeKinds];
};

// Tag table of the current chooser (18 tags of at most 3 characters);
// null while no chooser is current.
extern char (*Filetype_name)[kFileTypeTagSize];
IndexDat *get_src_index_struct(void);
IndexDat *get_trg_index_struct(void);
// Copies the current chooser's definition file name; 0.
int get_active_deffilename(char *buffer);
// The kind of a file-type button, -1 without a record.
int GetInt_FileTye(int panel, int control);

// Makes a chooser's tables the current ones (null: none), for readers
// tested without a panel.
void FileTypeChooser_SetCurrent(char (*tags)[kFileTypeTagSize], IndexDat *index, const char *defFileName);

// A new panel with its chooser, which becomes current; the panel, or a
// negative error. graph 0: none; evalUir "": no evaluation-choice panel.
int CreateFileTypeChoose(const char *uirFile, int panelId, int graph, int buttonTemplate, const char *evalUir,
                         int evalPanelId, int fileTypeCount, const char *keyPrefix);
// Builds row `row` of the chooser being created; 0.
int ConstructFileType(const char *tag, const char *extension, int buttonTemplate, int row, int evalChoicePanel);
void DestructFileType(FileTypeChoose *chooser, int button);
// The on and off texts of a kind's button; other kinds leave them as they are.
void ButtonOnOffText(int button, int kind);
// Frees the panel's chooser and discards its panel; 0.
int CloseFileTypeChoose(int panel);
// Makes the panel's chooser current: 0, or -1 when it already was.
int Registered_FileTypeHandle(int panel);
FileTypeChoose *FileTypeChooser_Current(void);
int getActualFileType(void);        // -1 without a current chooser

// The time spans of the kinds' indexes, one band per row. side 0 source,
// 1 target; any other side -1, else 0.
int UpdateAllFileTypePanelPlots(int panel, int graph, IndexDat *index, int side, int colour, int offset);
int UpdateOneFileTypePanelPlots(int panel, int graph, int kind, IndexDat *index, int side, int colour, int offset);
int Display_Time(int panel, int graph, IndexDat *index, int kind, int row, int side, int colour, int offset);

// The transfer lies above this module: it registers the refresh of its
// file-type buttons that follows every redraw of a panel's source side.
typedef int (*FileTypeButtonsRefresh)(int panel, int on);
void FileTypeChooser_SetButtonsRefresh(FileTypeButtonsRefresh refresh);

// ---- The evaluation and online modes.
// The set panel shown (0: none) and the current chooser's evaluation
// availability flags (null while no chooser is current).
extern int VisibleEvalSetHandle;
extern int *ChooseEvalSet_actual_button_visible;
// The flags as the shell's menu state reads them.
int *FileTypeChooser_AvailabilityFlags(void);
int getActualFileTypeHandle(void);   // panel of the current chooser, 0 without one
int get_ChooseEvalSetHandle(void);   // its evaluation-choice panel, -1 without one
int getActualSettingsHandle(int kind);  // 0 without a current chooser
// The two cursors of graph 17 on the current chooser's panel, smaller first; 0.
int Get_FileTypePanel_Cursor_Pos(double *begin, double *end);
