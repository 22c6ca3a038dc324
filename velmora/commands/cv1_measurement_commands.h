// Translators of the first-generation measurement commands: start, stop,
// remove, store a definition, list, read a definition back, clear the
// databases; and the commands second-generation recorders do not support.
// Each has the handler contract of the dispatcher (legacy_dispatch.h).
#pragma once

enum {
  kCv1DefinitionBufferSize = 1000000,  // a definition's data text, either way
  kCv1MeasurementListMax = 1000,       // stored measurements read from a list reply
};

int cv1_stop_measurement(char *text, int *count);
int cv1_remove_measurement(char *text, int *count);
int cv1_start_measurement(char *text, int *count);
int cv1_get_measurement(char *text, int *count);
int cv1_get_measurement_list(char *text, int *count);
int cv1_reset_database(char *text, int *count);
int cv1_set_measurement(char *text, int *count);
int cv1_set_md_string(char *text, int *count);
int cv1_get_md_string(char *text, int *count);
int cv1_reset_alarm(char *text, int *count);
int cv1_rename_tcp(char *text, int *count);
int cv1_rename_beui(char *text, int *count);

// A command set for one measurement (name and version below "measurement")
// on the skeleton; null when it cannot be built. *command receives the
// command element for further children.
struct kxp_form_node *cv1_measurement_set(const char *word, const char *type, const char *description,
                                          const char *name, const char *version, struct kxp_form_node **command);
// Lower case, and cut at the first "." where the command names a file.
void cv1_measurement_name(char *name, int cutAtFirstDot);

