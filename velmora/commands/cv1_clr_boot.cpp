// CLRBOOT: new firmware installed by the recorder's cv2firmwareupdate
// action on a file uploaded through the data port. The recorder checks the
// signature the file carries; the PC only sends it byte for byte, as the
// logged-in user, under a plain file name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_administration.h"
#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cvi_userint.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "shell/vlm695.h"
#include "xml/xml_utils.h"

namespace {

// The popup's limit leaves out the terminating zero, so the buffer for the entered path is one
// byte larger.
enum { kEnteredPathMax = 99 };

const char kCdataStart[] = "<![CDATA[";

// The name and extension of a path, without drive and folders.
std::string file_name_part(const std::string &path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only a plain name reaches the recorder's update script.
bool plain_file_name(const std::string &name) {
  // The ranges are spelled out so that the result does not depend on the locale; a space, a quote
  // or an accented letter refuses the name.
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

// A response written as a character-data section, without its markers.
std::string without_cdata(const std::string &response) {
  // Text before the opening marker is dropped, and without a closing marker everything after the
  // opening one is kept. "<![CDATA[done]]>" gives "done".
  size_t start = response.find(kCdataStart);
  if (start == std::string::npos) return response;
  start += std::strlen(kCdataStart);
  size_t end = response.find("]]>", start);
  return response.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// The status goes to reply and the response to the context, which may be null but otherwise must
// have room for kCv1FirmwareResponseSize bytes. A longer response is cut to fit.
void parse_clr_boot_reply(kxp_handle parser, void *context) {
  Cv1ActionOutcome outcome = cv1_read_action(parser, kCv1FirmwareResponseSize - 1);
  cv1_answer("%s", outcome.status.c_str());
  if (context) {
    std::string response = without_cdata(outcome.response);
    std::snprintf(static_cast<char *>(context), kCv1FirmwareResponseSize, "%s", response.c_str());
  }
}

int cv1_clr_boot(char *text, int *count) {
  if (!count) return 1;
  std::string line(text, static_cast<size_t>(*count > 0 ? *count : 0));
  // The line ends at its first zero byte, even if the count goes further; trailing control
  // characters such as the line end are then removed.
  line.resize(std::strlen(line.c_str()));
  while (!line.empty() && static_cast<unsigned char>(line.back()) < 32) line.pop_back();
  int rest = 0;
  // The %n stores where the text after the command word begins: 8 for "CLRBOOT C:\my fw.bin".
  // Taking the rest of the line whole keeps spaces inside the path.
  std::sscanf(line.c_str(), "%*s %n", &rest);
  std::string path = rest > 0 ? line.substr(static_cast<size_t>(rest)) : "";
  // Checked before the popup, so that nobody is asked for a file that could not be sent.
  if (!cv1_logged_in()) {
    cv1_answer("NOK Login required");
    return 0;
  }
  std::string name = file_name_part(path);
  // A name starting with a question mark asks the operator for the file; path and name are then
  // both replaced, and the checks below apply to the entered path as well.
  if (!name.empty() && name[0] == '?') {
    char entered[kEnteredPathMax + 1] = "";
    int button = GenericMessagePopup("Firmware download", "Enter file name", "Send", "Cancel", nullptr, entered,
                                     kEnteredPathMax, VAL_NO_ICON, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2);
    if (button != VAL_GENERIC_POPUP_BTN1) {
      cv1_answer("NOK Cancelled");
      return 0;
    }
    path = entered;
    name = file_name_part(path);
  }
  // The character rule covers just the name, because the folders are used on the PC to find the
  // file and do not go into the action's parameters.
  if (path.size() > kCv1FirmwarePathMax || !plain_file_name(name)) {
    cv1_answer("NOK Invalid file name");
    return 0;
  }
  std::vector<std::string> parameters;
  // The option has to be added before the file name, since the parameters are sent in this order.
  if (IsDebugingModeCorvan2Enabled()) parameters.push_back("-dv");
  parameters.push_back(name);
  kxp_form_node *root = cv1_administration_set("CorvanP2: FIRMWAREUPDATE", "Firmwaredownload", "cv2firmwareupdate",
                                               parameters);
  if (!root) {
    cv1_answer("NOK No memory");
    return 1;
  }
  char *buffer = cv1_document_buffer();
  if (!buffer) {
    kxp_form_free_all(root);
    cv1_answer("NOK No memory");
    return 1;
  }
  int length = kxp_form_output_all(root, buffer, kCv1DocumentSize, 1);
  kxp_form_free_all(root);
  if (length <= 0) {
    cv1_answer("NOK Communication error");
    std::free(buffer);
    return 0;
  }
  // The answer arrives in the buffer that held the request. It is passed by address, so the code
  // below must use and free whatever buffer points to after the call.
  int received = update_cv2(emul_tab[1].host, Cv2_RecorderPort(), &buffer, length - 1, kCv1DocumentSize,
                            Cv2_RecorderUploadPort(), path.c_str());
  if (received < 1) {
    const char *message = received == -2    ? "File not found"
                          : received == -12 ? "Out of memory error"
                                            : "Communication error";
    popup_log("Firmware update", message);
    cv1_answer("NOK %s", message);
    std::free(buffer);
    return 0;
  }
  // The string is made full size first because the reply reader writes straight into its storage;
  // afterwards it is cut back to the text's real length.
  std::string response(kCv1FirmwareResponseSize, '\0');
  kxp_handle parser = kxp_initialize();
  // A terminating zero at the end of the answer is not passed to the parser. Looking at the last
  // byte is possible because received is at least 1 here.
  kxp_parse_buffer(parser, buffer, buffer[received - 1] == '\0' ? received - 1 : received);
  parse_clr_boot_reply(parser, &response[0]);
  kxp_release(parser);
  response.resize(std::strlen(response.c_str()));
  // In debugging mode the script's response is shown even after success. Otherwise it appears only
  // when the answer just written to reply starts with "N" and the script returned some text.
  if (IsDebugingModeCorvan2Enabled()) {
    char title[64];
    std::snprintf(title, sizeof title, "Script response[%d]", static_cast<int>(response.size()));
    MessagePopup(title, response.c_str());
  } else if (reply[0] == 'N' && !response.empty()) {
    MessagePopup("Update script failed", response.c_str());
  }
  std::free(buffer);
  return 0;
}
