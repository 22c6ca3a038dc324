// The oscilloscope evaluation's controls (module trigaus): bringing a
// recorded trigger record up to date for the span of the evaluation panel,
// dimming and undimming the display buttons by the kind of choice, the
// choice buttons' on/off states, and the trigger menu.
#pragma once

#include <cstdint>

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

// ---- The channel, phase and digital-input choices (module state).

enum { kTrgChannelRows = 14, kTrgPhaseSlots = 3, kTrgDigitalInputs = 36, kTrgNotChosen = 1000 };
enum { kTrgZeroSequence = 27, kTrgPositiveSequence = 28, kTrgNegativeSequence = 29 };

// Element i: the entry of channel row i + 1 (recorded, online), 1000 not chosen.
extern uint16_t kanal_sel_trg[kTrgChannelRows], kanal_sel_rto[kTrgChannelRows];
// Element 0 the phase's voltage entry, 1 its current entry; 0 not found.
extern uint16_t phase_sel_trg[kTrgPhaseSlots], phase_sel_rto[kTrgPhaseSlots];
// The UL1, UL2, UL3 entries of the symmetrical components.
extern uint16_t sym_sel_trg[kTrgPhaseSlots], sym_sel_rto[kTrgPhaseSlots];
// Element i: the entry of digital input i + 1, 1000 not chosen.
extern uint16_t dig_sel_trg[kTrgDigitalInputs], dig_sel_rto[kTrgDigitalInputs];
// The kind of the last choice: 31 channels, 32 a phase, 27 .. 29 a sequence.
extern int16_t trig_choice_mode;
// The open channel and digital-input choice panels, -1 when none.
extern int oszi_panel, dig_panel;

// n elements of both arrays to 1000 (not chosen), resp. to 0.
void reset_buf(uint16_t *recorded, uint16_t *online, int n);
void reset_phasebuf(uint16_t *recorded, uint16_t *online, int n);

// ---- The channel choice panel ("OSZI", panel 11 of the set's file).
// Choice button (commit): opens the panel, or with event data 1 = -1 only
// reads an open panel's choice again (-1 then, and when only brought to
// the front).
int load_oszipanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Table of the panel (events 3, 4, 14000, 14002): takes the channel choice;
// the table routine's result (-1 swallows a double click).
int kanal1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Phase buttons 14, 13, 12 (commit): the phase's voltage and current entries.
int phase1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int phase2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int phase3(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Close control: a left click discards the panel.
int Oszi_Schlieszen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Panel callback: the discard event (16) removes the panel and forgets it.
int OsziChannelSelectPanel(int panel, int event, void *callbackData, int eventData1, int eventData2);

// ---- The displays (commit; callback data the InfoBuffer). -1 when a
// recorded record cannot be prepared or online data were released.
int trigxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int trigfft(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int trigpwatt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int trigqwatt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Sets control 21 (the order shown) to 1, the fundamental, then draws.
int trigphasor(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Phasors of the order in control 21 of the evaluation panel.
int trigphasor_inside(InfoBuffer *info);
// Sequence bars of `shown` with the UL1 .. UL3 entries found in `searched`;
// mode 27 zero, 28 positive, 29 negative sequence.
int SymetrBar_Anzeigen(InfoBuffer *searched, InfoBuffer *shown, int mode);

// ---- The digital-input choice panel ("DIG", panel 3 of "EvalSet_.uir").
int load_digipanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int digital_ausw(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Digital waveform button (control 2): the chosen inputs in one graph panel.
int dig_xt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Dig_Schlieszen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DigChannelSelectPanel(int panel, int event, void *callbackData, int eventData1, int eventData2);
// The name of online input `input` + 1 as the online display showed it
// when the panel last opened for online data; "" outside 0 .. 35.
const char *TrigAus_OnlineInputName(int input);

// ---- Wiring.
// The recorded record's preparation (tests replace it; null restores it).
typedef int (*TrigAusPrepareFn)(InfoBuffer *record, int kind, double begin, double end, int mode);
void TrigAus_SetPreparation(TrigAusPrepareFn prepare);
// The named callbacks of the choice panels and the rows of evaluations 7
// and 14 (and the close roles of evaluation 0) in the registration table.
void TrigAus_Register(void);
// Forgets the choices and the panels' handles.
void TrigAus_ResetForTests(void);
