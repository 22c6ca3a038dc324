// The recorded event list (file type CUT, kind 4): the event records of a
// time range sorted by kind into the evaluation's info buffer, the kind
// list of the event panel and its time span; and the one-event store of
// the event graphs.
#pragma once

struct InfoBuffer;

// Probe 1 (the file type's button dimmer): the four sensor entries only,
// the event buttons (controls 2 and 3 of buffer->eval_panel) undimmed when
// the event variables exist. Otherwise the whole list into the buffer and
// into the event panel buffer->event_panel (list 2, ring 7, times 9-11).
// 0 done, -1 nothing loaded or, outside probing, no event record.
int ereigniss_prep(InfoBuffer *buffer, int kind, double begin, double end, int probe);

// Stores one event at `row` of a graph series of n rows: its duration and
// begin time, and its displayed value by evaluation type (17, 20: the root
// of the value; 18: the value; 19: as 18 for channels 9 to 26, else as 17;
// times the scale when useScale is set). Missing arrays are made (values:
// 3 n floats). 0; -1 when a row lies outside the arrays or memory ran out.
int update_dauer_and_eventval(int channel, int row, double duration, float value, double begin, double **durations,
                              float **values, double **begins, int n, int evalType, float scale, int useScale);
