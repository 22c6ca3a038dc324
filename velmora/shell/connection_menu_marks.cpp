// One row per generation code: the entry of the sub-menu, the items of the
// three links below it and the connected-device code they stand for.
#include "connection_menu_marks.h"

#include "cvi_userint.h"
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
const int kAllMarked[] = {571, 572, 573, 574, 558, 560, 561, 562, 563, 565, 567, 568};
enum { kLocalDriveItem = 574 };

int mark(int item, int checked) { return SetMenuBarAttribute(g_MenuHandle, item, ATTR_CHECKED, checked); }

}  // namespace

int Set_AttrChecked_Menu1Transfer(int link, int code) {
  int result = 0;
  for (int item : kAllMarked) result = mark(item, 0);
  Set_ConnectedDevice(0);
  if (link == 4) return mark(kLocalDriveItem, 1);
  if (link < 1 || link > 3) return result;
  for (const GenerationMarks &g : kGenerations) {
    if (g.code != code) continue;
    if (g.entry) result = mark(g.entry, 1);
    result = mark(g.items[link - 1], 1);
    Set_ConnectedDevice(g.connectedDevice >= 0 ? g.connectedDevice : Get_ProgrammType() == 2 ? 2 : 1);
  }
  return result;
}
