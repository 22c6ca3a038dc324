// The XML exchange of the online data reader: one get_data command for all
// handles, its reply carrying the samples as text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "online_data_parts.h"
#include "xml/xml_utils.h"

namespace {

// Asks the recorder for the samples of several handles in one XML command and spreads the answer
// over the caller's arrays. kxp_util_get_data_xml checks the arguments, builds and sends the
// command set, then hands the text to online_read_xml_reply. That parses it once and lets
// read_handle look up each handle's result in the same document. The arrays hold one row of
// samples entries per handle, and read_sample fills a single entry.
const char kDataPath[] = "//command_set_result/command/result/data";

// One sample element's children into entry index of the arrays given.
void read_sample(const kxp_dom_node *sample, int index, unsigned timeOffset, const OnlineArrays_t *arrays) {
  // Children are matched by name, so their order does not matter. A value or status that is
  // missing or unreadable leaves its entry as the caller set it.
  for (int c = 0; c < sample->child_count; c++) {
    const kxp_dom_node *field = sample->children[c];
    const char *text = field->text ? field->text : "";
    if (std::strcmp(field->name, "value") == 0) {
      double v;
      if (arrays->values && std::sscanf(text, "%lf", &v) == 1) arrays->values[index] = v;
    } else if (std::strcmp(field->name, "status") == 0) {
      unsigned s;
      if (arrays->status && std::sscanf(text, "%u", &s) == 1) arrays->status[index] = static_cast<int>(s);
    } else if (std::strcmp(field->name, "timestamp") == 0 && arrays->times) {
      // Both parts start at 0, so a timestamp lacking one of them is still converted and stored.
      unsigned seconds = 0, nanoseconds = 0;
      for (int t = 0; t < field->child_count; t++) {
        const kxp_dom_node *part = field->children[t];
        const char *partText = part->text ? part->text : "";
        if (std::strcmp(part->name, "seconds") == 0) std::sscanf(partText, "%u", &seconds);
        if (std::strcmp(part->name, "nanoseconds") == 0) std::sscanf(partText, "%u", &nanoseconds);
      }
      arrays->times[index] = online_sample_time(seconds, nanoseconds, timeOffset);
    }
  }
}

void read_handle(kxp_handle parser, int i, int samples, unsigned timeOffset, const OnlineArrays_t *arrays) {
  char path[kXpathPathMax];
  // The lookup goes by i, the position in the caller's list, not by the handle number itself.
  std::snprintf(path, sizeof path, "%s[@id='%d']", kDataPath, i);
  if (kxp_util_xpath_success(parser, path)) {
    char samplesPath[kXpathPathMax];
    std::snprintf(samplesPath, sizeof samplesPath, "%s[@id='%d']/samples", kDataPath, i);
    kxp_dom_node *found = kxp_xpath_value(parser, samplesPath);
    if (found && found->child_count > 0) {
      const kxp_dom_node *list = found->children[0];
      // The recorder sends at most the count asked for; a longer list is
      // cut so that no entry past the handle's row is written.
      int count = list->child_count < samples ? list->child_count : samples;
      // Row i starts at i * samples: with 100 samples, k = 5 of handle 2 lands in entry 205. A
      // shorter list leaves the rest of the row untouched.
      for (int k = 0; k < count; k++) read_sample(list->children[k], i * samples + k, timeOffset, arrays);
    }
    kxp_free_dom_node(found);
    return;
  }
  char failure[100];
  if (kxp_util_xpath_failure(parser, path, failure, sizeof failure) >= 0)
    popup_log("Device returned", failure);
  else
    popup_log("Device failure", "Unable to get failure information");
}

}  // namespace

void online_read_xml_reply(const char *reply, int length, int handleCount, int samples, unsigned timeOffset,
                           const OnlineArrays_t *arrays) {
  kxp_handle parser = kxp_initialize();
  if (!parser) return;
  // An unparsable reply leaves no document: every handle then fails below.
  kxp_parse_buffer(parser, reply, length);
  for (int i = 0; i < handleCount; i++) read_handle(parser, i, samples, timeOffset, arrays);
  kxp_release(parser);
}

int kxp_util_get_data_xml(const char *host, int accessMethod, int samples, double time, unsigned timeOffset,
                          const int *handles, const OnlineArrays_t *arrays) {
  int handleCount = online_check_arguments(host, samples, handles, arrays);
  if (handleCount < 0) return -1;
  char *buffer = static_cast<char *>(std::malloc(kOnlineXmlBufferSize));
  if (!buffer) return -1;
  kxp_form_node *root = kxp_form_init("command_set", "");
  kxp_form_node *command = nullptr;
  bool built = root && kxp_util_add_description(root, "CorvanP1: read online data") &&
               kxp_util_add_command(root, "get_data", "Read Data");
  if (built) {
    // The command just added is the last child of the root; the data requests are attached to it.
    command = root->children[root->child_count - 1];
    built = online_add_data_requests(command, handles, handleCount, accessMethod, nullptr, samples, time) != 0;
  }
  int length = built ? kxp_form_output_all(root, buffer, kOnlineXmlBufferSize, 1) : 0;
  kxp_form_free_all(root);
  // A set that was not built or rendered has length 0 and is not sent. The one buffer carries the
  // request out and the reply back, so it must stay allocated until the reply has been read.
  int received = length > 1 ? talk_to_cv2(host, Cv2_RecorderPort(), &buffer, length - 1, kOnlineXmlBufferSize) : 0;
  if (received > 0 && buffer[received - 1] == '\0') received--;  // the NUL the exchange appended
  if (received > 0) online_read_xml_reply(buffer, received, handleCount, samples, timeOffset, arrays);
  std::free(buffer);
  return received > 0 ? samples : -1;
}
