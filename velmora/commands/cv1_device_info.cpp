// GETVLMTYPE and the version text: the recorder's get_device_info, asked
// without a user (the recorder runs it for its default user).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cvi_clock.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "shell/profiler.h"
#include "xml/xml_utils.h"

namespace {

enum { kNameMax = 45, kTypeMax = 24, kSerialMax = 15, kVersionMax = 99, kVersionField = kCv1VersionCacheMax + 128 };

const char kUnknownPart[] = "?????????";

// The last version text below kCv1VersionCacheMax characters, the recorder
// it came from and until when (the run-time's clock, ms) it stands.
struct VersionInfoCache {
  // Holds the terminating zero too, so the longest text kept is 1023 characters.
  char text[kCv1VersionCacheMax];
  int length;
  char host[kEmulTextMax + 1];
  long expiry;
};
VersionInfoCache version_info_cache = {"", 0, "", 0};

// Builds the set with withUser 0, so no credentials go out, and without asking for the command's
// element, since nothing is added below it. A null result leaves nothing to free.
kxp_form_node *device_info_set(const char *word) {
  kxp_form_node *root = cv1_command_set(word, "get_device_info", "Get various info", 0, nullptr);
  if (!root) std::fputs("Error creating structure\n", stderr);
  return root;
}

// The text of res_p + suffix cut to max (at most 128) characters.
std::string text_at(kxp_handle parser, const char *suffix, int max, bool *found) {
  char value[kCv1FailureField + 1];
  // One byte more than max leaves room for the terminating zero: a max of 45 passes a size of 46.
  // From 128 upwards the whole 129-byte buffer is used.
  const int size = max < kCv1FailureField ? max + 1 : static_cast<int>(sizeof value);
  *found = kxp_util_xpath_text(parser, res_p, suffix, value, size) >= 0;
  // value is read only after a successful lookup, because nothing initialises it before.
  return *found ? value : "";
}

}  // namespace

// Answers with three words after "OK". A missing name or type becomes question marks so that the
// later words keep their position, while a missing serial is left empty: name "A" and type "B"
// alone give "OK A B " with a trailing space.
void parse_get_vlm_type_reply(kxp_handle parser, void *) {
  bool found = false;
  if (!kxp_util_xpath_success(parser, res_p)) {
    std::string failure = text_at(parser, "/failure", kNameMax, &found);
    // Without a failure text the second format has no conversion, and printf ignores the surplus
    // argument.
    cv1_answer(found ? "NOK %s" : "NOK Unknown error", failure.c_str());
    return;
  }
  std::string name = text_at(parser, "/name", kNameMax, &found);
  if (!found) name = kUnknownPart;
  std::string type = text_at(parser, "/type", kTypeMax, &found);
  if (!found) type = kUnknownPart;
  std::string serial = text_at(parser, "/serial", kSerialMax, &found);
  cv1_answer("OK %s %s %s", name.c_str(), type.c_str(), serial.c_str());
}

int cv1_get_vlm_type(char *, int *) {
  kxp_form_node *root = device_info_set("GETVLMTYPE");
  if (!root) return 1;
  return cv1_exchange(root, "getdeviceinfo", parse_get_vlm_type_reply, nullptr);
}

// Writes "N" unless the reply reports success. Otherwise the text is put together from the date
// and version under the firmware element.
void parse_versionc_reply(kxp_handle parser, void *context) {
  char *out = static_cast<char *>(context);
  if (!kxp_util_xpath_success(parser, res_p)) {
    std::strcpy(out, "N");
    return;
  }
  struct tm date;
  char prefix[kXpathPathMax];
  std::snprintf(prefix, sizeof prefix, "%s/firmware", res_p);
  kxp_util_xpath_datetime(parser, prefix, &date);
  char version[kVersionMax + 1];
  if (kxp_util_xpath_text(parser, res_p, "/firmware/version", version, sizeof version) < 0)
    std::strcpy(version, "???");
  // The date fields are printed as they stand, without the usual tm offsets of 1900 and 1, so the
  // layout depends on the helper storing the full year and months from 1. Year 2024, month 3, day
  // 7 and version "2.1" give "O20240307 2.1".
  std::snprintf(out, kVersionField, "O%04d%02d%02d %s", date.tm_year, date.tm_mon, date.tm_mday, version);
}

