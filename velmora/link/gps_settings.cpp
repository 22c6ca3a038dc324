// Every value read from the recorder is scanned into a field of known width,
// so a long receiver name in "GPS.TXT" or a reply cannot run past it.
#include "gps_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// sscanf stores up to 31 characters plus a NUL, which fills the 32-byte receiver field exactly;
// GpsSettings_ReadReply repeats the width in its own format.
const char kReceiverScan[] = "%31s";  // kGpsReceiverMax
static_assert(kGpsReceiverMax == 31, "keep the scan width with the field");

std::string trimmed(const std::string &text) {
  const char *blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text right behind a key, or null when the key is missing.
const char *behind(const char *text, const char *key) {
  // The first occurrence counts, wherever it stands, so the keys may come in any order.
  const char *at = std::strstr(text, key);
  return at ? at + std::strlen(key) : nullptr;
}

// snprintf returns the length the whole text needs, without its NUL. With 256 bytes of room, 255
// fits, while 256 means the last character was cut off and gives -1.
int fitted(int length, size_t size) { return length < 0 || static_cast<size_t>(length) >= size ? -1 : length; }

}  // namespace

void GpsSettings_Defaults(GpsSettings_t *settings) {
  settings->receiver[0] = '\0';
  settings->pulseSlope = 0;
  settings->pulseTime = 1.0;
  settings->tzOffset = 0;
}

// A null entry counts as empty, and a keyword longer than size - 1 is cut. For "A ( HOPF )" the
// brackets are at 2 and 9, so the 6 characters from 3 are taken and trimmed to "HOPF". Without a
// ")" the rest of the entry is used.
void GpsSettings_ReceiverKeyword(const char *entry, char *keyword, size_t size) {
  if (size == 0) return;
  std::string text = entry ? entry : "";
  size_t open = text.find('(');
  if (open != std::string::npos) {
    size_t close = text.find(')', open + 1);
    text = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  std::snprintf(keyword, size, "%s", trimmed(text).c_str());
}

// The comparison is exact, including case, so it expects the bare keyword and not the whole list
// entry.
int GpsSettings_BaudRate(const char *receiver) {
  return std::strcmp(receiver, "MEINBERG") == 0 || std::strcmp(receiver, "HOPF") == 0 ? 9600 : 19200;
}

double GpsSettings_ClampPulseTime(double seconds) { return seconds < 1.0 ? 1.0 : seconds > 70.0 ? 70.0 : seconds; }

int GpsSettings_ClampTzOffset(int seconds) { return seconds < -86400 ? -86400 : seconds > 86400 ? 86400 : seconds; }

int GpsSettings_FileText(const GpsSettings_t *s, char *text, size_t size) {
  return fitted(std::snprintf(text, size, "GPSRECEIVER: %s\r\nPULSESLOPE: %d\r\nPULSETIME: %.1f\r\nTZOFFSET: %d\r\n",
                              s->receiver, s->pulseSlope, s->pulseTime, s->tzOffset),
                size);
}

// Each value is stored as soon as it is read, so a result of -1 can still leave some fields
// changed.
int GpsSettings_ReadFileText(const char *text, GpsSettings_t *s) {
  int known = 0;
  const char *at;
  if ((at = behind(text, "GPSRECEIVER:")) && std::sscanf(at, kReceiverScan, s->receiver) == 1) known++;
  if ((at = behind(text, "PULSESLOPE:")) && std::sscanf(at, "%d", &s->pulseSlope) == 1) known++;
  // "%f" writes a float while the field is a double, hence the detour through a local.
  float pulse = 0;
  if ((at = behind(text, "PULSETIME:")) && std::sscanf(at, "%f", &pulse) == 1) {
    s->pulseTime = pulse;
    known++;
  }
  if ((at = behind(text, "TZOFFSET:")) && std::sscanf(at, "%d", &s->tzOffset) == 1) known++;
  return known == 4 ? 0 : -1;
}

int GpsSettings_ReadReply(const char *reply, GpsSettings_t *s) {
  // The length test keeps reply + 3 within the string; at exactly three characters it points at
  // the NUL and the scan fails.
  if (reply == nullptr || reply[0] != 'O' || std::strlen(reply) < 3) return -1;
  // Values are scanned into a copy and handed over only when all four were read, so a refused
  // reply leaves the caller's settings untouched.
  GpsSettings_t read = *s;
  float pulse = 0;
  char receiver[kGpsReceiverMax + 1] = "";
  if (std::sscanf(reply + 3, "%31s %d %f %d", receiver, &read.pulseSlope, &pulse, &read.tzOffset) != 4) return -1;
  std::memcpy(read.receiver, receiver, sizeof receiver);
  read.pulseTime = pulse;
  *s = read;
  return 0;
}

int GpsSettings_SetCommand(const GpsSettings_t *s, char *command, size_t size) {
  return fitted(std::snprintf(command, size, "SETGPS %s %d %.1f %d %d", s->receiver, s->pulseSlope, s->pulseTime,
                              s->tzOffset, GpsSettings_BaudRate(s->receiver)),
                size);
}
