/*
 * Passes a shown graph on to the recorder registered last and returns that recorder's answer
 * unchanged.
 */
#include "export_recording.h"

#include "shell/shell_standins.h"

namespace {
ExportRecorder g_recorder = nullptr;
}  // namespace

void ExportRecording_Register(ExportRecorder recorder) { g_recorder = recorder; }

int ExportRecording_Add(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *buffer, int evaluationSet,
                        int prepKind, const char *name, const char *text2, const char *text3, short bufferCount,
                        int dayMask, int feederMask) {
  // Looked up anew on each call, so a registration, or its removal with null, takes effect from
  // the next graph on.
  ExportRecorder recorder = g_recorder ? g_recorder : Standins_add_to_protocol_ini;
  return recorder(diagram, record, buffer, evaluationSet, prepKind, name, text2, text3, bufferCount, dayMask,
                  feederMask);
}
