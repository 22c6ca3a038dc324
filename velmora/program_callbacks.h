// Everything the program registers before its start-up: services,
// callbacks by name, the legacy commands' translators.
#pragma once

void Velmora_RegisterProgram(void);
