// The commands a definition translation builds itself, each appended to the
// command set's root. Every builder answers 0 when the whole command was
// added, non-zero after the first addition that failed (it then adds
// nothing more; the partly built command stays for the caller to free).
#pragma once

#include <cstdint>

#include "ic_table.h"
#include "xml/xml_formatter.h"

// "set_hardware_configuration": system, mask, channels, probe types, the
// couplings (bit i set: input i DC), offsets, scales, the input matrix and
// the transient sampling rate. Switches off in the table the probes the
// system leaves without a coefficient, and zeroes the scale of every input
// whose probe type contains "OFF", so that later builders see those
// channels unmeasured.
int cv1_def_add_hw_config(kxp_form_node *root, ic_table *table, uint32_t coupling);

// "request_configure": frequency class, synchronisation mode and flag mask.
int cv1_def_add_configure(kxp_form_node *root, double nominal_freq, int mode, int flag_mask);

// "request_trigger" "DSI triggers on voltages": dip, swell and interruption
// triggers per measured phase, their level triggers, one unbalance trigger
// per voltage system and the current probes' level triggers. Thresholds and
// hysteresis in percent, the short-interruption limit in seconds.
int cv1_def_add_trg_DSI(kxp_form_node *root, const ic_table *table, double dip, double swell, double interruption,
                        double hysteresis, double short_limit, int sliding_reference, int full_cycle);
