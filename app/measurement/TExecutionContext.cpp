/*
 * Copies four texts, null as empty, so their getters can hand out pointers that are never null.
 */
#include "measurement/TExecutionContext.h"

TExecutionContext::TExecutionContext(const char *user, const char *secret, const char *name, const char *version)
    : User(user != nullptr ? user : ""), Secret(secret != nullptr ? secret : ""), Name(name != nullptr ? name : ""),
      Version(version != nullptr ? version : "")
{
}
