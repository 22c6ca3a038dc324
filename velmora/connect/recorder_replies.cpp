/*
 * Splits recorder answers into fixed-size words and numbers; null or short text gives empty fields
 * or 0. The type readers skip the status first, while the name, rate and version readers start at
 * the first byte.
 */
#include "recorder_replies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The reply after its three status characters ("" for a shorter reply).
const char *after_status(const char *reply) {
  if (!reply) return "";
  size_t n = std::strlen(reply);
  return n > 3 ? reply + 3 : "";
}

}  // namespace

void ConnectReply_NetworkType(const char *reply, RecorderTypeWords *out) {
  char first[21] = "", type[50] = "", third[16] = "";
  int words = std::sscanf(after_status(reply), "%20s %49s %15s", first, type, third);
  *out = RecorderTypeWords{};
  std::memcpy(out->type, type, sizeof type);
  // "OK REC1 T5 1234" gives name REC1, type T5 and serial 1234; "OK 1234 T5" gives serial 1234,
  // type T5 and no name.
  if (words == 3) {
    std::memcpy(out->name, first, sizeof first);
    std::memcpy(out->serial, third, sizeof third);
  } else {
    std::snprintf(out->serial, sizeof out->serial, "%s", first);
  }
}

void ConnectReply_SerialType(const char *reply, RecorderTypeWords *out) {
  *out = RecorderTypeWords{};
  std::sscanf(after_status(reply), "%9s %49s", out->serial, out->type);
}

void ConnectReply_LinkName(const char *answer, char name[10]) {
  name[0] = '\0';
  if (answer) std::sscanf(answer, "%9s", name);
}

int ConnectReply_BaudRate(const char *reply) {
  if (!reply) return 0;
  long rate = std::strtol(reply, nullptr, 10);
  return rate > 0 && rate <= 10000000 ? static_cast<int>(rate) : 0;
}

long ConnectReply_VersionHead(const char *bytes, int length) {
  char head[9] = {};
  // The ninth byte stays zero, so strtol stops even after eight digits.
  if (bytes && length > 0) std::memcpy(head, bytes, length < 8 ? length : 8);
  return std::strtol(head, nullptr, 10);
}
