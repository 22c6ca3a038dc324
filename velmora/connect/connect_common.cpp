/*
 * Turns message numbers into titles, labels and popups, and asks the station list about the active
 * connection on behalf of the dialogs. It keeps no state of its own, so each answer reflects the
 * moment of the call.
 */
#include "connect_common.h"

#include <cstdio>

#include "cvi_userint.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

void Connect_Message(float title, float text, bool convert) {
  char titleText[kMessageResultSize], body[kMessageResultSize];
  CopyText(titleText, sizeof titleText, LRST(title));
  CopyText(body, sizeof body, LRST(text));
  // Convert_String gets the local copy, so the message text behind LRST is left alone; the title
  // is shown unconverted.
  if (convert) Convert_String(body, 0);
  MessagePopup(titleText, body);
}

std::string Connect_DeviceAddress(const char *target) { return std::string("\\\\") + (target ? target : "") + "\\komm"; }

void Connect_SetTexts(int panel, float title, const ConnectLabel *labels, int count) {
  SetPanelAttribute(panel, ATTR_TITLE, LRST(title));
  for (int i = 0; i < count; i++) SetCtrlAttribute(panel, labels[i].control, ATTR_LABEL_TEXT, LRST(labels[i].text));
}

std::string Connect_ActiveDevice(void) {
  // Starts out empty, so the result is "" if get_device writes nothing.
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  return address;
}

bool Connect_SecondGenerationRefused(void) {
  if (!get_verbindflag(4) || IsDebugingModeCorvan2Enabled()) return false;
  MessagePopup_FunctionNotYetAvailable();
  return true;
}
