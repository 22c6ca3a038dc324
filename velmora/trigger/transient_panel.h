// The transient evaluation's user side (module tranaus): the channel panel
// with its table of the four channels and three difference channels, the
// waveform and spectrum buttons of the transient evaluation panel, a
// stored record prepared again when the chosen span changed, and the
// dimming of these controls.
#pragma once

#include <cstdint>

struct InfoBuffer;

enum { kTnTableRows = 7, kTnNotChosen = 1000 };

// Selection tables: per table row the InfoBuffer entry of its selected
// variable, 1000 when not selected or absent.
extern uint16_t trans_selected_entry[kTnTableRows];
extern uint16_t trans_online_entry[kTnTableRows];

// Control 5 of the evaluation panel (also called by the file-type layer
// and the transient menu). eventData1 -1 asks for a refresh. -1 after a
// refresh or when an open panel was only brought up, else 0.
int load_transpanel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The channel table: selection events to the selection-table routine
// (state 9), then the table evaluated (not on mouse moves).
int trans_kanal1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Transienten_KanalTabelle_Auswerten(int panel, int table);
// Controls 12 and 11: waveforms and spectra of the selected rows, gathered
// in one graph panel.
int transxt(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int transfft(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// 0, or -1 when a needed re-preparation failed.
int Trans_actual(InfoBuffer *info);
int trans_undimm(InfoBuffer *info, int panel, int row, const uint16_t *recorded, const uint16_t *online);
int trans_dimm(int panel);
int transient_online_dimm(int panel);
// Control 5 off and, when control > 0, that control on. 0.
int set_controls_trans_off(int panel, int control);
// Panel callback: on got-focus the evaluation icons go and the record's
// panel comes to the front.
int show_onlineicon(int panel, int event, void *callbackData, int eventData1, int eventData2);
// The channel panel's close button (left click) and panel callback (discard).
int Transiente_Schlieszen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TransientsChannelSelectPanel(int panel, int event, void *callbackData, int eventData1, int eventData2);
// Carriage returns and line feeds become blanks, in place.
void tool_remove_line_characters(char *text);

// The preparation Trans_actual runs (null: transient_prep); tests put a
// stand-in of their own.
typedef int (*TransientPrepareFn)(InfoBuffer *info, int kind, double begin, double end, int headerOnly,
                                  int settingsPanel);
void TransientPanel_SetPrepare(TransientPrepareFn prepare);

// The channel panel's handle, -1 while closed.
int TransientPanel_Handle(void);
// Registers the named callbacks and the evaluation rows of sets 10 and 15.
void TransientPanel_Register(void);
