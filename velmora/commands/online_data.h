// The online data reader: current samples of capabilities the program has
// registered on a second-generation recorder, read into the caller's arrays.
// Sample k of the handle at list position i lands at index i * S + k of each
// array given (S the sample count per handle); entries a call does not fill
// keep their contents.
#pragma once

#include "kxp.h"
#include "xml/xml_formatter.h"

enum {
  kOnlineMaxHandles = 100,            // handles in one call
  kOnlineXmlBufferSize = 5000000,     // request and reply of the XML exchange
};

// The caller's output arrays; any may be null, at least one is given.
struct OnlineArrays_t {
  double *values;
  double *times;
  int *status;
};

// host, access method (0 from time on, 1 oldest, 2 newest, 3 after the last
// read), samples per handle, chunk size (binary exchange only), start time,
// time offset added to every sample time, handle list ended by 0, arrays,
// binary flag. The samples per handle the arrays describe, -1 on failure.
int kxp_util_get_data(const char *host, int accessMethod, int samples, int chunk, double time, unsigned timeOffset,
                      const int *handles, double *values, double *times, int *status, int binary);

// The binary exchange for a stream read in several passes: as
// kxp_util_get_data (chunk 65536, no offset, no status), but when the
// recorder stops delivering before every handle has the count, the count
// all handles reached (> 0) comes back, so what arrived is not lost.
int online_get_stream_data(const char *host, int accessMethod, int samples, double time, const int *handles,
                           double *values, double *times);

// The argument checks shared by both exchanges: the handle count, or -1 when
// nothing may be sent (no array, no host, no handle, no samples, over 100
// handles).
int online_check_arguments(const char *host, int samples, const int *handles, const OnlineArrays_t *arrays);
// A request time as the recorder's seconds and nanoseconds (both floored).
void online_split_time(double time, unsigned *seconds, unsigned *nanoseconds);
// A sample's time in seconds, the offset added.
double online_sample_time(unsigned seconds, unsigned nanoseconds, unsigned offset);
// Adds one data element per handle (ids 0, 1 ... in list order) under the
// command; handles[i] with counts[i] samples asked (counts null: samples for
// every handle). 0 when an element could not be added.
int online_add_data_requests(kxp_form_node *command, const int *handles, int handleCount, int accessMethod,
                             const int *counts, int samples, double time);

// Reads a get_data reply into the arrays (at most S samples per handle); a
// handle without success gets its popup and keeps its entries.
void online_read_xml_reply(const char *reply, int length, int handleCount, int samples, unsigned timeOffset,
                           const OnlineArrays_t *arrays);

// The progress dialogs of the online trigger-data and transient preparation
// (0 while none is open); the binary exchange shows its progress in the
// first one open.
extern int TrgOnlineProgressHandle;
extern int TnOnlineProgressHandle;
