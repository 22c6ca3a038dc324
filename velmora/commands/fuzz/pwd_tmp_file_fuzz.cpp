// The temporary password file as MOVE reads and checks it before it sends
// anything: any bytes, in a private working directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "commands/cv1_pwd_file.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool inPrivateDir = chdir(fuzz_scratch::folder()) == 0;
  if (!inPrivateDir) return 0;
  FILE *file = std::fopen("cvp2pwd.tmp", "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  cv1_pwd_tmp_file_users();
  cv1_remove_pwd_tmp_file();
  return 0;
}
