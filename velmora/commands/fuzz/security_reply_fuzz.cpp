// A recorder's reply to the security commands, read as GETUSER and GETRIGHT
// read it, and the answers taken apart again as SETPWD, GETPWDRIGHTS and the
// password file take them apart.
#include <cstddef>
#include <cstdint>

#include "commands/cv1_pwd_file.h"
#include "commands/cv1_reply_readers.h"
#include "kxp.h"
#include "link/legacy_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kxp_handle parser = kxp_initialize();
  if (!parser) return 0;
  kxp_parse_buffer(parser, reinterpret_cast<const char *>(data), static_cast<int>(size));
  cv1_read_user_list_reply(parser, nullptr);
  cv1_user_names(reply);
  cv1_read_rights_reply(parser, nullptr);
  cv1_user_names(reply);
  kxp_release(parser);
  return 0;
}
