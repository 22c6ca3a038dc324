// The CBEMA/ANSI view: the events of the evaluation span as points of
// duration against magnitude in percent of the nominal voltage, with the
// tolerance curves the graph display draws for CBEMA data.
#pragma once

// The callback of the event set's CBEMA button: on commit it prepares the
// span's events, draws the twelve kinds on one graph panel titled by the
// definition's curve kind (14.001 CBEMA, 14.002 ANSI, also when
// "active_cbema" is missing), locks the panel's add-plots button off and
// shows it. 0.
int cbema(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Registers "cbema" for the panel files ("EvalSet_.uir" panel 4, control 2)
// and as the recorded event set's "cbema" row of the registration table.
void CbemaView_Register(void);
