// Rights name command ids: the recorder compares the number, so a legacy
// right given by type name travels as the id of the recorder's own command
// table (linked here, so the two cannot drift apart).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "TCommand.h"
#include "cv1_security_commands.h"

const char *cv1_right_command_id(const char *word, char *id, int size) {
  if (!word || !*word || !id || size <= 0) return nullptr;
  bool number = true;
  for (const char *p = word; *p; p++)
    if (!std::isdigit(static_cast<unsigned char>(*p))) number = false;
  if (number || std::strcmp(word, "*") == 0)
    return std::snprintf(id, static_cast<size_t>(size), "%s", word) < size ? id : nullptr;
  for (const auto &row : TCommand::CommandTable) {
    if (row.id == 0 || row.name != word) continue;  // "invalid" is no command
    return std::snprintf(id, static_cast<size_t>(size), "%d", row.id) < size ? id : nullptr;
  }
  return nullptr;
}
