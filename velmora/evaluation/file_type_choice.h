// The evaluation-choice panel beside a file-type panel of the evaluation and
// online modes (panel 2 of "FileTyp_.uir"): one toggle button per
// evaluation, the online check box (control 15) that switches four of them
// to their online counterparts, which evaluations a file type offers, the
// current evaluation number and the availability pass that lets a set panel
// dim what the data do not hold.
#pragma once

struct InfoBuffer;

enum {
  kChoiceOnlineBox = 15,
  kEvaluations = 18,  // evaluation numbers 1 .. 17
};

// A file type's evaluations by its kind and the definition's "DeviceType";
// kinds without evaluations leave the outputs as they are. 0.
int IniEvalSet(int kind, short *count, short *evaluations, short *chosen);
// The evaluation a choice button stands for with the online box off / on
// (0 for none), and the button of an evaluation (its record's button).
int ChoiceButton_Evaluation(int control, int online);
int ChoiceButton_OfEvaluation(int evaluation);

// Callback of the choice buttons (commit only); 0.
int ChooseEvaluationSet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int get_evaluation_set_actual(void);
// Only the given one of the time-series buttons is on; 0.
int Update_ausw_buttons(int panel, int control);
// Only the given row button of the current chooser is on; 0.
int Update_filetype_buttons(int control);
// Shows (1) or hides (0) one time-series button (-1: all), then lays out
// the shown ones in a column; 0.
int SetCtrlsVisible(int show, int control);
// The choice buttons lose their set records; 0.
int Dimm_and_Ini_ChooseEvalBottons(void);
// The availability pass of one evaluation; 0.
int icon_dimm_actual(int evaluation);
// Frees a set panel's two records and hides it; 0.
int close_panel(int panel, InfoBuffer *record);
// Hides the set panel shown; 0.
int icon_unvisible(void);

// The current evaluation number back to 0 and the cached flicker layout
// forgotten (tests).
void FileTypeChoice_ResetForTests(void);
