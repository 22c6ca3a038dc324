/*
 * Routes the reference time through registered accessors; a missing getter or setter falls back
 * separately to the kept value, initially -1.
 */
#include "graph_reference.h"

namespace {
GraphReferenceAccess g_access{};
double g_kept = -1.0;
}  // namespace

void GraphReference_Register(const GraphReferenceAccess &access) { g_access = access; }

double GraphReference_Get(void) { return g_access.get ? g_access.get() : g_kept; }

void GraphReference_Set(double time) {
  if (g_access.set)
    g_access.set(time);
  else
    g_kept = time;
}
