// The harmonics list of the evaluation-set panel: the value of its selected
// item decoded into a harmonic order and its kind.
#pragma once

// v >= 100: interharmonic v - 100 (flag 1, result v - 100); v < 2: none
// (harmonic -1, flag -1, result v); else harmonic v (flag 0, result v - 2).
// The result is the column of the order in a per-record row of values.
int HarmonicList_Decode(int value, int *harmonic, int *flag);
// Decodes the selected item of the current evaluation-set panel's list.
int GetNoOfHarmonicFromListBox(int *harmonic, int *flag);
// Until the evaluation-set panels exist the selected value is kept here.
void HarmonicList_SetSelectedValue(int value);
