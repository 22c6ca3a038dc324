// The EN 50160 compliance kernels: per-phase counts and shares of one report
// record against the limits of the current measurement definition. Stateless;
// outputs are caller-owned arrays of three phases (four for the events).
// Shares are percentages with two decimals. A kernel returns 0, -1 where
// noted, or -2 when a limit could not be read (that criterion keeps its
// entry values and the key is logged once per record).
#pragma once

#include "en50160_record.h"

// Slow voltage variation against VFall/Overvoltage (7 characters of "UrmsTsh ").
int langsame_kern(en50160_datastruct *record, int counted[3], float share[3], const float scale[3]);
// The same against VFall100/Overvoltage100 (falling back to the 95 % keys).
int langsame_kern100(en50160_datastruct *record, int counted[3], float share[3], const float scale[3]);
// Harmonic orders 2 to 25 against "harmlim" and THD against "THDlimit".
int oberharm_kern(en50160_datastruct *record, int counted[3], float harmonicShare[3][25], float thdShare[3]);
// Rapid voltage changes: counted updates over the number of updates.
int schnelle_kern(en50160_datastruct *record, int updates[3], float share[3]);
// Unbalance against "Vsymlim".
int symmetr_kern(en50160_datastruct *record, int *counted, float *share);
// Frequency: updates inside the 95 % (99.5 %) band and the 100 % band.
int freq99_5_kern(en50160_datastruct *record, int *updates, float *share);
int freq100_kern(en50160_datastruct *record, int *updates, float *share);
// Scale factors of the channels of "Header" + suffix; -1 without that group.
int ereign_header_param(en50160_datastruct *record, const char *suffix, float scale[3]);
// Event statistics by kind (U/V, E/F, K/M, L/N) and phase index; -1 without
// an event group. Clears the two flag bits of every channel code it reads.
int ereign_kern(en50160_datastruct *record, double durationU[4], double durationE[4], double durationK[4],
                double durationL[4], float largestU[4], float smallestE[4], int countU[4], int countE[4],
                int countK[4], int countL[4]);

// Seconds per tick of first-generation time stamps.
constexpr double kEn50160TickSeconds = 1.0 / 18.20648193;
