/*
 * Reads and changes the recorder's TCP/IP settings by editing its ini files on the PC.
 * start_TCP_panel fetches protocol.ini, fills the popup and leaves it open; set_TCP later checks
 * the entries, rewrites system.ini and then protocol.ini, and sends "RENAME_TCP" and "BOOT". Each
 * file makes a round trip through a temporary local copy, which is deleted afterwards. Addresses
 * pass through dotted in one direction for display and in the other for the file.
 */
#include "tcp_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "connect/ini_path.h"
#include "cvi_inifile.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "service_texts.h"
#include "shell/custom_strings.h"
#include "shell/ip_address_text.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

namespace {

// The leading "OK " gives these paths the form of a recorder reply, which is how they are handed
// to Get_Ini_Path.
const char kProtocolIni[] = "OK c:\\net\\protocol.ini";
const char kSystemIni[] = "OK c:\\net\\system.ini";
const char kTcpSection[] = "TCPIP";
const char kTransports[] = "ndishlp.sys,*netbeui,tcpdrv.dos,nemm.dos";
enum { kFetch = 0, kGiveBack = 1 };  // modes of Get_Ini_Path

// Ties a control to its refusal texts, so that checked can treat address, mask and gateway alike.
struct Field {
  int control;
  const char *key;
  const char *label;  // "%s" of the refusal
  float text, title;
};
const Field kAddressField = {kTcpAddress, "IPAddress0", "TCP/IP: %s", 47.133f, 47.134f};
const Field kMaskField = {kTcpSubnetMask, "subnetmask0", "SUBNETMASK: %s", 47.135f, 47.136f};
const Field kGatewayField = {kTcpGateway, "defaultgateway0", "GATEWAY: %s", 47.137f, 47.138f};

// Direction 1 is used for values read from the file, 0 for values written to it. The conversion
// runs in place in a buffer just as long as the text and its NUL, so it must not make the text
// longer.
std::string dotted(std::string text, int direction) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  remove_points(buffer.data(), direction);
  return buffer.data();
}

// When the key is not found, *value keeps what it held; callers rely on the return value or on a
// string that starts empty.
bool raw_value(IniText ini, const char *section, const char *key, std::string *value) {
  char *copy = nullptr;
  if (Ini_GetRawStringCopy(ini, section, key, &copy) <= 0) return false;
  *value = copy ? copy : "";
  std::free(copy);
  return true;
}

// On success the caller owns the handle and must dispose of it; after a failed read it is disposed
// of here and null is returned.
IniText read_ini(const char *path) {
  IniText ini = Ini_New(0);
  if (!ini) return nullptr;
  Ini_SetDuplicateChecking(ini, 1);
  if (Ini_ReadFromFile(ini, path) < 0) {
    Ini_Dispose(ini);
    return nullptr;
  }
  return ini;
}

// The field's text when it is an address; else its refusal is shown.
bool checked(int panel, const Field &field, std::string *value) {
  *value = ServiceControlText(panel, field.control);
  // The check gets a writable copy, so value keeps the text as typed.
  std::vector<char> probe(value->begin(), value->end());
  probe.push_back('\0');
  if (check_correct_ip(probe.data())) return true;
  // A long entry is cut to fit these 64 bytes, which affects only the message and not the value.
  char head[64];
  std::snprintf(head, sizeof head, field.label, value->c_str());
  ServiceMessageText(field.title, std::string(head) + " " + ServiceTextConverted(field.text));
  return false;
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}

void set_gateway_state(int panel, int ticked) {
  SetCtrlAttribute(panel, kTcpGateway, ATTR_DIMMED, ticked ? 0 : 1);
  // Clearing the field means that unticking the box also drops the typed gateway; ticking it again
  // starts from an empty field.
  if (!ticked) SetCtrlVal(panel, kTcpGateway, "");
}

// Fetches a recorder file, edits its local copy and returns it.
template <typename Edit>
bool rewrite(const char *address, const char *reply, Edit edit) {
  char local[1024] = "";
  if (Get_Ini_Path(kFetch, address, reply, local) != 0) return false;
  IniText ini = read_ini(local);
  bool ok = ini != nullptr;
  if (ok) {
    edit(ini);
    ok = Ini_WriteToFile(ini, local) >= 0;
    Ini_Dispose(ini);
  }
  // The file goes back only if it was read, edited and written without error. The local copy is
  // removed either way, after the transfer that still needs it.
  ok = ok && Get_Ini_Path(kGiveBack, address, reply, local) == 0;
  std::remove(local);
  return ok;
}

void close_popup(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
}

}  // namespace

