// The translation driver: reads the definition's global settings, fills the
// input configuration, asks the recorder for its transient board and has the
// builders append their commands to one tree in a fixed order, then renders
// the tree over the definition text. Runs on the program's one thread.
#include "def_to_xml.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "def_build.h"
#include "def_commands.h"
#include "def_scan.h"
#include "link/legacy_dispatch.h"
#include "link/link_logs.h"
#include "xml/xml_utils.h"

const char kDefTracePath[] = "./tcpip/xml/trace_def.xml";

namespace {

enum { kVersionMax = 49, kChannelTextMax = 99 };

int32_t read_int(const char *text, const char *key, int32_t fallback) {
  scan_def_int(text, key, 1, &fallback);
  return fallback;
}

double read_dbl(const char *text, const char *key, double fallback) {
  scan_def_dbl(text, key, 1, &fallback);
  return fallback;
}

// Probe type and scale of each input from "CHSensortype1" to "8" (quantity,
// probe type, scale).
void read_channels(const char *text, ic_table *table) {
  double scales[kIcProbeInputs];
  for (int n = 1; n <= kIcProbeInputs; n++) {
    scales[n - 1] = 1;
    char key[32], setting[kChannelTextMax + 1];
    std::snprintf(key, sizeof key, "CHSensortype%d", n);
    if (scan_def_qstr(text, key, 1, setting, sizeof setting) != 1) continue;
    char probe[kIcProbeTypeMax + 1];
    if (std::sscanf(setting, "%*s %30s %lf", probe, &scales[n - 1]) >= 1) std::strcpy(table->probe_types[n - 1], probe);
  }
  for (int i = 0; i < table->hw_count && i < kIcProbeInputs; i++) table->scales[i] = scales[i];
}

// The first word behind "MeasureVersion"; false for a word too long to keep.
bool read_version(const char *text, std::string *version) {
  const char *at = scan_def_param(text, "MeasureVersion");
  if (!at) return true;
  while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == '\v' || *at == '\f') at++;
  size_t length = std::strcspn(at, " \t\r\n\v\f");
  if (length == 0) return true;
  if (length > kVersionMax) return false;
  version->assign(at, length);
  return true;
}

// The third number of the status answer's "B" line: 0 no transient board,
// 1 and 2 a board limited to 500 kHz, 3 a full one. False when the answer
// does not say (no answer, no line, or the "@1" left by a failed exchange).
bool read_transient_board(int *version) {
  char command[] = "GETSTATUS ";
  int length = static_cast<int>(sizeof command) - 1;
  if (process_second_level_protocol(command, &length) != 0 || reply[0] != 'O') return false;
  const char *line = std::strstr(reply, "\nB ");
  return line && std::sscanf(line, "\nB %*d %*d %d %*d", version) == 1;
}

// Synchronisation mode: 2 free running, else by "SyncMethod2k".
int sync_mode(const char *text) {
  if (read_int(text, "syncron", 1) == 0) return 2;
  switch (read_int(text, "SyncMethod2k", 1)) {
    case 0: return 3;
    case 2: return 5;
    default: return 4;
  }
}

void daemon_configuration(DefBuild &b, kxp_form_node *root, const char *description, bool start) {
  kxp_form_node *command = b.command(root, "write_daemon_configuration", description);
  kxp_form_node *flags = b.child(command, "flags", "");
  b.child(flags, "run", start ? "yes" : "no");
  if (!start) b.child(flags, "reset", "yes");
}

int fail(char *text) {
  text[0] = '\0';
  coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);  // no entity-table file stays open
  return 0;
}

}  // namespace

