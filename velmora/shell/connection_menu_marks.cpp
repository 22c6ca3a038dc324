// One row per generation code: the entry of the sub-menu, the items of the
// three links below it and the connected-device code they stand for.
#include "connection_menu_marks.h"

#include "cvi_userint.h"
#include "main_menu.h"
#include "menu_state.h"
#include "program_type.h"
#include "vlm695.h"

namespace {

struct GenerationMarks {
  int code;
  int entry;     // 0: the sub-menu's own entry carries no mark
  int items[3];  // network, serial line, modem
  int connectedDevice;  // -1: by the active program type
};
const GenerationMarks kGenerations[] = {
    {569, 0, {571, 572, 573}, -1},
    {558, 558, {560, 561, 562}, 1},
    {563, 563, {565, 567, 568}, 4},
};
enum { kLocalDriveItem = 574 };

int mark(int item, int checked) { return SetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, checked); }

// The program type's menu keeps the generation's connection entries.
bool kept(const GenerationMarks &g) { return MenuState_KeepsEntry(g.code); }

// Every mark off, of the entries the menu keeps.
int clear_marks(void) {
  int result = 0;
  for (const GenerationMarks &g : kGenerations) {
    if (!kept(g)) continue;
    if (g.entry) result = mark(g.entry, 0);
    for (int item : g.items) result = mark(item, 0);
  }
  if (MainMenu_KeepsLocalDrive()) result = mark(kLocalDriveItem, 0);
  return result;
}

}  // namespace

int Set_AttrChecked_Menu1Transfer(int link, int code) {
  int result = clear_marks();
  Set_ConnectedDevice(0);
  if (link == 4) return MainMenu_KeepsLocalDrive() ? mark(kLocalDriveItem, 1) : result;
  if (link < 1 || link > 3) return result;
  for (const GenerationMarks &g : kGenerations) {
    if (g.code != code) continue;
    if (kept(g)) {
      if (g.entry) result = mark(g.entry, 1);
      result = mark(g.items[link - 1], 1);
    }
    Set_ConnectedDevice(g.connectedDevice >= 0 ? g.connectedDevice : Get_ProgrammType() == 2 ? 2 : 1);
  }
  return result;
}
