// The communication trace ("/tracecomm"): records are collected in the
// temporary file "trc_log" and moved into "./trace_comm.xml" at each flush;
// that file is one "trace" element whose closing tag is rewritten each time.
// The first flush of a run recreates it.
#pragma once

#include <string>

// The switch, read at the first call of the run.
int Trace_Enabled(void);
// Opens the buffer file when tracing and none is open (sets the start and
// mark times); true when a buffer file is open.
bool Trace_Begin(void);
bool Trace_IsOpen(void);
void Trace_Write(const std::string &text);
void Trace_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
double Trace_SinceStart(void);
double Trace_SinceMark(void);
void Trace_Mark(void);
// Moves the collected records into the trace file; they stay collected when
// it cannot be opened.
void Trace_Flush(void);

enum { kTraceSend, kTraceSendOptimized, kTraceReceive, kTraceReceiveOptimized };
// The Send and Receive records with their count and times.
void Trace_Record(int kind, int count);

void Trace_ResetForTests(void);
