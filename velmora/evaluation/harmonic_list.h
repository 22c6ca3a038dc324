// The harmonics list popup of the harmonics and interharmonics set panels:
// the list of orders (panel 1 of "lstpopup.uir", its list control 2), the
// order text it writes (item 0 of the set panel's control 15), the
// relative/absolute list, and the decoding of the selected order.
#pragma once

// Order values: -4 .. -1 the distortion entries, 0 DC, 1 the fundamental,
// 2 .. 50 the harmonics, 100 .. 150 the interharmonics 0 .. 50.

// v >= 100: interharmonic v - 100 (flag 1, result v - 100); v < 2: none
// (harmonic -1, flag -1, result v); else harmonic v (flag 0, result v - 2).
// The result is the column of the order in a per-record row of values.
int HarmonicList_Decode(int value, int *harmonic, int *flag);
// Decodes the selected item of the popup's list (the kept value while the
// popup is not loaded).
int GetNoOfHarmonicFromListBox(int *harmonic, int *flag);
// The value decoded while no popup is loaded.
void HarmonicList_SetSelectedValue(int value);

// kind 0 harmonics (DC, fundamental, 2 .. 50), 1 interharmonics
// (fundamental, 0 .. 50), with the distortion entries on top and the first
// entry selected. 0.
int FillHarmonicListWithDate(int panel, int control, int kind);
// mode 1 removes the distortion entries from the popup's list, others add
// them once.
int ListBoxHarmonic_Zusatz(int mode, int unused);
// Relative (0), absolute (1) and the third choice (2); the given value selected. 0.
int FillRelAbsListWithDate(int panel, int control, int value);
// Item 0 of control 15: the order text (label, 39 blanks, value).
int SetSelectedHarmonicText(int panel, const char *text);
int GetSelectedHarmonicText(int panel, char *buffer);
// Selects the popup's entry whose label begins with the text up to its
// first run of three blanks; the selection stays when none does. 0.
int FindLabelInListBox_NRHARM_AndSetLine(int panel, const char *text);

// Callbacks: control 15 of the set panels opens the popup under (or above)
// it; the popup's list writes the chosen order; the popup hides itself on
// losing the focus.
int openbox(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ListBoxHarmonic(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int lstpanel(int panel, int event, void *callbackData, int eventData1, int eventData2);

// The callbacks and the list rows of sets 2 and 11 in the registration table.
void HarmonicList_Register(void);
