// The two exchanges behind kxp_util_get_data.
#pragma once

#include "online_data.h"

int kxp_util_get_data_xml(const char *host, int accessMethod, int samples, double time, unsigned timeOffset,
                          const int *handles, const OnlineArrays_t *arrays);
int kxp_util_get_data_binary(const char *host, int accessMethod, int samples, int chunk, double time,
                             unsigned timeOffset, const int *handles, const OnlineArrays_t *arrays);

// The handles asked in one pass: data element j is handle position
// positions[j], asked for counts[j] samples. Ids run 0, 1 ... in every pass,
// as the recorder files its data items by id and refuses gaps.
struct OnlinePass_t {
  int positions[kOnlineMaxHandles];
  int handles[kOnlineMaxHandles];
  int counts[kOnlineMaxHandles];
  int asked;
};

// Walks one pass's stream (its units in place turned to host order) into the
// arrays: row i starts at stride * i, after the received[i] samples stored
// before. A unit outside the bytes or with a count beyond the one asked ends
// the walk. The samples stored; *largest the highest received count served.
int online_read_units(char *stream, int length, const OnlinePass_t *pass, int stride, unsigned timeOffset,
                      const OnlineArrays_t *arrays, int *received, int *largest);
