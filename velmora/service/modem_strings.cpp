/*
 * Lets the user edit the initialisation strings of the PC's modem and of the recorder's modem. The
 * PC string lives in a local file. The recorder's is read and written as a file beside the mailbox
 * folder when connection flag 6 is set, and through mailbox commands otherwise. When no recorder
 * string can be had, the field shows "NOK", and the OK handler takes that text as the sign to send
 * nothing.
 */
#include "modem_strings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/share_paths.h"
#include "recorder_restart.h"
#include "service_texts.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

std::string program_file(const char *name) {
  char path[1024] = "";
  AppFilePath(name, path);
  return path;
}

// The local folder of the file beside a local drive's mailbox folder.
bool beside_mailbox(const char *address, const char *name, std::string *path) {
  // Replaces the last component of the address: "d\rec\mail" and "modem.txt" give
  // "d\rec\modem.txt". An address without a backslash has no folder above it and is refused.
  std::string above = address;
  size_t cut = above.find_last_of('\\');
  if (cut == std::string::npos) return false;
  above = above.substr(0, cut) + "\\" + name;
  char local[1024];
  if (SharePath_Resolve(above.c_str(), local, sizeof local) != 0) return false;
  *path = local;
  return true;
}

// The first word of the given line (0-based) of a text file; false when the
// file or the line is missing.
bool first_word(const std::string &path, int lineIndex, std::string *word) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[256] = "";
  bool found = false;
  // found turns true only when the wanted line itself was read. For index 1 it is false after the
  // first line, so a file of one line counts as lacking it.
  for (int i = 0; i <= lineIndex && std::fgets(line, sizeof line, f); i++) found = i == lineIndex;
  std::fclose(f);
  if (!found) return false;
  char first[256] = "";
  // A blank line still counts as found and gives an empty word.
  if (std::sscanf(line, "%255s", first) != 1) first[0] = '\0';
  *word = first;
  return true;
}

// The text is more than a display: modemstr compares its first three characters to decide whether
// a command is sent.
void no_recorder_string(int panel) {
  SetCtrlVal(panel, kModemRecorderString, "NOK");
  SetCtrlAttribute(panel, kModemRecorderString, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kModemRecorderNote, ATTR_DIMMED, 1);
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}

}  // namespace

int ModemStrings_Open(void) {
  SetWaitCursor(1);
  int panel = LoadPanel(0, "vlm695.uir", kModemPanel);
  if (panel < 0) {
    SetWaitCursor(0);
    return panel;
  }
  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(47.015f).c_str());
  label(panel, kModemPcString, 47.016f);
  label(panel, kModemRecorderString, 47.017f);
  label(panel, kModemOk, 47.018f);
  label(panel, kModemCancel, 47.019f);
  std::string word;
  // Index 1 is the second line, where modemstr writes the string after its "CRLF" line.
  if (first_word(program_file("modem.dat"), 1, &word)) SetCtrlVal(panel, kModemPcString, word.c_str());

  int kind = 0, link = 0;
  char address[64] = "";
  get_device(0, &kind, address, &link);
  std::string path;
  if (get_verbindflag(6)) {
    if (beside_mailbox(address, "modem.txt", &path) && first_word(path, 0, &word))
      SetCtrlVal(panel, kModemRecorderString, word.c_str());
  } else if (kind >= 1 && kind <= 4 && link != 0) {
    const char *reply = vlmtalk(address, "GETMDSTRING");
    if (reply[0] == 'N') {
      ServiceMessage(47.021f, 47.020f, true);
      no_recorder_string(panel);
    } else {
      char value[256] = "";
      // Skips the three characters of the reply's status and takes the rest up to the line end,
      // blanks included. A shorter reply leaves the field empty.
      if (std::strlen(reply) > 3) std::sscanf(reply + 3, "%255[^\r\n]", value);
      SetCtrlVal(panel, kModemRecorderString, value);
    }
  } else {
    no_recorder_string(panel);
  }
  SetWaitCursor(0);
  InstallPopup(panel);
  return panel;
}

int modemstr(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  std::string pcString = ServiceControlText(panel, kModemPcString);
  if (FILE *f = std::fopen(program_file("modem.dat").c_str(), "w")) {
    std::fprintf(f, "CRLF\n%s\nAT\nAT\n", pcString.c_str());
    std::fclose(f);
  }
  // Both fields are read before the panel is discarded, as their controls vanish with it.
  std::string recorderString = ServiceControlText(panel, kModemRecorderString);
  RemovePopup(0);
  DiscardPanel(panel);
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  int result = 0;
  if (get_verbindflag(6)) {
    std::string path;
    // Binary mode, so that the "\r\n" written below reaches the file unchanged.
    FILE *f = beside_mailbox(address, "modem.txt", &path) ? std::fopen(path.c_str(), "wb") : nullptr;
    if (f) {
      std::fprintf(f, "%s\r\n", recorderString.c_str());
      std::fclose(f);
    } else {
      result = -1;
    }
  } else if (recorderString.compare(0, 3, "NOK") != 0) {
    std::string command = "SETMDSTRING " + recorderString + "\r\n";
    if (vlmtalk(address, command.c_str())[0] == 'N') ServiceMessage(47.102f, 47.101f, true);
    // The wait cursor ends before the restart is offered, so the user does not meet it during the
    // question.
    SetWaitCursor(0);
    ask_for_reboot_corvan(address);
  }
  SetWaitCursor(0);
  return result;
}

int quit_modemstr(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}
