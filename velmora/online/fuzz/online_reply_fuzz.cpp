// Random bytes as a configuration reply: the channel types, the digital-input
// names, the status digits and the feeder sections, each within its fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "online/online_feeders.h"
#include "online/online_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string reply(reinterpret_cast<const char *>(data), size);  // ends at the first NUL for the readers
  for (int wanted : {4, 8}) {
    OnlineChannelTypes types = OnlineReply_ChannelTypes(reply.c_str(), wanted);
    if (types.count < 0 || types.count > wanted) std::abort();
    for (int k = 0; k < types.count; k++)
      if (std::strlen(types.words[k]) >= kOnlineTypeWordSize || !types.words[k][0]) std::abort();
  }
  std::vector<std::string> names;
  OnlineReply_DigitalNames(reply.c_str(), &names);
  if (names.size() > kOnlineMaxNameLines) std::abort();
  for (const std::string &name : names)
    if (name.size() >= kOnlineNameLineSize) std::abort();
  for (int which = 0; which <= 5; which++) {
    int digit = OnlineReply_StatusDigit(reply.c_str(), which);
    if (digit < 0 || digit > 9) std::abort();
  }
  static OnlineFeederRows rows;
  OnlineFeeders_ReadReply(reply.c_str(), &rows);
  for (int i = 0; i < kOnlineFeeders; i++) {
    if (std::strlen(rows.rows[i]) >= kOnlineFeederRowSize) std::abort();
    for (const char *field : {m4_abgang_name[i], m4_abgang_phase1[i], m4_abgang_phase2[i], m4_abgang_phase3[i], m4_unit[i]})
      if (std::strlen(field) >= kOnlineFeederTextSize) std::abort();
  }
  return 0;
}
