// The binary exchange of the online data reader: passes of get_binary_data,
// each answered with a port from which a second connection reads one binary
// unit per handle asked. The stream comes from the network and is never
// trusted: a unit is read only when it lies within the received bytes and
// its count within what was asked; the rest of such a pass is dropped and
// the handles it did not serve are asked again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_toolbox.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "online_data_parts.h"
#include "xml/xml_utils.h"

int TrgOnlineProgressHandle = 0;
int TnOnlineProgressHandle = 0;

namespace {

enum {
  kRequestBufferSize = 30000,
  kUnitHeaderSize = 24,
  kSampleSize = 20,
  kPassesWithoutSamples = 5,  // passes in a row that stored nothing before the call gives up
};

int32_t read_int(char *at) {
  swap_end(at, 4, 1);
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// The port of the pass's reply; 0 when there is none (after the failure
// popups when the reply lacks success).
unsigned short reply_port(char *reply, int received) {
  if (received <= 0) return 0;
  if (reply[received - 1] == '\0') received--;
  kxp_handle parser = kxp_initialize();
  if (!parser) return 0;
  kxp_parse_buffer(parser, reply, received);
  unsigned short port = 0;
  if (kxp_util_xpath_success(parser, res_p)) {
    char text[100];
    if (kxp_util_xpath_text(parser, res_p, "/port", text, sizeof text) > 0 && std::sscanf(text, "%hu", &port) != 1)
      port = 0;
  } else {
    char failure[100];
    if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0)
      popup_log("Device returned", failure);
    else
      popup_log("Device failure", "Unable to get failure information");
  }
  kxp_release(parser);
  return port;
}

// Sends the pass's command set; the port its reply names, 0 without one, -1
// when the request could not be built.
int request_pass(const char *host, int accessMethod, double time, const OnlinePass_t *pass) {
  char *buffer = static_cast<char *>(std::malloc(kRequestBufferSize));
  if (!buffer) return -1;
  kxp_form_node *root = kxp_form_init("command_set", "");
  bool built = root && kxp_util_add_description(root, "CorvanP1: read online data") &&
               kxp_util_add_command(root, "get_binary_data", "Read Data") &&
               online_add_data_requests(root->children[root->child_count - 1], pass->handles, pass->asked,
                                        accessMethod, pass->counts, 0, time);
  int length = built ? kxp_form_output_all(root, buffer, kRequestBufferSize, 1) : 0;
  kxp_form_free_all(root);
  if (!built) {
    std::free(buffer);
    return -1;
  }
  int received = length > 1 ? talk_to_cv2(host, Cv2_RecorderPort(), &buffer, length - 1, kRequestBufferSize) : 0;
  unsigned short port = reply_port(buffer, received);
  std::free(buffer);
  return port;
}

}  // namespace

int online_read_units(char *stream, int length, const OnlinePass_t *pass, int stride, unsigned timeOffset,
               const OnlineArrays_t *arrays, int *received, int *largest) {
  int stored = 0;
  long long at = 0;
  for (int j = 0; j < pass->asked; j++) {
    if (length - at < 4) break;
    int32_t status = read_int(stream + at);
    if (status != 0) {
      at += 4;
      continue;
    }
    if (length - at < kUnitHeaderSize) break;
    int32_t n = read_int(stream + at + 8);
    if (n < 0 || n > pass->counts[j] || length - at - kUnitHeaderSize < static_cast<long long>(n) * kSampleSize)
      break;  // a malformed unit: the rest of the stream cannot be placed
    read_int(stream + at + 12);  // lost: converted as the recorder sends it, not used
    at += kUnitHeaderSize;
    int i = pass->positions[j];
    long long base = static_cast<long long>(stride) * i + received[i];
    for (int k = 0; k < n; k++, at += kSampleSize) {
      char *sample = stream + at;
      if (arrays->values) {
        swap_end(sample, 8, 1);
        std::memcpy(&arrays->values[base + k], sample, 8);
      }
      if (arrays->times) {
        unsigned seconds = static_cast<unsigned>(read_int(sample + 8));
        unsigned nanoseconds = static_cast<unsigned>(read_int(sample + 12));
        arrays->times[base + k] = online_sample_time(seconds, nanoseconds, timeOffset);
      }
      if (arrays->status) arrays->status[base + k] = read_int(sample + 16);
    }
    received[i] += n;
    stored += n;
    if (received[i] > *largest) *largest = received[i];
  }
  return stored;
}


namespace {

// keepPartial: when the recorder stops delivering, the count every handle
// reached (its samples are in the arrays) instead of a failure.
int get_data_binary(const char *host, int accessMethod, int samples, int chunk, double time, unsigned timeOffset,
                    const int *handles, const OnlineArrays_t *arrays, bool keepPartial) {
  const bool fixedCount = samples != 0;
  int target = fixedCount ? samples : chunk;
  int handleCount = online_check_arguments(host, target, handles, arrays);
  if (handleCount < 0 || chunk <= 0 || target < 0) return -1;
  // Without a fixed count the caller gives room for chunk samples per
  // handle: that stays the row stride while the count changes.
  const int stride = target;
  int received[kOnlineMaxHandles] = {0};
  int progress = 0;
  if (target > 1) progress = TrgOnlineProgressHandle ? TrgOnlineProgressHandle : TnOnlineProgressHandle;

  int barren = 0;
  for (;;) {
    OnlinePass_t pass;
    pass.asked = 0;
    for (int i = 0; i < handleCount; i++) {
      int want = target - received[i];
      if (want > chunk) want = chunk;
      if (want <= 0) continue;
      pass.positions[pass.asked] = i;
      pass.handles[pass.asked] = handles[i];
      pass.counts[pass.asked++] = want;
    }
    if (accessMethod != 0) time = 0;
    int port = request_pass(host, accessMethod, time, &pass);
    if (port <= 0) return -1;

    long long size = static_cast<long long>(handleCount) * (kUnitHeaderSize + static_cast<long long>(target) * kSampleSize);
    if (size > 0x7fffffff) return -1;
    char *stream = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (!stream) return -1;
    int got = talk_to_cv2(host, port, &stream, 0, static_cast<int>(size));
    int largest = 0, stored = 0;
    if (got > 0) stored = online_read_units(stream, got, &pass, stride, timeOffset, arrays, received, &largest);
    std::free(stream);
    auto partial = [&]() {
      int reached = received[0];
      for (int i = 1; i < handleCount; i++)
        if (received[i] < reached) reached = received[i];
      return keepPartial && fixedCount && reached > 0 ? reached : -1;
    };
    if (got == 0) return partial();

    if (progress) UpdateProgressDialog(progress, 100 * received[0] / target, 0);
    if (!fixedCount) target = largest;
    barren = stored > 0 ? 0 : barren + 1;
    bool lacking = false;
    for (int i = 0; i < handleCount; i++)
      if (received[i] < target) lacking = true;
    accessMethod = 3;
    if (!lacking) return target;
    if (barren >= kPassesWithoutSamples) return partial();
  }
}

}  // namespace

int kxp_util_get_data_binary(const char *host, int accessMethod, int samples, int chunk, double time,
                             unsigned timeOffset, const int *handles, const OnlineArrays_t *arrays) {
  return get_data_binary(host, accessMethod, samples, chunk, time, timeOffset, handles, arrays, false);
}

int online_get_stream_data(const char *host, int accessMethod, int samples, double time, const int *handles,
                           double *values, double *times) {
  OnlineArrays_t arrays = {values, times, nullptr};
  return get_data_binary(host, accessMethod, samples, 65536, time, 0, handles, &arrays, true);
}
