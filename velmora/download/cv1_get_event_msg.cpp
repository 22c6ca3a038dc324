// GETEVENTMSG, a development aid: a prepared request file sent to a test
// recorder, its first sample turned into a fixed-layout event message. The
// recorder is the program ini's "PROGRAM"/"EventMsgHost": without one the
// command answers "N" and connects nowhere.
#include <cstdlib>
#include <cstring>

#include "cv1_get_events.h"
#include "link/cv2_exchange.h"
#include "nlk.h"
#include "shell/vlm695.h"
#include "xml/xml_utils.h"

namespace {

enum { kMessageWords = 19, kIniField = 1000 };

const char kSamplePath[] = "//command_set_result/command/result/data[@id='%d']/samples/sample[@id='0']";

// The answer of the host to the request at the start of buffer, behind it.
int exchange(const char *host, char *buffer, int requestLength, int size) {
  int handle = nlk_connect(host, static_cast<unsigned short>(Cv2_RecorderPort()));
  if (handle == 0) {
    std::fputs("Notify: The cv2 box doesn't respond, is cv2_app running?\n", stderr);
    return 0;
  }
  int total = 0;
  if (nlk_write(handle, buffer, requestLength) == requestLength && nlk_close_write(handle) == 0) {
    // The answer replaces the request in the buffer.
    for (;;) {
      int n = nlk_read(handle, buffer + total, size - 1 - total);
      if (n <= 0) break;
      total += n;
      if (total >= size - 1) break;
    }
  }
  nlk_disconnect(handle);
  buffer[total] = '\0';
  return total;
}

void put(unsigned char *words, int word, const void *value) { std::memcpy(words + 4 * word, value, 4); }

}  // namespace

int cv1_get_event_msg(char *text, int *length) {
  char host[kIniField] = "";  // the ini reader fills up to 1000 bytes
  ReadAppIniFile("PROGRAM", "EventMsgHost", host, "", 1);
  char *buffer = host[0] ? static_cast<char *>(std::malloc(kEventMessageBufferSize)) : nullptr;
  std::strcpy(text, "N");
  *length = 1;
  if (!buffer) return 0;
  char path[512];
  AppFilePath("tcpip/xml/read_data.xml", path);
  int requestLength = 0;
  if (FILE *request = std::fopen(path, "r")) {
    int c;
    while (requestLength < kEventMessageBufferSize - 1 && (c = std::fgetc(request)) != EOF && c != 0xFF)
      buffer[requestLength++] = static_cast<char>(c);
    std::fclose(request);
  }
  int received = exchange(host, buffer, requestLength, kEventMessageBufferSize);
  if (received > 0) {
    std::fputs("I'm in parse_xml_buffer\n", stderr);
    kxp_handle parser = kxp_initialize();
    kxp_parse_buffer(parser, buffer, received);
    char prefix[160], field[100];
    std::snprintf(prefix, sizeof prefix, kSamplePath, 0);
    if (kxp_util_xpath_text(parser, prefix, "/timestamp/seconds", field, sizeof field) < 0) {
      std::fputs("Notify: cv2 output xml or xpath is wrong\n", stderr);
    } else {
      unsigned char words[4 * kMessageWords] = {};
      std::int32_t one = 1, seconds = static_cast<std::int32_t>(std::atol(field) + 7200);
      put(words, 0, &one);
      put(words, 2, &seconds);
      for (int k = 0; k < 3; k++) {
        std::snprintf(prefix, sizeof prefix, kSamplePath, k);
        double value = kxp_util_xpath_text(parser, prefix, "/value", field, sizeof field) < 0 ? -1.0 : std::atof(field);
        float doubled = static_cast<float>(2.0 * value);
        put(words, 3 + k, &doubled);
      }
      float nominal = 50.0f;
      put(words, 18, &nominal);
      text[0] = 'O';
      std::memcpy(text + 1, words, sizeof words);
      *length = 1 + static_cast<int>(sizeof words);
    }
    kxp_release(parser);
  }
  std::free(buffer);
  return 0;
}
