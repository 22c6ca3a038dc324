// GETSTATUS: the status report of letter-tagged lines, gathered from the
// clock, the administration queries, the probe scales, the sensor
// identifiers, the battery and the recorder's own status. Each part is
// judged by the first letter of its answer alone.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "link/legacy_dispatch.h"

namespace {

enum { kLineField = 256, kWordField = 100 };

// The B line's transient field until the status exchange has answered: not
// a number, so a reader of the line cannot take it for one.
const char kTransientMarker[] = " ?";

// Runs a part with its line; true when it answered "O...". The answer is
// emptied first, so a part that writes none counts as failed.
bool part(int (*handler)(char *, int *), const char *text, bool administration = false) {
  char line[kLineField] = "";
  std::snprintf(line, sizeof line, "%s", text);
  int length = administration ? static_cast<int>(std::strlen(line)) + 1 : kLineField - 1;
  reply[0] = '\0';
  reply_size = 0;
  handler(line, &length);
  return reply[0] == 'O';
}

// The second word of the answer ("OK" first), at most 99 characters.
std::string second_word() {
  char word[kWordField] = "";
  std::sscanf(reply, "%*s %99s", word);
  return word;
}

// The lines of an answer after its "OK\r\n", each cut at its "\r\n", tagged
// with the pass number; a pass that finds no line end adds nothing.
void append_channel_lines(std::string *status, char tag) {
  const char *text = std::strlen(reply) > 4 ? reply + 4 : "";
  for (int pass = 1; pass <= kCv1Channels; pass++) {
    const char *end = std::strstr(text, "\r\n");
    if (!end) continue;
    *status += std::string(1, tag) + " " + std::to_string(pass) + " " + std::string(text, end) + "\r\n";
    text = end + 2;
  }
  *status += "L\r\n";
}

// The free space of the data partition in megabytes from a df line, -1
// when it cannot be read.
int free_megabytes() {
  float value = -1.0f;
  char unit = '\0';
  std::sscanf(reply, "%*s %*s %*s %*s %f%c", &value, &unit);
  if (unit == 'K' || unit == 'k') value /= 1024.0f;
  if (unit == 'G') value *= 1024.0f;
  int megabytes = static_cast<int>(std::floor(value));
  return megabytes < 0 ? -1 : megabytes;
}

void append_battery(std::string *status) {
  const struct {
    const char *label, *format;
    double divisor;
  } kLabels[] = {{" Voltage:", "U %6.3f\r\n", 1000.0},
                 {" Current:", "I %6.4f\r\n", 1000.0},
                 {"RelativeStateOfCharge:", "C %6.3f\r\n", 1.0},
                 {"Temperature:", "T %6.3f\r\n", 1.0}};
  for (const auto &label : kLabels) {
    const char *at = std::strstr(reply, label.label);
    double value = 0;
    if (!at || std::sscanf(at, "%*s %lg", &value) != 1) continue;
    char line[64];
    std::snprintf(line, sizeof line, label.format, value / label.divisor);
    *status += line;
  }
  *status += "L\r\n";
}

// The text of the status answer's line tagged letter ("\n" + letter + " "
// up to the next "\n"); false when there is none.
bool status_line(const char *answer, char letter, std::string *text, const char **from = nullptr) {
  char tag[4] = {'\n', letter, ' ', '\0'};
  const char *start = std::strstr(answer, tag);
  if (!start) return false;
  const char *end = std::strchr(start + 3, '\n');
  if (!end) return false;
  *text = std::string(start + 3, end);
  if (from) *from = start;
  return true;
}

// The report's text within its field: cut after the last whole line that
// fits.
void keep_within_field(std::string *status) {
  if (status->size() <= kCv1StatusTextMax) return;
  size_t end = status->rfind('\n', kCv1StatusTextMax - 1);
  status->resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

int cv1_get_status(char *, int *count) {
  std::string status;
  if (!part(cv1_get_time, "GETTIME")) {
    cv1_answer("NOK No reply");
    if (count) *count = kLineField - 1;
    return 0;
  }
  char clock[20] = "";
  std::snprintf(clock, sizeof clock, "%.19s", std::strlen(reply) > 3 ? reply + 3 : "");
  status = std::string("OK Z ") + clock + "\n";

  if (part(cv1_administer, "ADMINISTER show /etc/timezone", true)) status += "N " + second_word() + "\r\n";
  status += part(cv1_administer, "ADMINISTER show /etc/hostname | grep -v '#'", true)
                ? "G " + second_word() + "\r\n"
                : std::string("G n.a.\r\n");
  status += "L\r\n";
  if (part(cv1_administer, "ADMINISTER show /proc/ide/ide0/hda/model", true) && std::strlen(reply) > 4)
    status += std::string("H ") + (reply + 4);
  else
    status += "H unknown\r\n";
  int sectors = 0;
  if (part(cv1_administer, "ADMINISTER show /proc/ide/ide0/hda/capacity", true) &&
      std::sscanf(reply, "%*s %d", &sectors) == 1)
    status += "K " + std::to_string(static_cast<int>(std::floor(512.0 * (sectors / 1000000.0))));
  else
    status += "K 0";
  status += part(cv1_administer, "ADMINISTER show /dev/null; df -h|grep /data", true)
                ? " " + std::to_string(free_megabytes()) + "\r\n"
                : std::string(" -1\r\n");
  status += "L\r\n";
  if (part(cv1_administer, "ADMINISTER show /dev/null; /sbin/ifconfig | grep HWaddr", true)) {
    char address[kWordField] = "";
    if (const char *at = std::strstr(reply, "HWaddr"); at && std::sscanf(at, "HWaddr %99s", address) == 1)
      status += std::string("M ") + address + "\r\nL\r\n";
  }
  const size_t marker = status.size() + std::strlen("B 1 1");
  status += std::string("B 1 1") + kTransientMarker + " 1\r\nL\r\n";

  if (part(cv1_get_gain, "GETGAIN")) append_channel_lines(&status, 'V');
  if (part(cv1_read_sens_id, "READSENSID 0")) append_channel_lines(&status, 'S');
  if (part(cv1_administer, "ADMINISTER battery", true)) append_battery(&status);

  if (part(cv1_get_cv2_status_data, "GETSTATUS")) {
    std::string text;
    if (status_line(reply, 'q', &text)) status += "P " + text + "\r\nL\r\n";
    status += "Q ";
    const char *from = nullptr;
    bool transient = status_line(reply, 'r', &text, &from) && std::strstr(from, "yes");
    if (transient) status += text + "\r\n";
    status.replace(marker, 2, transient ? " 3" : " 0");
    status += "L\r\n";
  }
  keep_within_field(&status);
  cv1_answer("%s", status.c_str());
  if (count) *count = kLineField - 1;
  return 0;
}
