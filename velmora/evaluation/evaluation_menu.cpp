// Texts and measuring-system states of the evaluation menu items.
#include "evaluation_menu.h"

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation_menu_tables.h"
#include "shell/main_menu.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {
// Writes the texts of the evaluation menu items from tables, then the wording and dimming that
// depend on the measuring system. A message number is section 4 plus thousandths, so index 12
// becomes 4.012. Runs for menus that the program type does not keep are skipped.
float message_of(int index) { return 4.0f + static_cast<float>(index) / 1000.0f; }
}  // namespace

int MenuMessungVorbereiten(void) {
  int count = 0;
  const MenuTextRun *runs = EvaluationMenu_TextRuns(&count);
  const bool quantities = MainMenu_KeepsQuantityEvaluations();
  for (int r = 0; r < count; r++) {
    if (runs[r].feederMeasurement ? !MainMenu_KeepsFeederEntries() : !quantities) continue;
    for (int i = 0; i < runs[r].count; i++)
      SetMenuBarAttribute(g_MenuHandle, runs[r].items[i], ATTR_ITEM_NAME, LRST(message_of(runs[r].firstMessage + i)));
  }
  // The tables below serve the quantity menus, so they are not applied when those are not kept.
  if (!quantities) return 0;
  // Any value other than 1 or 3 takes the wording and dimming of systems 0, 2 and 4.
  bool system13 = messystemflag == 1 || messystemflag == 3;
  const MenuSystemText *texts = EvaluationMenu_SystemTexts(&count);
  for (int i = 0; i < count; i++)
    SetMenuBarAttribute(g_MenuHandle, texts[i].item, ATTR_ITEM_NAME,
                        LRST(message_of(system13 ? texts[i].message13 : texts[i].message024)));
  const MenuSystemDim *dims = EvaluationMenu_SystemDims(&count);
  for (int i = 0; i < count; i++)
    SetMenuBarAttribute(g_MenuHandle, dims[i].item, ATTR_DIMMED, (dims[i].dimmedFor13 ? system13 : !system13) ? 1 : 0);
  return 0;
}
