// The online display's two streams on a second-generation recorder: the
// oscilloscope (scaled samples) and the transients. DATAON sets a stream's
// channels up, TRIGNOW / TNTRIGNOW register its capabilities and keep the
// handles the recorder returns, a release gives them back. The online files
// read their samples by these handles.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cv1_frame.h"
#include "xml/xml_formatter.h"

enum {
  kOnlineStreamSlots = 8,
  kOnlineRtSlots = 8,   // oscilloscope channels
  kOnlineRtnSlots = 4,  // transient channels
  kOnlineLabelMax = 11,
  kCapScaledData = 0,
  kCapTransient = 50,
};

struct OnlineStreamChannel {
  char label[kOnlineLabelMax + 1];  // empty: a free slot
  std::uint32_t handle;             // 0: no capability held
  std::int32_t input;               // recorder input (oscilloscope); negative: none
};

struct OnlineStream {
  OnlineStreamChannel channels[kOnlineStreamSlots];
  std::int32_t pointstodisc;   // points of one online record
  std::int32_t points_read;    // kept by the online file reader
  std::uint32_t start_seconds; // where the online file reader starts without a newest sample
};

extern OnlineStream emul_rt;   // oscilloscope, "00000000.rt"
extern OnlineStream emul_rtn;  // transients, "00000002.rt"

// Registration results.
enum { kRegisterDone = 0, kRegisterFailed = 1, kRegisterIncomplete = 2 };

// One capability of the type per labelled oscilloscope slot with an input
// (30-second buffer); flags and sub-indices only when non-zero. Done when
// every capability came back with a non-zero handle, incomplete when a reply
// came without some, failed when the set could not be built or exchanged.
int cv1_register_rto(int type, unsigned flags, int subindex0, int subindex1);
// One transient capability per labelled transient slot ("pointstodisc"
// samples); the slots' handles are cleared first. Results as above.
int cv1_register_rtn(void);
// Closes the local online file of the slot (when given and open) and
// releases every handle of the stream, which are cleared whatever happens.
// 0 when the release was exchanged, 1 otherwise.
int cv1_close_rto_file(FILE **file);
int cv1_close_rtn_file(FILE **file);
// Reads a request_capability reply: capability k (id k) gives slot slots[k]
// its handle when it has success and a non-zero decimal handle. The number
// of handles stored.
int online_store_handles(const char *reply, int length, OnlineStream *stream, const int *slots, int count);
// 1 when the stream holds a capability.
int online_stream_holds(const OnlineStream *stream, int slots);

// The answer to a one-command set: "OK" with success, the failure as
// "NOK '%s' Unknown error", "NOK SYNTAX" with neither.
void parse_std_reply(const char *text, int length);

// The DATAON pairs of a command line after its first word: labels of
// "CHSensortype<n>" (n 1 to slots, the value's first and last characters
// dropped, cut to 11) and "pointstodisc". The number of labels named.
int online_read_channel_pairs(const char *line, OnlineStream *stream, int slots);

// The command handlers.
int cv1_rt_data_on(char *text, int *count);
int cv1_tn_data_on(char *text, int *count);
int cv1_trig_now(char *text, int *count);
int cv1_tn_trig_now(char *text, int *count);

// The exchange of one set with the recorder of the mailbox
// (cv1_exchange_document's results).
int online_exchange(kxp_form_node *tree, const char *label, Cv1DocumentReader reader, void *context);
