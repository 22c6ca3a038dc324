// What both exchanges of the online data reader share: the argument checks,
// the time conversions, the request's data elements, and the entry that
// chooses the exchange.
#include <cmath>
#include <cstdio>

#include "online_data.h"
#include "online_data_parts.h"
#include "xml/xml_utils.h"

int online_check_arguments(const char *host, int samples, const int *handles, const OnlineArrays_t *arrays) {
  if (!arrays || (!arrays->values && !arrays->times && !arrays->status)) return -1;
  if (!host || !host[0] || !handles || handles[0] == 0 || samples == 0) return -1;
  int count = 0;
  // The list needs its closing 0 even when full: 100 handles end at index 100, and a nonzero entry
  // there fails before anything further is read.
  while (handles[count] != 0) {
    if (++count > kOnlineMaxHandles) return -1;
  }
  return count;
}

void online_split_time(double time, unsigned *seconds, unsigned *nanoseconds) {
  // Flooring keeps the nanoseconds from going negative: 1.25 gives 1 and 250000000, and -0.25 has
  // the parts -1 and 750000000. The casts go through long long because a negative double has no
  // defined direct conversion to unsigned.
  double whole = std::floor(time);
  *seconds = static_cast<unsigned>(static_cast<long long>(whole));
  *nanoseconds = static_cast<unsigned>(static_cast<long long>(std::floor((time - whole) * 1000000000.0)));
}

// The sum is formed in double, so a large offset cannot wrap around as unsigned addition would.
double online_sample_time(unsigned seconds, unsigned nanoseconds, unsigned offset) {
  return seconds + nanoseconds / 1000000000.0 + offset;
}

namespace {

// Taking long long lets int and unsigned values share one format; the longest, 20 characters, fits
// the buffer.
int add_number(kxp_form_node *node, const char *name, const char *format, long long value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return kxp_form_add_child(node, name, text);
}

}  // namespace

// On failure the elements already added stay under the command, so the caller must drop the whole
// form, as request_pass does.
int online_add_data_requests(kxp_form_node *command, const int *handles, int handleCount, int accessMethod,
                             const int *counts, int samples, double time) {
  unsigned seconds, nanoseconds;
  online_split_time(time, &seconds, &nanoseconds);
  for (int i = 0; i < handleCount; i++) {
    // The position counts from 1, with 0 meaning failure, hence the - 1 when the new child is
    // fetched.
    int position = kxp_form_add_child(command, "data", "");
    if (position == 0) return 0;
    kxp_form_node *data = command->children[position - 1];
    char id[16];
    std::snprintf(id, sizeof id, "%d", i);
    if (!kxp_form_add_attribute(data, "id", id)) return 0;
    if (!add_number(data, "capability_handle", "%lld", handles[i]) ||
        !add_number(data, "access_method", "%lld", accessMethod) ||
        !add_number(data, "samples_count", "%lld", counts ? counts[i] : samples))
      return 0;
    int stamp = kxp_form_add_child(data, "timestamp", "");
    if (stamp == 0) return 0;
    kxp_form_node *timestamp = data->children[stamp - 1];
    if (!add_number(timestamp, "seconds", "%lld", seconds) || !add_number(timestamp, "nanoseconds", "%lld", nanoseconds))
      return 0;
  }
  return 1;
}

// chunk matters only to the binary exchange and is dropped for XML. Arguments are checked further
// down, not here.
int kxp_util_get_data(const char *host, int accessMethod, int samples, int chunk, double time, unsigned timeOffset,
                      const int *handles, double *values, double *times, int *status, int binary) {
  OnlineArrays_t arrays = {values, times, status};
  if (binary) return kxp_util_get_data_binary(host, accessMethod, samples, chunk, time, timeOffset, handles, &arrays);
  return kxp_util_get_data_xml(host, accessMethod, samples, time, timeOffset, handles, &arrays);
}
