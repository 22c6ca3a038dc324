// The recorder's serial baud rate: read with GETBAUD, set with SETBAUD (or
// in "rs232.txt" on a local drive), then the restart that makes it count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "connect_common.h"
#include "connect_partners.h"
#include "connection_dialogs.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "recorder_replies.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// The folder above the mailbox: the address without its last "\komm".
std::string recorder_folder(const std::string &device) {
  // For \\rec1\komm the result is \\rec1; an address without a backslash gives an empty folder.
  size_t slash = device.rfind('\\');
  return slash == std::string::npos ? std::string() : device.substr(0, slash);
}

void offer_restart(const std::string &device) {
  // The pointer is null until the program registers its partners, so it is tested before the call.
  if (ConnectPartners_Get().ask_for_reboot_corvan) ConnectPartners_Get().ask_for_reboot_corvan(device.c_str());
}

}  // namespace

int Transfer_BaudRate(void) {
  std::string device = Connect_ActiveDevice();
  std::string reply = vlmtalk(device.c_str(), "GETBAUD");
  // A reply beginning with N ends the attempt before a panel is loaded. Indexing an empty
  // std::string at 0 gives the terminator, so an empty reply does not count as a refusal.
  if (reply[0] == 'N') {
    RemovePopup(1);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    Connect_Message(47.023f, 47.022f, true);
    return -1;
  }
  int panel = LoadPanel(0, kConnectPanelFile, kBaudPanel);
  // A negative load result is passed on unchanged as the error code.
  if (panel < 0) return panel;
  static const ConnectLabel labels[] = {{kBaudRate, 47.025f}, {kBaudOk, 47.026f}, {kBaudCancel, 47.027f}};
  Connect_SetTexts(panel, 47.024f, labels, 3);
  SetCtrlVal(panel, kBaudRate, ConnectReply_BaudRate(reply.c_str()));
  InstallPopup(panel);
  return panel;
}

int sendbaudrate(int panel, int, int event, void *, int, int) {
  // Controls report other events too; acting on the commit alone keeps the rate from being sent
  // while the focus merely moves.
  if (event != EVENT_COMMIT) return 0;
  int rate = 0;
  // Must be read before DiscardPanel, which destroys the control.
  GetCtrlVal(panel, kBaudRate, &rate);
  char text[16];
  std::snprintf(text, sizeof text, "%d", rate);
  WriteAppIniFile("RS232", "Corvan_BaudRate", text, 0);
  DiscardPanel(panel);
  std::string device = Connect_ActiveDevice();
  int kind = 0;
  get_device(0, &kind, nullptr, nullptr);
  if (kind == 6) {
    std::string path = recorder_folder(device) + "\\rs232.txt";
    int file = gfopen(path.c_str(), "wb");
    // A file that cannot be opened ends the callback before the restart offer.
    if (file <= 0) return -1;
    char line[24];
    // A rate of 9600 gives "1 9600", six bytes without a line end. The same length is compared
    // with the written count, so a short write returns -1 and no restart is offered.
    int length = std::snprintf(line, sizeof line, "1 %d", rate);
    int written = gfwrite(line, 1, length, file, 0);
    gfclose(file);
    if (written != length) return -1;
  } else {
    char command[32];
    std::snprintf(command, sizeof command, "SETBAUD %d\r\n", rate);
    if (vlmtalk(device.c_str(), command)[0] == 'N') {
      RemovePopup(1);
      Connect_Message(47.068f, 47.067f, true);
    }
  }
  offer_restart(device);
  return 0;
}

int quitbaudvlm(int panel, int, int event, void *, int, int) {
  // Closing the panel is all that happens here; the recorder and the stored rate stay as they
  // were.
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}