int cv1_def_to_xml(char *text, int capacity) {
  if (!text || capacity <= 0) return 0;
  ic_table table;
  reset_ic_table(&table);
  coll_log(nullptr, 0, 0, nullptr, 0, nullptr, nullptr);

  if (set_ic_table(&table, read_int(text, "Messystem", -1), read_int(text, "Compute3rdCurrent", 1),
                   read_int(text, "FLICKER_HARM_VERKETTET", 0)) < 0)
    return fail(text);
  read_channels(text, &table);
  std::string version = "1";
  if (!read_version(text, &version)) return fail(text);

  const int32_t timeWindow = read_int(text, "Zeit_On_Off", 0);
  int32_t start = 0, end = 0;
  if (timeWindow) {
    scan_def_qtime(text, "MeasStart", &start);
    scan_def_qtime(text, "MeasEnd", &end);
  }
  double begin = static_cast<uint32_t>(start), finish = static_cast<uint32_t>(end);
  if (timeWindow) {
    begin -= 0.001;
    finish += 0.001;
  }
  table.meas_start = begin < 0 ? 0 : begin;
  table.meas_end = finish > table.meas_start ? finish : 0;

  int boardVersion = 0;
  if (!read_transient_board(&boardVersion)) return fail(text);

  kxp_form_node *root = kxp_form_init("", "");
  if (!root) return fail(text);
  DefBuild b;
  b.ok(kxp_util_add_description(root, "CorvanP1: Translated *.def settings") != 0);
  b.child(root, "MeasureVersion", version);
  daemon_configuration(b, root, "Disable storage, reset daemon", false);

  const uint32_t coupling = static_cast<uint32_t>(read_int(text, "DCcoupling", 0));
  table.transient_sample_rate = read_dbl(text, "Abtastfreq", table.transient_sample_rate);
  if (boardVersion < 1) table.transient_sample_rate = 0;
  if (boardVersion < 3 && table.transient_sample_rate > 501000) table.transient_sample_rate = 500000;
  if (!b.failed()) b.step(cv1_def_add_hw_config(root, &table, coupling));

  const double nominal = read_dbl(text, "nominalVoltage", 230);
  table.nominal_voltage = table.line_to_line ? nominal / std::sqrt(3.0) : nominal;
  table.nominal_voltage_ll = table.line_to_line ? nominal : nominal * std::sqrt(3.0);
  table.nominal_freq = read_dbl(text, "nominalFreq", 50);
  const int flagMask = read_int(text, "ApplyFlagging", 0) ? (0xE0000 | 0x706000) : 0;
  if (!b.failed()) b.step(cv1_def_add_configure(root, table.nominal_freq, sync_mode(text), flagMask));

  const int fullCycle = read_int(text, "FullCycle", 1);
  const int harmonics = read_int(text, "RecHarmCont", 0);
  const int rms = read_int(text, "RecRmsCont", 0);
  const DefBuilderTable &builders = g_def_builders;
  for (DefCapabilityBuilder capabilities : {builders.cap_EN, builders.cap_TSH, builders.cap_TL, builders.cap_TD})
    if (!b.failed()) b.step(capabilities(root, &table, text, fullCycle));
  if (harmonics && !b.failed()) b.step(builders.trg_TVS(root, &table, text, harmonics));
  if (rms && !b.failed()) b.step(builders.trg_MW(root, &table, text, fullCycle, rms));
  if (!b.failed()) b.step(builders.trigger(root, &table, text, boardVersion, fullCycle, harmonics, rms));

  double dip = 90, swell = 110, interruption = 1, shortLimit = 180, hysteresis = 2;
  dip = read_dbl(text, "VFall", dip);
  swell = read_dbl(text, "Overvoltage", swell);
  interruption = read_dbl(text, "VInterruption", interruption);
  shortLimit = read_dbl(text, "ShortVintrlim", shortLimit);
  const int slidingReference = read_int(text, "SlidingRef", 0);
  dip = read_dbl(text, "DipThreshold", dip);
  swell = read_dbl(text, "SwellThreshold", swell);
  hysteresis = read_dbl(text, "Hysteresis", hysteresis);
  if (!b.failed())
    b.step(cv1_def_add_trg_DSI(root, &table, dip, swell, interruption, hysteresis, shortLimit, slidingReference,
                               fullCycle));
  daemon_configuration(b, root, "Enable storage", true);

  if (b.failed()) {
    kxp_form_free_all(root);
    return fail(text);
  }
  xml_log(kDefTracePath, "", root);
  int rendered = kxp_form_output_all(root, text, capacity, 0);
  coll_log("", 0, 0, nullptr, 0, nullptr, nullptr);
  kxp_form_free_all(root);
  if (rendered == 0) text[0] = '\0';  // a cut rendering is never mistaken for a list
  return rendered;
}
