// The list hook the harmonics and event evaluations call after a
// preparation; the lists it once built are drawn from the buffer directly.
#pragma once

struct InfoBuffer;

// Returns at once and changes nothing.
void ListeErstellen(InfoBuffer *buffer, int value);
