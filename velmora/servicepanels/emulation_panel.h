// The developers' command emulation panel (debug mode only): sample legacy
// command lines from a menu, sent through the command mailbox as the
// first-generation recorder would receive them, and the test modes of the
// link (simulated replies, no ping).
#pragma once

extern const char kEmulPanelFile[];  // "emul.uir"
enum {
  kEmulCommandPanel = 1,
  kEmulCommandSend = 2,
  kEmulCommandHide = 3,
  kEmulCommandLine = 4,
  kEmulPanel = 2,
  kEmulMenuBar = 1,
  kEmulItemLocalHost = 3,
  kEmulItemNoPing = 4,
  kEmulItemLast = 61,
};

extern int EmulPanelHandle;
extern int EmulationCommandPanelHandle;

namespace panels {
// Called when the main panel is shown; nothing outside debug mode.
void DisplayEmulationPanel(int parentPanel);
}  // namespace panels
void EmulMenuCallback(int menuBar, int menuItem, void *callbackData, int panel);
void EmulationFunction(int item);
int EmulationCommandButton(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

int EmulBase64Encode(const char *line);
int EmulBase64Decode(const char *line);
int EmulBase64DecodeStreamInit(const char *line);
int EmulBase64DecodeStream(const char *line);
int ProfilerReport(const char *line);
int ProfilerInit(const char *line);

// Tests: forget the loaded panels (after the panels were discarded).
void EmulationPanel_ResetForTests(void);