bool TcpSettings_Read(const char *localPath, TcpAddresses *out) {
  *out = TcpAddresses();
  // The output has been reset by now, so when the file cannot be read all three flags are false.
  IniText ini = read_ini(localPath);
  if (!ini) return false;
  std::string value;
  if ((out->hasAddress = raw_value(ini, kTcpSection, "IPAddress0", &value))) out->address = dotted(value, 1);
  if ((out->hasMask = raw_value(ini, kTcpSection, "subnetmask0", &value))) out->mask = dotted(value, 1);
  if ((out->hasGateway = raw_value(ini, kTcpSection, "defaultgateway0", &value))) out->gateway = dotted(value, 1);
  Ini_Dispose(ini);
  return true;
}

int start_TCP_panel(void) {
  SetWaitCursor(1);
  int panel = LoadPanel(0, "vlm695.uir", kTcpPanel);
  if (panel < 0) {
    SetWaitCursor(0);
    return -1;
  }
  char address[64] = "", local[1024] = "";
  get_device(0, nullptr, address, nullptr);
  if (Get_Ini_Path(kFetch, address, kProtocolIni, local) != 0) {
    DiscardPanel(panel);
    SetWaitCursor(0);
    return -1;
  }
  TcpAddresses settings;
  TcpSettings_Read(local, &settings);
  std::remove(local);
  if (settings.hasAddress) SetCtrlVal(panel, kTcpAddress, settings.address.c_str());
  if (settings.hasMask) SetCtrlVal(panel, kTcpSubnetMask, settings.mask.c_str());
  SetCtrlVal(panel, kTcpGatewayBox, settings.hasGateway ? 1 : 0);
  // Has to come before the gateway is filled in, because without a gateway it clears and dims the
  // field.
  set_gateway_state(panel, settings.hasGateway);
  if (settings.hasGateway) SetCtrlVal(panel, kTcpGateway, settings.gateway.c_str());

  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(47.127f).c_str());
  label(panel, kTcpAddress, 47.128f);
  label(panel, kTcpSubnetMask, 47.129f);
  label(panel, kTcpGatewayBox, 47.131f);
  label(panel, kTcpGateway, 47.132f);
  SetCtrlVal(panel, kTcpHint, ServiceTextConverted(47.130f).c_str());
  SetWaitCursor(0);
  InstallPopup(panel);
  return 0;
}

int set_TCP(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Every field is checked before the recorder's files are touched, so a
  // refused field leaves both files as they were.
  std::string ip, mask, gateway = " ";
  // Without the tick the gateway is neither checked nor converted, and the single blank set above
  // is what goes into the file.
  int gatewayTicked = 0;
  GetCtrlVal(panel, kTcpGatewayBox, &gatewayTicked);
  if (!checked(panel, kAddressField, &ip) || !checked(panel, kMaskField, &mask) ||
      (gatewayTicked && !checked(panel, kGatewayField, &gateway)))
    return -1;
  if (gatewayTicked) gateway = dotted(gateway, 0);

  SetWaitCursor(1);
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  // The transport list is written first. If this file fails, protocol.ini is not even fetched.
  bool ok = rewrite(address, kSystemIni,
                    [](IniText ini) { MyIni_PutSingleLineString(ini, "network drivers", "transport", kTransports); });
  ok = ok && rewrite(address, kProtocolIni, [&](IniText ini) {
         std::string bindings;
         // The TCPIP section gets the same BINDINGS value as the MS$NETBEUI section of this file,
         // so it is read before the new entries are written.
         raw_value(ini, "MS$NETBEUI", "BINDINGS", &bindings);
         MyIni_PutSingleLineString(ini, kTcpSection, "IPAddress0", dotted(ip, 0).c_str());
         MyIni_PutSingleLineString(ini, kTcpSection, "subnetmask0", dotted(mask, 0).c_str());
         MyIni_PutSingleLineString(ini, kTcpSection, "defaultgateway0", gateway.c_str());
         MyIni_PutSingleLineString(ini, kTcpSection, "NBSessions", "6");
         MyIni_PutSingleLineString(ini, kTcpSection, "NetFiles", "c:\\net");
         MyIni_PutSingleLineString(ini, kTcpSection, "DriverName", "TCPIP$");
         MyIni_PutSingleLineString(ini, kTcpSection, "BINDINGS", bindings.c_str());
         MyIni_PutSingleLineString(ini, kTcpSection, "LANABASE", "1");
       });
  if (!ok) {
    SetWaitCursor(0);
    return -1;
  }
  // Sent only after both files were given back. On a refusal the recorder is not restarted, and
  // the popup closes after the message.
  if (vlmtalk(address, "RENAME_TCP")[0] == 'N') {
    SetWaitCursor(0);
    ServiceMessage(47.140f, 47.139f, true);
    close_popup(panel);
    return -1;
  }
  vlmtalk(address, "BOOT");
  ServiceMessage(47.142f, 47.141f, true);
  SetWaitCursor(0);
  close_popup(panel);
  return 0;
}

int active_gateway(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int ticked = 0;
  GetCtrlVal(panel, control, &ticked);
  // Uses the same helper as the first fill, so the field's state follows the box in both cases.
  set_gateway_state(panel, ticked);
  return 0;
}

int quit_install(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  close_popup(panel);
  return 0;
}
