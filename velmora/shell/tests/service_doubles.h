// Test doubles of the services above the shell (definition registry and
// files, mailbox, remote-control folder): they record each call among the
// stand-ins' panel calls ("read_def path 0 0 0") and answer from hooks.
#pragma once

#include <vector>

#include "win_treeview.h"

// Registers the doubles and forgets their answers and the stand-ins' state.
void ServiceDoubles_Reset(void);

// Integer keys of the definition (default: every key missing).
typedef int (*DefinitionIntLookup)(const char *key, int count, int *values);
void Standins_SetDefinitionLookup(DefinitionIntLookup lookup);
// String and float keys: the value text, or null when missing.
typedef const char *(*DefinitionStringLookup)(const char *key);
void Standins_SetDefinitionStrings(DefinitionStringLookup lookup);
void LinkStandins_SetDefinitionValues(DefinitionStringLookup lookup);
// The opened definition's measuring-system code.
void ServiceDoubles_SetMessystem(int system);
// read_def: kStandinByExistence answers -1 for a missing file, 0 otherwise.
enum { kStandinByExistence = -1000 };
void Standins_SetReadDefResult(int result);
void Standins_SetWriteDefResult(int result);    // default 1000 bytes
void Standins_SetMailboxReply(const char *reply);  // vlmtalk's reply (default "")

// The export item tree's notifications the double kept, oldest first.
struct StandinTreeNotification {
  HTREEITEM item;
  int mask, event;
};
std::vector<StandinTreeNotification> Standins_TreeNotifications(void);
