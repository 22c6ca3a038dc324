/*
 * Fetches, converts and shows numbered message texts, and reads control texts and the station
 * address, for the service dialogs. Results are returned as strings of their own, so a later
 * lookup cannot change them.
 */
#include "service_texts.h"

#include <vector>

#include "cvi_userint.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "stations/station_list.h"

std::string ServiceText(float number) { return LRST(number); }

std::string ServiceTextConverted(float number) {
  std::string text = LRST(number);
  std::vector<char> buffer(text.begin(), text.end());
  // Convert_String works in place on a C string, hence the writable, terminated copy.
  buffer.push_back('\0');
  Convert_String(buffer.data(), 0);
  return buffer.data();
}

void ServiceMessage(float title, float text, bool converted) {
  std::string heading = ServiceText(title);
  std::string body = converted ? ServiceTextConverted(text) : ServiceText(text);
  MessagePopup(heading.c_str(), body.c_str());
}

void ServiceMessageText(float title, const std::string &text) {
  std::string heading = ServiceText(title);
  MessagePopup(heading.c_str(), text.c_str());
}

std::string ServiceControlText(int panel, int control) {
  int length = 0;
  GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length);
  // One byte more than the reported length holds the NUL, also for an empty control.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetCtrlVal(panel, control, text.data());
  return text.data();
}

std::string ServiceTrimmed(const std::string &text) {
  const char *blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // For " ab " the first hit is 1 and the last 2, giving a length of 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string ServiceStationAddress(void) {
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  return address;
}
