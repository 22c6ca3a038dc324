/*
 * Lets a developer pick a sample command line from a menu, edit it and have it carried out. The
 * menu callback flips the two link test flags itself and hands other active items to
 * EmulationFunction, which shows local information or places a sample line in the command panel.
 * Nothing is sent at that point: the Send button wraps the line into a mailbox write, then either
 * runs it in the program through run_local or sends it to the recorder and shows the reply. Both
 * panel handles start at -1 and are loaded on first use.
 */
#include "emulation_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/cv1_security_commands.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "emulation_lines.h"
#include "link/base64_codec.h"
#include "link/legacy_dispatch.h"
#include "link/netbios_client.h"
#include "link/network_adapters.h"
#include "shell/profiler.h"
#include "shell/vlm695.h"

const char kEmulPanelFile[] = "emul.uir";
int EmulPanelHandle = -1;
int EmulationCommandPanelHandle = -1;

namespace {

enum { kCaptionHeight = 22, kDynamicMemoryItem = 14, kInterfaceInfoItem = 54, kBase64FileLimit = 33554432 };

// Items that head a group of the menu.
const int kInertItems[] = {5, 8, 16, 27, 38, 41, 43, 48, 51, 53, 57, 60};

bool inert(int item) {
  for (int i : kInertItems)
    if (i == item) return true;
  return false;
}

void set_marks(void) {
  int bar = GetPanelMenuBar(EmulPanelHandle);
  SetMenuBarAttribute(bar, kEmulItemLocalHost, ATTR_CHECKED, UseLocalHost ? 1 : 0);
  SetMenuBarAttribute(bar, kEmulItemNoPing, ATTR_CHECKED, DisablePing ? 1 : 0);
}

void show_freed(const char *title, char *text) {
  if (!text) return;
  MessagePopup(title, text);
  std::free(text);
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_file(const char *name) {
  std::string content;
  FILE *f = std::fopen(name, "rb");
  if (!f) return content;
  char chunk[4096];
  // The size is tested before each read, so the last chunk can overshoot the limit by less than
  // one chunk; the resize after the loop trims that.
  size_t n;
  while (content.size() < kBase64FileLimit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  std::fclose(f);
  if (content.size() > kBase64FileLimit) content.resize(kBase64FileLimit);
  return content;
}

// The line still starts with its command word; the Base64 and profiler report handlers strip it
// with Emulation_Argument.
void run_local(EmulationLocal command, char *buffer, char *line) {
  switch (command) {
    case kEmulBase64DecodeStreamInit: EmulBase64DecodeStreamInit(line); break;
    case kEmulBase64DecodeStream: EmulBase64DecodeStream(line); break;
    case kEmulBase64Decode: EmulBase64Decode(line); break;
    case kEmulBase64Encode: EmulBase64Encode(line); break;
    case kEmulProfilerReport: ProfilerReport(line); break;
    case kEmulProfilerInit: ProfilerInit(line); break;
    case kEmulRemove: {
      int count = static_cast<int>(std::strlen(line));
      if (cv1_remove(line, &count) == 0) MessagePopup("Command emulation", reply);
      break;
    }
    default: (void)buffer; break;
  }
}

}  // namespace

void DisplayEmulationPanel(int parentPanel) {
  if (!IsDebugingModeCorvan2Enabled()) return;
  // Loading and placing happen once; later calls only refresh the marks and raise the panel. A
  // failed load leaves the handle negative, so the next call tries again. The local host setting
  // is applied here only, so a later choice in the menu survives showing the panel again.
  if (EmulPanelHandle < 0) {
    if (IsLocalHostCorvan2Enabled()) UseLocalHost = 1;
    EmulPanelHandle = LoadPanel(parentPanel, kEmulPanelFile, kEmulPanel);
    if (EmulPanelHandle < 0) return;
    LoadMenuBar(EmulPanelHandle, kEmulPanelFile, kEmulMenuBar);
    // Near the top of the screen, below the main window's caption and menu.
    int screenHeight = 0, screenWidth = 0, width = 0, menu = 0;
    GetScreenSize(&screenHeight, &screenWidth);
    GetPanelAttribute(EmulPanelHandle, ATTR_WIDTH, &width);
    if (parentPanel > 0) GetPanelAttribute(parentPanel, ATTR_MENU_HEIGHT, &menu);
    // Centred: a 600 wide panel on a 1920 wide screen starts at 660. One wider than the screen
    // starts at 0 instead of a negative position.
    SetPanelAttribute(EmulPanelHandle, ATTR_LEFT, screenWidth > width ? (screenWidth - width) / 2 : 0);
    SetPanelAttribute(EmulPanelHandle, ATTR_TOP, kCaptionHeight + menu);
  }
  set_marks();
  SetPanelAttribute(EmulPanelHandle, ATTR_ZPLANE_TO_FRONT, 1);
  DisplayPanel(EmulPanelHandle);
}

void EmulMenuCallback(int menuBar, int menuItem, void *, int) {
  // A failed load doesn't stop the two test flags from working; EmulationFunction checks the
  // handle before it uses the command panel.
  if (EmulationCommandPanelHandle < 0) EmulationCommandPanelHandle = LoadPanel(0, kEmulPanelFile, kEmulCommandPanel);
  if (menuItem < kEmulItemLocalHost || menuItem > kEmulItemLast || inert(menuItem)) return;
  if (menuItem == kEmulItemLocalHost || menuItem == kEmulItemNoPing) {
    // The reference binds to the global flag itself, so the toggle takes effect at once and the
    // check mark is set from the new value.
    int &flag = menuItem == kEmulItemLocalHost ? UseLocalHost : DisablePing;
    flag = !flag;
    SetMenuBarAttribute(menuBar, menuItem, ATTR_CHECKED, flag);
    return;
  }
  EmulationFunction(menuItem);
}

void EmulationFunction(int item) {
  if (!g_Interface_tcp) {
    MessagePopup("Command Emulation", "Unsupported for NetBIOS");
    return;
  }
  // These two items show information from the program itself and return before the sample lines
  // are looked up.
  if (item == kDynamicMemoryItem) {
    int blocks = 0, bytes = 0;
    CVIDynamicMemoryInfo("Allocated memory:", &blocks, &bytes, 0);
    char text[128];
    std::snprintf(text, sizeof text, "%u allcated bytes in %u blocks", static_cast<unsigned>(bytes),
                  static_cast<unsigned>(blocks));
    MessagePopup("Dynamic Memory Info", text);
    return;
  }
  if (item == kInterfaceInfoItem) {
    InterfaceInfo();
    return;
  }
  const char *line = Emulation_SampleLine(item);
  if (!line || EmulationCommandPanelHandle < 0) return;
  SetCtrlVal(EmulationCommandPanelHandle, kEmulCommandLine, line);
  DisplayPanel(EmulationCommandPanelHandle);
}

int EmulationCommandButton(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == kEmulCommandHide) {
    HidePanel(panel);
    return 0;
  }
  if (control != kEmulCommandSend) return 0;
  char line[1024] = "";
  GetCtrlVal(panel, kEmulCommandLine, line);
  char *buffer = get_netbios_buffer();
  int length = Emulation_BuildWrite(line, buffer, kNetbiosBufferSize);
  HidePanel(panel);
  ProcessDrawEvents();
  // Must be tested before the increment, which would turn the "does not fit" result into 1.
  if (length == 0) return 0;
  length++;  // the write's count includes the line's terminating zero
  EmulationLocal local = Emulation_LocalCommand(line);
  // The event files are not emulated in the program: those words go to
  // the recorder's dispatcher like any other.
  if (local != kEmulDispatch && local != kEmulGetEventMsg && local != kEmulGetOnlineEvents) {
    // Skips the header to reach the copy of the line: "GETGAIN" is stored as "FWRITE   8 1 16
    // GETGAIN" and word points at its G. The header precedes the line, so its own " 1 16 " is
    // found first even if the line contains the same characters.
    char *word = std::strstr(buffer, " 1 16 ") + 6;
    run_local(local, buffer, word);
    return 0;
  }
  // The recorder may take seconds (a measurement of many quantities stops
  // slowly): the wait cursor says so until the reply shows.
  SetWaitCursor(1);
  ProcessDrawEvents();
  const int failed = netbios_send_receive(&length);
  SetWaitCursor(0);
  if (failed) {
    MessagePopup("Command Emulation", "Error sending command");
    return 0;
  }
  MessagePopup("Command emulation", reply);
  return 0;
}

int EmulBase64Encode(const char *line) {
  const char *rest = Emulation_Argument(line);
  char *text = nullptr;
  int length = 0;
  if (base64_encode_to_string(rest, static_cast<int>(std::strlen(rest)), &text, &length)) show_freed("Encoded", text);
  return 0;
}

// An argument in angle brackets names a file to decode: "<a.txt>" has 7 characters, and the 5 from
// position 1 are the name. A bare "<>" is too short for that and is decoded as text.
int EmulBase64Decode(const char *line) {
  std::string rest = Emulation_Argument(line);
  if (rest.size() > 2 && rest.front() == '<' && rest.back() == '>') rest = read_file(rest.substr(1, rest.size() - 2).c_str());
  char *bytes = nullptr;
  int length = 0;
  if (base64_decode_to_string(rest.c_str(), static_cast<int>(rest.size()), &bytes, &length)) show_freed("Decoded", bytes);
  else std::free(bytes);
  return 0;
}

int EmulBase64DecodeStreamInit(const char *) {
  base64_stream_decode_init();
  return 0;
}

int EmulBase64DecodeStream(const char *line) {
  const char *rest = Emulation_Argument(line);
  char *bytes = nullptr;
  int length = 0;
  if (!base64_stream_decode(rest, static_cast<int>(std::strlen(rest)), &bytes, &length)) return 0;
  // The decoder returns a counted block; the copy takes exactly that many bytes and adds the
  // terminating zero the popup needs, so the block can be freed first.
  std::string text(bytes, static_cast<size_t>(length));
  std::free(bytes);
  MessagePopup("Decoded stream", text.c_str());
  return 0;
}

int ProfilerInit(const char *) {
  profiler_init();
  return 0;
}

int ProfilerReport(const char *line) { return profiler_report(Emulation_Argument(line)); }

void EmulationPanel_ResetForTests(void) { EmulPanelHandle = EmulationCommandPanelHandle = -1; }
