// A graph panel's window state and output: maximised over the child area
// and restored, copied to the clipboard with its comments, printed, and
// the full-size view without the caption fields.
#pragma once

// Mode 2 maximises (the maximise button hides, the restore button shows),
// any other restores the geometry kept in the panel collection; 0.
int SetWindowToMaxOrNorm(int panel, int maximiseControl, int restoreControl, int mode);
int maxim_norm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int clipboard(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int printg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int full_size(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
