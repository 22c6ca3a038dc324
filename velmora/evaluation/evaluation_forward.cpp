// The registration table of the routines above the evaluation choice. The
// table is small (a few dozen rows): a linear search keeps it plain.
#include "evaluation_forward.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cvi_userint.h"

namespace {

// Dispatches calls by evaluation number and role text to function pointers held in one shared
// table. Registration fills the table; a call looks up its row and then tests the one pointer of
// its own signature, so a row without that pointer counts as a miss just like an absent row. A
// miss returns a neutral value to the caller, is counted on each call and is printed once per
// evaluation and role.
std::vector<EvalForwardRow> g_rows;
std::set<std::string> g_logged;
int g_misses = 0;

const char *kPrepare = "prepare";

// The result points into g_rows, so it holds only until the next registration or clear; the
// callers use it at once and don't keep it.
const EvalForwardRow *find(int evaluation, const char *role) {
  for (const EvalForwardRow &r : g_rows)
    if (r.evaluation == evaluation && std::strcmp(r.role, role) == 0) return &r;
  return nullptr;
}

// A missing routine is no failure of the caller: the module that owns it is
// not part of this program yet. Said once so the log stays readable.
void missing(int evaluation, const char *role) {
  g_misses++;
  std::string key = std::to_string(evaluation) + " " + role;
  // insert reports true only for a new key such as "3 prepare", which limits the printing while
  // g_misses still counts each call.
  if (g_logged.insert(key).second)
    std::fprintf(stderr, "evaluation: no routine registered for %s of evaluation %d\n", role, evaluation);
}

}  // namespace

void EvalForward_Register(const EvalForwardRow *rows, int count) {
  for (int i = 0; i < count; i++) {
    const EvalForwardRow &row = rows[i];
    // A row without a role could not be compared by strcmp, here or in find, so it never enters
    // the table.
    if (!row.role) continue;
    bool replaced = false;
    for (EvalForwardRow &r : g_rows)
      if (r.evaluation == row.evaluation && std::strcmp(r.role, row.role) == 0) {
        // The whole row is overwritten, not merged: a pointer that is null in the new row drops
        // the routine registered before.
        r = row;
        replaced = true;
      }
    if (!replaced) g_rows.push_back(row);
  }
}

void EvalForward_Clear(void) {
  g_rows.clear();
  // With the keys gone, a miss that was already printed is printed again.
  g_logged.clear();
  g_misses = 0;
}

int EvalForward_Misses(void) { return g_misses; }

int EvalForward_Ctrl(int evaluation, const char *role, int panel, int control, int event, void *callbackData) {
  const EvalForwardRow *r = find(evaluation, role);
  if (!r || !r->ctrl) {
    missing(evaluation, role);
    return 0;
  }
  return r->ctrl(panel, control, event, callbackData, 0, 0);
}

int EvalForward_Prepare(int evaluation, InfoBuffer *record, int kind, double begin, double end, int mode) {
  const EvalForwardRow *r = find(evaluation, kPrepare);
  if (!r || !r->prepare) {
    missing(evaluation, kPrepare);
    return 0;
  }
  return r->prepare(record, kind, begin, end, mode);
}

int EvalForward_Panel(int evaluation, const char *role, int panel) {
  const EvalForwardRow *r = find(evaluation, role);
  if (!r || !r->panel) {
    missing(evaluation, role);
    return -1;
  }
  return r->panel(panel);
}

int EvalForward_List(int evaluation, const char *role, int panel, int control, int value) {
  const EvalForwardRow *r = find(evaluation, role);
  if (!r || !r->list) {
    missing(evaluation, role);
    return 0;
  }
  return r->list(panel, control, value);
}

int EvalForward_Text(int evaluation, const char *role, int panel, const char *text) {
  const EvalForwardRow *r = find(evaluation, role);
  if (!r || !r->text) {
    missing(evaluation, role);
    return 0;
  }
  return r->text(panel, text);
}

void EvalForward_Plain(int evaluation, const char *role) {
  const EvalForwardRow *r = find(evaluation, role);
  if (!r || !r->plain) {
    missing(evaluation, role);
    return;
  }
  r->plain();
}

int EvalForward_Press(int evaluation, const char *role, int panel, int control) {
  // Starts as null so that the handler gets a defined value even if the attribute read stores
  // nothing.
  void *data = nullptr;
  GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &data);
  return EvalForward_Ctrl(evaluation, role, panel, control, EVENT_COMMIT, data);
}
