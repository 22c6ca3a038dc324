// The export item list records every graph shown while its editor is open.
// The list lies above the graph front ends, so the program hands its
// recorder in at start-up; until then the shell's stand-in answers.
#pragma once

struct graph_datastruct;
struct gr_prep_data;
struct InfoBuffer;

typedef int (*ExportRecorder)(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *buffer, int evaluationSet,
                              int prepKind, const char *name, const char *text2, const char *text3,
                              short bufferCount, int dayMask, int feederMask);

// Null falls back to the stand-in.
void ExportRecording_Register(ExportRecorder recorder);
// A shown graph as an export item: 0, or -1 when the list refused it.
int ExportRecording_Add(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *buffer, int evaluationSet,
                        int prepKind, const char *name, const char *text2, const char *text3, short bufferCount,
                        int dayMask, int feederMask);