// Serves the text from the cache when it can and otherwise runs its own exchange instead of
// cv1_exchange, so reply and reply_size are not written here. A failed exchange still returns 0,
// with "N" in the buffer.
int cv1_get_versionc_info(char *buffer, int *length) {
  if (!buffer || !length) return 1;
  const char *host = emul_tab[6].host;
  // Both tests are needed: the cache has a single entry, and a text that has not expired may
  // belong to another recorder if the slot's host has changed.
  if (version_info_cache.expiry >= cvi_clock() && std::strcmp(version_info_cache.host, host) == 0) {
    // The stored length includes the terminating zero, so the copy is terminated as well.
    std::memcpy(buffer, version_info_cache.text, static_cast<size_t>(version_info_cache.length));
    *length = version_info_cache.length;
    return 0;
  }
  kxp_form_node *root = device_info_set("VersionC.inf");
  if (!root) return 1;
  xml_log("stderr", "XML CMD getdeviceinfo:", root);
  char *document = cv1_document_buffer();
  if (!document) {
    // Nothing has taken over the tree at this point, so it must be freed before leaving.
    kxp_form_free_all(root);
    return 1;
  }
  int written = kxp_form_output_all(root, document, kCv1DocumentSize, 1);
  kxp_form_free_all(root);
  // Stands as the result when the set cannot be written out or no reply arrives.
  char out[kVersionField] = "N";
  if (written > 0) {
    profiler_event_begin("talk_to_cv2");
    // The buffer's address is passed, so document has to be read and freed through this variable
    // afterwards, not through an earlier copy of the pointer.
    int received = talk_to_cv2(host, Cv2_RecorderPort(), &document, written - 1, kCv1DocumentSize);
    profiler_event_end("talk_to_cv2");
    if (received > 0) {
      kxp_handle parser = kxp_initialize();
      // A closing zero byte is kept from the parser: 501 received bytes ending in zero are parsed
      // as 500.
      kxp_parse_buffer(parser, document, document[received - 1] == '\0' ? received - 1 : received);
      parse_versionc_reply(parser, out);
      kxp_release(parser);
    }
  }
  std::free(document);
  // A version text counts its terminating zero, the failure "N" does not.
  *length = out[0] == 'O' ? static_cast<int>(std::strlen(out)) + 1 : 1;
  std::memcpy(buffer, out, std::strlen(out) + 1);
  // "N" is not cached, so the call after a failure asks the recorder again. The length limit keeps
  // text and zero within the 1024 bytes of the cache.
  if (out[0] == 'O' && *length - 1 < kCv1VersionCacheMax) {
    std::memcpy(version_info_cache.text, out, static_cast<size_t>(*length));
    version_info_cache.length = *length;
    std::snprintf(version_info_cache.host, sizeof version_info_cache.host, "%s", host);
    // The ten seconds run from the end of the exchange, not from its start.
    version_info_cache.expiry = cvi_clock() + kCv1VersionCacheMs;
  }
  return 0;
}

// The buffer receives the whole text whatever count is; only the reported length is cut. With
// count 10 a length of 21 becomes 11, and with count 0 it becomes 1, the "O" alone. A negative
// count leaves the length uncut.
int cv1_read_version_file(char *buffer, int *length, int count) {
  int textLength = 0;
  if (cv1_get_versionc_info(buffer, &textLength) != 0) return 1;
  // The text's "O" is the answer's; at most count bytes follow it.
  *length = count >= 0 && textLength > count + 1 ? count + 1 : textLength;
  return 0;
}
