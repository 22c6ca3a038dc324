// The PC's network adapters as the device search offers them: one IPv4
// address per call with its broadcast address (address OR NOT mask).
#pragma once

// Hands out the next address; returns how many remain after it (0 after the
// last, which starts the walk anew), or -1 with the description "No network
// found". Each output may be null; texts stay valid until the next call.
int find_adapters(int restart, char **address, char **broadcast, char **description, char **hardwareAddress);
// Fills the adapter list (label description, value broadcast) and copies the
// first item's value into the address control, made read-only.
int CheckAdapters(int panel, int listControl, int addressControl);
// One popup "Interface Info" per network interface.
int InterfaceInfo(void);
