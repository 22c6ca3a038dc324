// The oscilloscope evaluation's controls (module trigaus): bringing a
// recorded trigger record up to date for the span of the evaluation panel,
// dimming and undimming the display buttons by the kind of choice, the
// choice buttons' on/off states, and the trigger menu.
#pragma once

struct InfoBuffer;

enum { kTrgChoiceChannels = 31, kTrgChoicePhase = 32 };

// Prepares the recorded record again when the span, the file type, the
// released mark or the online window's choice asks for it. 0, or -1 when
// the preparation failed.
int Trig_actual(InfoBuffer *info);
// Dims the display buttons 20, 2, 18, 17, 16, 19.
int trig_dimm(int panel);
// Mode 31 (channels) undims 20, 18, 19; mode 32 (a phase) 17, 16, 19.
int trig_undimm(InfoBuffer *info, int panel, int mode, int row, const unsigned short *recorded,
                const unsigned short *online);
// Mode 31 undims 20, 18, 19; mode 32 undims 17, 16.
int online_undimm(InfoBuffer *info, int panel, int mode, const unsigned short *recorded, const unsigned short *online);
// The first of the choice buttons 11, 10, 9, 8, 3, 4, 6, 7, 14, 13, 12 that
// is on; -1 when none.
int get_controls_trig_on(int panel);
// Switches the choice buttons 5, 22, 14, 13, 12 and the channel toggles
// off, then `control` on when it is positive. 0.
int set_controls_trig_off(int panel, int control);
// Trigger menu (commit; event data 2 the item): 329 and 334 open the
// harmonic table for the phasor of an order; 327 and 328 go to the
// waveform and spectrum displays registered for the evaluation.
int load_oszipanel_menu(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
