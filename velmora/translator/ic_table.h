// The input configuration of one definition translation: how the recorder's
// eight hardware inputs form the logical channels of the measuring system
// (a constant matrix, logical channel by logical channel), each input's
// offset, scale and probe type, where the channel groups begin, the nominal
// values and the time window. The online data start uses it as well.
#pragma once

#include <cstdint>

enum {
  kIcMaxInputs = 32,
  kIcProbeInputs = 8,      // probe types and couplings always number eight
  kIcProbeTypeMax = 30,    // characters of a probe type
  kIcGroups = 5,
};

// Group indices: voltage system 1 phase-to-neutral and line-to-line, voltage
// system 2 the same, the first of the four current channels.
enum { kGroupUpn1 = 0, kGroupUll1 = 1, kGroupUpn2 = 2, kGroupUll2 = 3, kGroupCurrents = 4 };

struct ic_table {
  int32_t system;
  uint32_t mask;
  int32_t hw_count;
  int32_t channels;
  double offsets[kIcMaxInputs];
  double scales[kIcMaxInputs];
  const double *matrix;  // channels x hw_count, never owned
  int32_t groups[kIcGroups];
  double nominal_freq;
  double nominal_voltage;
  double nominal_voltage_ll;
  int32_t line_to_line;
  int32_t compute_3rd_current;
  double meas_start;
  double meas_end;
  double transient_sample_rate;
  char probe_types[kIcProbeInputs][kIcProbeTypeMax + 1];
};

// Defaults: eight inputs on, identity matrix, 50 Hz, 230 V, no window, empty
// probe types and no transient rate. Always 0.
int reset_ic_table(ic_table *table);
// Selects measuring system 0-4; -1 (table unchanged) for any other system.
int set_ic_table(ic_table *table, int system, int compute_3rd_current, int line_to_line);
// The number of inputs that feed the logical channel with a non-zero
// coefficient times scale; 0 for a channel the system does not have.
int def_get_ch_hw_cnt(const ic_table *table, int channel);
