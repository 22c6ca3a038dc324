// The recorder measurement the legacy code works on, as if the recorder had
// one definition file: chosen by GETDEFNAME, its definition fetched into a
// local stand-in file, its key values read for the record download.
#pragma once

#include <cstdint>
#include <cstdio>

struct ActiveMeasurement {
  std::int32_t known;    // 1 once GETDEFNAME chose a measurement
  std::int32_t active;   // 1 for the recorder's running measurement
  std::int32_t version;
  char name[129];        // lower case
  char shortName[13];    // the first 8 characters of the name
  char emulatedFile[13]; // short name + ".deg": the local copy of the definition
  char defFile[13];      // short name + ".def": the name the legacy code knows
  float freeInterval;
  float signallingInterval;
  float meanInterval;
  float harmonicsInterval;
  std::uint32_t measureVersion;
  std::uint32_t pointsToDisc;
  float rippleMeanFrequency;
  std::uint32_t measuringSystem;
  float shortInterruptionLimit;
  std::uint32_t transientCount;
  float samplingFrequency;
};

extern ActiveMeasurement ActiveDefName;

int cv1_get_def_name(char *text, int *count);
int cv1_change_measurement(char *text, int *count);
int cv1_init_new(char *text, int *count);
int cv1_init_partial(char *text, int *count);
int cv1_al_clean(char *text, int *count);

// Fetches the active measurement's definition into its ".deg" file; 1 with
// "OK <def name>\r\n<length>" in reply, else 0.
int cv1_get_measurement_file(void);
// Fills the value fields from a definition text; a missing key keeps its value.
void retrieve_measurement_values(const char *text, int length);

// The emulated definition files of the file kinds: the ".def" read (fetched
// once when its local copy is missing; deleted at the close) and the ".ndf"
// written by the legacy code.
int cv1_open_emulated_def_file(FILE **file, const char *mode);
int cv1_close_emulated_def_file(FILE **file);
int cv1_open_ndf_file(const char *path, FILE **file, const char *mode);
void cv1_close_ndf_file(FILE **file);

// Deletes one collection's temporary reconstructed index files of a short
// name (the record download's); until it is installed nothing is deleted.
typedef void (*Cv1IndexFileDeleter)(const char *collection, const char *shortName);
void Cv1AlClean_SetDeleter(Cv1IndexFileDeleter deleter);
