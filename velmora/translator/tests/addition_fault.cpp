/*
 * The hook compares the last captured row's number with the chosen entity and disarms itself
 * before refusing, so arming has to empty the rows first.
 */
#include "addition_fault.h"

#include "collection_fixture.h"
#include "xml/xml_formatter.h"

namespace {

int g_entity = 0;
bool g_armed = false;

bool may_add() {
  const bool due = g_entity == 0 ? g_rows.empty() : !g_rows.empty() && g_rows.back().number == g_entity;
  if (!g_armed || !due) return true;
  g_armed = false;
  return false;
}

}  // namespace

void refuse_addition_after_row(int entity) {
  g_rows.clear();
  g_entity = entity;
  g_armed = true;
  g_kxp_form_may_add = may_add;
}

void clear_addition_fault() {
  g_armed = false;
  g_kxp_form_may_add = nullptr;
}
