/*
 * Extracts the text between the first <name> tag and its closing tag from a search reply, leaving
 * name empty when either is missing.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "device_search.h"

void SearchReply_Name(const char *reply, int length, char *name) {
  name[0] = '\0';
  if (!reply || length <= 0) return;
  std::string_view text(reply, static_cast<size_t>(length));
  text = text.substr(0, std::min(text.find('\0'), text.size()));  // the reply is read as a C text
  size_t open = text.find("<name>");
  if (open == std::string_view::npos) return;
  open += 6;
  size_t close = text.find("</name>", open);
  if (close == std::string_view::npos) return;
  // Longer names are cut, so the caller's buffer needs kFoundNameLength + 1 bytes.
  size_t n = std::min<size_t>(close - open, kFoundNameLength);
  std::memcpy(name, text.data() + open, n);
  name[n] = '\0';
}
