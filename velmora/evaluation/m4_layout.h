// Where the feeder measurement's 341 variables lie in the preparation's
// table of value pointers (the loader's order and the online snapshot's).
// Feeder 0 is the transformer feed, 1 to 11 the outgoing feeders; phases
// count from 1. Voltages and currents are squares, powers plain values.
#pragma once

enum {
  kM4SampleTime = 0,    // double
  kM4MeanInterval = 1,  // int32: averaging interval in units of 16 sample times
  kM4NominalVoltage = 2,
  kM4Time = 3,    // uint32 seconds
  kM4TimeLo = 4,  // uint32 fraction, 2^-32 s
  kM4U = 5,
  kM4Umax = 8,
  kM4Umin = 11,
  kM4I = 14,
  kM4Imax = 51,
  kM4Imin = 88,
  kM4P = 125,
  kM4Pmax = 161,
  kM4Pmin = 197,
  kM4Q = 233,
  kM4Qmax = 269,
  kM4Qmin = 305,
  kM4Variables = 341,
  kM4Feeders = 12,
  kM4CurrentInputs = 37,  // four at the transformer feed, three per outgoing feeder
  kM4PowerInputs = 36,
};

// Offset of feeder f, phase p within a current run (the transformer's
// fourth input is offset 3).
inline int m4_current_offset(int feeder, int phase) { return feeder == 0 ? phase - 1 : 3 + 3 * (feeder - 1) + phase; }
// Offset of feeder f, phase p within a power run.
inline int m4_power_offset(int feeder, int phase) { return 3 * feeder + phase - 1; }
