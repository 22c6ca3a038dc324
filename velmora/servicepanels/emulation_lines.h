// The command emulation panel's texts: the sample line of each menu item,
// the mailbox write a line becomes, and which lines are answered locally.
#pragma once

#include <string>

// The sample line of a menu item; null for items without one.
const char *Emulation_SampleLine(int item);

// "FWRITE %3d 1 16 " + line, the number being the line's length plus one:
// the first-level file write of the line into the command mailbox. 0 when
// it does not fit into size bytes.
int Emulation_BuildWrite(const char *line, char *buffer, int size);

enum EmulationLocal {
  kEmulDispatch = 0,  // goes to the recorder's command dispatcher
  kEmulBase64DecodeStreamInit,
  kEmulBase64DecodeStream,
  kEmulBase64Decode,
  kEmulBase64Encode,
  kEmulProfilerReport,
  kEmulProfilerInit,
  kEmulRemove,
  kEmulGetEventMsg,
  kEmulGetOnlineEvents,
};
// The local command of a line, by its first word compared whole (so
// REMOVEUSER is the dispatcher's, REMOVE the local removal).
EmulationLocal Emulation_LocalCommand(const char *line);

// What follows the command word and its blanks.
const char *Emulation_Argument(const char *line);
