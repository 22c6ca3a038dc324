// Menu state is recomputed from scratch at every opening of the menu bar;
// only the station sub-menus made last time and the recorder-family cells
// are kept. Failing menu calls (an entry already removed) change nothing.
#include "menu_state.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "connection_services.h"
#include "custom_strings.h"
#include "cvi_userint.h"
#include "file_menu.h"
#include "ip_address_text.h"
#include "main_menu.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "velmora_main.h"
#include "vlm695.h"
#include "window_menu.h"

namespace {

// The addresses of these three are stored in the menu bar as callback data by connection_entries,
// so they must outlive each DimmerFunction run and cannot be locals.
int ptrflagcorvan = 0, ptrflag1b = 0, ptrflag1d = 0;

// Connection entries that carry station sub-menus, and the sub-menu each has now.
struct StationMenu {
  // Entry 0 marks an unused place in a set's menus array and is skipped when the menus are built.
  int entry;
  float firstText;
  MenuCallbackPtr emptyPopup;
  MenuCallbackPtr stationHandler;
  // Selects the stations to list: kNotDotted wants IP_Address_FormatCheck to return 1 for the
  // address, kDotted wants 0, and kModem wants a modem text that is not empty.
  enum Listed { kNotDotted, kDotted, kModem } listed;
};
// One set per configured program type. Places left out of the initialisers are zero, and the
// readers of both arrays treat zero as nothing to do.
struct StationMenus {
  int configuredType;
  int discarded[2];
  StationMenu menus[4];
};
// The connection dialogs above the shell answer these entries.
using namespace connection;
// Type 4 builds sub-menus under 565 and 568 only and loses entries 569 and 558; type 3 builds all
// four of its menus and loses only 569. Each entry named here must also be in kStationEntries, or
// it has no slot of its own.
const StationMenus kStationMenus[] = {
    {1, {558, 563}, {{571, 7.017f, MenuCallBack_Transfer_Ethernet, Menu1TransferSelect_ConPreDefStation_Ethernet, StationMenu::kNotDotted},
                     {573, 7.018f, MenuCallBack_Transfer_Modem, Menu1TransferSelect_ConPreDefStation_Modem, StationMenu::kModem}}},
    {2, {558, 563}, {{571, 7.017f, MenuCallBack_Transfer_Ethernet, Menu1TransferSelect_ConPreDefStation_Ethernet, StationMenu::kNotDotted},
                     {573, 7.018f, MenuCallBack_Transfer_Modem, Menu1TransferSelect_ConPreDefStation_Modem, StationMenu::kModem}}},
    {3, {569, 0}, {{560, 7.019f, MenuCallBack_Cx1_Ethernet, Menu1TransferCx1_ConPreDefStation_Ethernet, StationMenu::kNotDotted},
                   {562, 7.020f, MenuCallBack_Cx1_Modem, Menu1TransferCx1_ConPreDefStation_Modem, StationMenu::kModem},
                   {565, 7.021f, MenuCallBack_Cx2_Ethernet, Menu1TransferCx2_ConPreDefStation_Ethernet, StationMenu::kDotted},
                   {568, 7.022f, MenuCallBack_Cx2_Modem, Menu1TransferCx2_ConPreDefStation_Modem, StationMenu::kModem}}},
    {4, {569, 558}, {{565, 7.066f, MenuCallBack_Cx2_Ethernet, Menu1TransferCx2_ConPreDefStation_Ethernet, StationMenu::kDotted},
                     {568, 7.067f, MenuCallBack_Cx2_Modem, Menu1TransferCx2_ConPreDefStation_Modem, StationMenu::kModem}}},
};
// The position in this list is also the index into g_subMenus and g_built. Adding an entry means
// enlarging both arrays and the loops that count to 6.
const int kStationEntries[] = {571, 573, 560, 562, 565, 568};
int g_subMenus[6] = {0};

// Returns a reference so that the caller can store the new id; 0 means no sub-menu. An entry that
// is not listed gets a shared dummy instead of one of the real slots.
int &sub_menu_slot(int entry) {
  static int none = 0;
  for (int k = 0; k < 6; k++)
    if (kStationEntries[k] == entry) return g_subMenus[k];
  return none;
}

void dim(int entry, int dimmed) { SetMenuBarAttribute(g_MenuHandle, entry, ATTR_DIMMED, dimmed); }
void dim_all(std::initializer_list<int> entries, int dimmed) {
  for (int entry : entries) dim(entry, dimmed);
}

// The text is trimmed so that a field holding only blanks counts as empty in listed_stations.
std::string station_text(int station, int attribute) {
  char text[260] = "";
  GetStationAttr(station, attribute, text);
  Trim(text);
  return text;
}

int g_discardedFrom = 0;  // the menu bar whose unused generations are gone

// One station sub-menu as it is to show: the stations listed, each with the
// list's pointer to its index (a rebuilt list gives new pointers).
struct StationItem {
  std::string name;
  void *data;
  // Comparing the pointers too forces a rebuild when the list was made anew with the same names;
  // otherwise the items would keep the old list's pointers.
  bool operator==(const StationItem &o) const { return name == o.name && data == o.data; }
};

// Keeps the order of the station list and leaves out stations without a name. Attribute 2 is read
// as the name, 6 as the address and 3 as the modem text.
std::vector<StationItem> listed_stations(const StationMenu &menu, int stations) {
  std::vector<StationItem> items;
  for (int station = 0; station < stations; station++) {
    std::string name = station_text(station, 2);
    if (name.empty()) continue;
    std::string address = station_text(station, 6), modem = station_text(station, 3);
    bool listed = menu.listed == StationMenu::kModem    ? !modem.empty()
                  : menu.listed == StationMenu::kDotted ? IP_Address_FormatCheck(address.c_str()) == 0
                                                        : IP_Address_FormatCheck(address.c_str()) == 1;
    // The pointer becomes the item's callback data, which is how the station handler learns which
    // station was picked.
    if (listed) items.push_back({name, static_cast<void *>(get_station_number(station))});
  }
  return items;
}

// What each sub-menu was last built from. The bar runs its dimmer when it is
// opened and again when an item is picked; a sub-menu made anew in between
// would give the picked station item a new id and the pick would reach
// nothing, so a sub-menu is made anew only when what it shows has changed.
struct BuiltMenu {
  int bar = 0;
  std::string firstText;
  std::vector<StationItem> items;
};
BuiltMenu g_built[6];

// Same lookup as sub_menu_slot, so an entry's id and its record share one index and have to be
// changed together.
BuiltMenu &built_slot(int entry) {
  static BuiltMenu none;
  for (int k = 0; k < 6; k++)
    if (kStationEntries[k] == entry) return g_built[k];
  return none;
}

// Works out what the sub-menu should show, compares that with what it was built from, and replaces
// it only on a difference. Without stations the old sub-menu is discarded and the entry stays
// without one.
void build_station_menu(const StationMenu &menu, int stations) {
  int &slot = sub_menu_slot(menu.entry);
  BuiltMenu &built = built_slot(menu.entry);
  BuiltMenu wanted;
  wanted.bar = g_MenuHandle;
  wanted.firstText = LRST(menu.firstText);
  if (stations > 0) wanted.items = listed_stations(menu, stations);
  // Stays -1 if there is no sub-menu or the query fails. That can never equal the wanted count,
  // which is at least 1, so the menu is then rebuilt.
  int shown = -1;
  if (slot > 0) GetMenuBarAttribute(g_MenuHandle, slot, ATTR_NUM_MENU_ITEMS, &shown);
  // The extra 1 is the fixed first item: three listed stations must show as four items. Asking the
  // bar itself also notices a sub-menu that is gone while the record still matches.
  if (stations > 0 && shown == static_cast<int>(wanted.items.size()) + 1 && built.bar == wanted.bar &&
      built.firstText == wanted.firstText && built.items == wanted.items)
    return;
  if (slot > 0) DiscardSubMenu(g_MenuHandle, slot);
  // Slot and record are cleared before the early returns below, so a later run neither discards
  // the same id twice nor takes the old record for current.
  slot = 0;
  built = BuiltMenu{};
  if (stations < 1) return;
  slot = NewSubMenu(g_MenuHandle, menu.entry);
  if (slot <= 0) {
    slot = 0;
    return;
  }
  // The first item carries no station data and has its own callback, so it also works when no
  // station passed the filter.
  NewMenuItem(g_MenuHandle, slot, wanted.firstText.c_str(), -1, 0, menu.emptyPopup, nullptr);
  for (const StationItem &item : wanted.items)
    NewMenuItem(g_MenuHandle, slot, item.name.c_str(), -1, 0, menu.stationHandler, item.data);
  // Recorded only once the items have been added; after a failed NewSubMenu the record stays empty
  // and the next run tries again.
  built = wanted;
}

// A configured type that is not in the table gets no station menus and loses no entries.
void build_station_menus(int configuredType, int stations) {
  for (const StationMenus &set : kStationMenus) {
    if (set.configuredType != configuredType) continue;
    for (const StationMenu &menu : set.menus)
      if (menu.entry != 0) build_station_menu(menu, stations);
    // The type's unused generations go once from each menu bar; a rebuild
    // of the station lists finds them gone.
    if (g_discardedFrom != g_MenuHandle)
      for (int entry : set.discarded)
        if (entry) DiscardMenuItem(g_MenuHandle, entry);
    // The handle is kept rather than a plain done flag, so a newly loaded menu bar with another
    // handle has its entries discarded again.
    g_discardedFrom = g_MenuHandle;
  }
}

void graph_entries(void) {
  // A missing panel and a hidden one end in the same branch, because visible stays 0 unless the
  // panel reports otherwise.
  int tools = services::icon_graphpanel();
  int visible = 0;
  if (tools > 0) GetPanelAttribute(tools, ATTR_VISIBLE, &visible);
  std::initializer_list<int> others = {547, 548, 549, 550, 551, 552, 554, 555, 556};
  // Without a graph the entries would press buttons of no panel: they are
  // dimmed as for a hidden tool panel (the bar starts with them enabled).
  if (tools <= 0 || !visible) {
    dim_all({543, 544, 545}, 1);
    dim_all(others, 1);
    return;
  }
  // These three copy the state of buttons 4, 5 and 3, the same buttons menu_graph presses for
  // them. The remaining entries are simply enabled while the panel shows.
  MenuItemDimmUpdate(tools, 4, g_MenuHandle, 543);
  MenuItemDimmUpdate(tools, 5, g_MenuHandle, 544);
  MenuItemDimmUpdate(tools, 3, g_MenuHandle, 545);
  dim_all(others, 0);
}

// Evaluation entries: button on the evaluation-set panel, availability flags.
struct Evaluation {
  // An evaluation is offered when flags[flag] or flags[otherFlag] is set; -1 stands for no second
  // flag. Only entry 323 has one: 7 or 14.
  int entry, button, flag, otherFlag;
};
const Evaluation kEvaluations[] = {{18, 13, 2, -1}, {87, 12, 11, -1}, {112, 10, 3, -1}, {130, 9, 4, -1},
                                   {233, 11, 12, -1}, {267, 5, 5, -1}, {309, 4, 6, -1}, {323, 2, 7, 14},
                                   {355, 8, 9, -1},  {381, 7, 10, -1}};
// The four group bases 424, 448, 472 and 496 are switched here with the other main entries; the
// items below them are handled in m4_sub_entries.
const int kM4Entries[] = {399, 400, 401, 403, 424, 448, 472, 496, 520, 528, 536, 539};

// Not simply the opposite of systems13 below: a system flag outside 0 to 4 satisfies neither test.
bool system_0_2_4(void) {
  int system = services::messystemflag();
  return system == 0 || system == 2 || system == 4;
}

// Sub-entries of an enabled evaluation; the options panel is the first int
// of the evaluation's record.
void evaluation_sub_entries(int entry, void *record) {
  int options = *static_cast<int *>(record);
  // Copies the dimmed state of buttons on the options panel; each pair is menu entry, then button.
  auto follow = [options](std::initializer_list<std::pair<int, int>> pairs) {
    for (const auto &p : pairs) MenuItemDimmUpdate(options, p.second, g_MenuHandle, p.first);
  };
  // Enables an entry only if its name is found in the evaluation's record, and dims it otherwise.
  // The names are passed on with their trailing blank.
  auto by_name = [record](std::initializer_list<std::pair<int, const char *>> pairs) {
    for (const auto &p : pairs) MenuFreigeben(g_MenuHandle, p.first, p.second, record);
  };
  bool systems13 = services::messystemflag() == 1 || services::messystemflag() == 3;
  switch (entry) {
    case 18:
      dim_all({20, 25, 30, 35, 40, 45, 50, 55}, 0);
      if (system_0_2_4()) dim_all({60, 65, 70, 75, 80, 84, 85, 86}, 0);
      break;
    case 87:
      dim_all({89, 94, 99, 104}, 0);
      if (system_0_2_4()) dim_all({109, 110, 111}, 0);
      break;
    case 112: follow({{114, 4}, {118, 7}}); break;
    case 130:
      by_name({{132, "Urms "}, {136, "minUrms "}, {140, "maxUrms "}, {144, "Ump "}, {148, "minUmp "}, {152, "maxUmp "},
               {156, "Irms "}, {160, "minIrms "}, {164, "maxIrms "}, {168, "Imp "}, {172, "minImp "}, {176, "maxImp "}});
      if (system_0_2_4())
        by_name({{180, "P "}, {184, "minP "}, {188, "maxP "}, {192, "Q "}, {196, "minQ "}, {200, "maxQ "}, {204, "S "},
                 {208, "minS "}, {212, "maxS "}, {216, "Lambda "}, {220, "CosPhi "}, {224, "Arbeit "},
                 {227, "ArbeitQ "}, {230, "ArbeitS "}});
      break;
    case 233:
      by_name({{235, "UOver "}, {239, "UUnder "}, {243, "UV1Over "}, {247, "UV1Under "}});
      if (systems13) by_name({{251, "IOver "}, {255, "IUnder "}, {259, "UV2Over "}, {263, "UV2Under "}});
      break;
    case 267: follow({{269, 11}, {273, 9}, {277, 8}, {281, 10}, {285, 7}}); break;
    case 309: follow({{311, 4}, {315, 2}, {319, 3}}); break;
    case 323:
      SetMenuBarAttribute(g_MenuHandle, 325, ATTR_ITEM_NAME, LRS(7, 23));
      follow({{325, 11}});
      if (systems13) dim_all({330, 335, 340}, 1);
      follow({{354, 15}});
      break;
    case 355:
      // The same menu entries follow other buttons depending on the system: 357 follows button 11
      // for systems 1 and 3, and button 10 otherwise. 373 and 377 use the same buttons in both
      // cases.
      if (systems13)
        follow({{357, 11}, {361, 9}, {365, 6}, {369, 5}});
      else
        follow({{357, 10}, {361, 8}, {365, 4}, {369, 3}});
      follow({{373, 7}, {377, 2}});
      break;
    default: break;
  }
}

// The "M4" entries of the four feeder groups (base B) by item offset.
void m4_group_items(std::initializer_list<int> offsets, int dimmed) {
  // Offset 9, for example, reaches entries 433, 457, 481 and 505, one in each group.
  for (int base : {424, 448, 472, 496})
    for (int offset : offsets) dim(base + offset, dimmed);
}

// Enables every sub-entry first and then takes away what the flags rule out. It must run after the
// kM4Entries loop in evaluation_entries, which would otherwise enable 403, 536 and 539 again.
void m4_sub_entries(int *flags, void *record) {
  std::vector<int> all = {405, 407, 408, 409, 410, 411, 412, 414, 415, 416, 417, 418, 420, 421, 422, 423,
                          522, 523, 524, 525, 526, 527, 530, 531, 532, 533, 534, 535, 538, 541};
  // Offsets 2 to 23 from base 424 give 426 to 447, ending just before the next base 448; the last
  // group ends at 519.
  for (int base : {424, 448, 472, 496})
    for (int offset = 2; offset <= 23; offset++) all.push_back(base + offset);
  for (int entry : all) dim(entry, 0);
  int options = *static_cast<int *>(record), first = 0, second = 0;
  GetCtrlVal(options, 3, &first);
  GetCtrlVal(options, 4, &second);
  // A value of 1 in either control 3 or control 4 of the options panel is enough, and it dims
  // further entries in both blocks below.
  bool switchOn = first == 1 || second == 1;
  if (flags[13]) {
    dim_all({411, 527, 535}, 1);
    m4_group_items({9}, 1);
    if (switchOn) {
      dim_all({403, 525, 526, 533, 534}, 1);
      m4_group_items({7, 8, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23}, 1);
    }
  }
  // Not an alternative to the block above: with flags 13 and 17 both set the dimmed entries add
  // up, since neither block enables anything.
  if (flags[17]) {
    dim_all({407, 408, 409, 410, 412, 418, 522, 523, 524, 525, 530, 531, 532, 533, 536, 539}, 1);
    m4_group_items({4, 5, 6, 7, 10, 17}, 1);
    if (switchOn) {
      dim_all({403, 526, 534, 538, 541}, 1);
      m4_group_items({8}, 1);
    }
  }
}

// Starts with every evaluation dimmed, so that a missing evaluation-set panel or missing flags
// leave them that way at the early return.
void evaluation_entries(void) {
  int chooser = services::get_ChooseEvalSetHandle();
  int *flags = services::ChooseEvalSet_actual_button_visible();
  for (const Evaluation &e : kEvaluations) dim(e.entry, 1);
  const bool feeders = MainMenu_KeepsFeederEntries();
  if (feeders)
    for (int entry : kM4Entries) dim(entry, 1);
  if (chooser <= 0 || !flags) return;
  for (const Evaluation &e : kEvaluations) {
    // Dimmed and without a record is the starting assumption, so a button that cannot be read
    // leaves its entry dimmed.
    int dimmed = 1;
    void *record = nullptr;
    GetCtrlAttribute(chooser, e.button, ATTR_DIMMED, &dimmed);
    GetCtrlAttribute(chooser, e.button, ATTR_CALLBACK_DATA, &record);
    bool offered = flags[e.flag] != 0 || (e.otherFlag >= 0 && flags[e.otherFlag] != 0);
    // The record must exist, because evaluation_sub_entries reads the options panel from its first
    // int.
    if (!dimmed && offered && record) {
      dim(e.entry, 0);
      evaluation_sub_entries(e.entry, record);
    }
  }
  // The feeder entries have no row in kEvaluations. They depend on flags 13 and 17 and take their
  // record from button 6.
  if (feeders && (flags[13] || flags[17])) {
    for (int entry : kM4Entries) dim(entry, 0);
    void *record = nullptr;
    GetCtrlAttribute(chooser, 6, ATTR_CALLBACK_DATA, &record);
    if (record) m4_sub_entries(flags, record);
  }
}

// Sets the starting state for the file and definition entries; open_window_entries changes it
// afterwards according to the open panels.
void definition_entries(void) {
  int toolbar = GetMainToolbarPanel();
  // Flag 6 does not count here, so entry 576 stays dimmed with that connection alone.
  bool connected = get_verbindflag(1) || get_verbindflag(2) || get_verbindflag(3) || get_verbindflag(4);
  dim(576, connected ? 0 : 1);
  dim(13, 0);
  if (!g_DefFileLoaded) {
    dim(576, 1);
    dim_all({4, 3}, 0);
    SetCtrlAttribute(toolbar, 8, ATTR_DIMMED, 0);
    dim(13, 1);
  }
  dim(3, 0);
  SetCtrlAttribute(toolbar, 8, ATTR_DIMMED, 0);
  // Dimmed by default; open_window_entries enables it again when it finds a SETTING or AUSWERT
  // panel.
  dim(5, 1);
}

// The menu bar keeps only the pointer, so the data must stay alive for as long as the entry can be
// picked.
void attach(int entry, MenuCallbackPtr handler, void *data) {
  SetMenuBarAttribute(g_MenuHandle, entry, ATTR_CALLBACK_FUNCTION_POINTER, handler);
  SetMenuBarAttribute(g_MenuHandle, entry, ATTR_CALLBACK_DATA, data);
}

// Begins with the connection-dependent entries dimmed and then works through the flags. Later
// blocks override earlier ones, so the order decides what holds when several flags are set.
void connection_entries(void) {
  dim_all({581, 577, 583, 584}, 1);
  int active = Get_ProgrammType();
  bool k1 = get_verbindflag(1), k2 = get_verbindflag(2), k3 = get_verbindflag(3), k4 = get_verbindflag(4);
  bool k6 = get_verbindflag(6);
  bool type1or4 = active == 1 || active == 4;
  if (k1 || k2 || k3 || k4) {
    dim_all({586, 593, 594, 589, 587}, 0);
    dim_all({596, 629}, active == 2 ? 1 : 0);
    if (type1or4) dim_all({591, 590}, 0);
    // Has to follow the lines above, as it takes back entries they have just enabled. 593 stays
    // enabled, and install_firmware has a row for flag 4.
    if (k4) dim_all({587, 589, 590, 596, 629, 594}, 1);
  } else {
    dim_all({586, 589, 596, 629, 593, 594, 587}, 1);
    if (type1or4) dim_all({591, 590}, 1);
  }
  int transferDimmed = 0;
  GetCtrlAttribute(GetMainToolbarPanel(), 4, ATTR_DIMMED, &transferDimmed);
  dim(579, transferDimmed);
  if (k1 || k3 || k4) {
    dim(588, 0);
    // Dimmed while an ONLINE_ALL panel is already open.
    dim(581, PanelCollection_ExistPanel("ONLINE_ALL") ? 1 : 0);
    dim_all({577, 583, 584}, 0);
    // The callbacks of 583 and 584 receive the address of the matching variable. Flag 3 takes
    // precedence and uses ptrflag1b with 3; for flags 1 and 4 ptrflagcorvan is refreshed from
    // CORVAN1K2K() on each run.
    int *family = &ptrflagcorvan;
    if (k3) {
      ptrflag1b = 3;
      family = &ptrflag1b;
    } else {
      ptrflagcorvan = CORVAN1K2K();
    }
    attach(583, services::kalibriere_all, family);
    attach(584, services::getvlmstatus, family);
    attach(577, editrefrenzedef, nullptr);
    // Takes back the enabling of 588 at the top of this block.
    if (k4) dim(588, 1);
  } else {
    dim(588, 1);
  }
  if (k2) {
    ptrflag1d = 2;
    dim_all({581, 583, 584, 588, 577}, 0);
    // Comes after the block above, so with flag 2 set both entries carry ptrflag1d, whatever was
    // attached before.
    attach(583, services::kalibriere_all, &ptrflag1d);
    attach(584, services::getvlmstatus, &ptrflag1d);
    attach(577, editrefrenzedef, nullptr);
  }
  // Comes last so that it wins: 579 is enabled here even if the tool-bar button it copied was
  // dimmed.
  if (k6) {
    dim_all({579, 577, 593}, 0);
    dim_all({588, 587}, 1);
    attach(577, editrefrenzedef, nullptr);
  }
}

bool name_is(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// Adjusts the entries to the panels now open, so it must come after the functions that set their
// starting state. It also refreshes the edit cell: 0 by default, 1 if an evaluation panel is open.
// Menu item 13 and new_definition hand that value to Edit_Proc.
void open_window_entries(void) {
  int *cell = MainMenu_EditCell();
  if (cell) *cell = 0;
  dim(7, 0);
  int toolbar = GetMainToolbarPanel();
  // Index -1 asks for the number of panels instead of a panel.
  int count = PanelCollection_GetPanelFromIndex(-1);
  for (int index = 0; index < count; index++) {
    char name[256] = "";
    if (GetPanelAttribute(PanelCollection_GetPanelFromIndex(index), ATTR_CONSTANT_NAME, name) < 0) continue;
    if (name_is(name, {"AUSWERT", "PROTOKOLL", "OBER", "FLICKER", "RMS", "SYMMETR", "FREQUENZ", "EREIGNISS", "TRIG",
                       "RUND", "TRANS"})) {
      dim(13, 0);
      if (cell) *cell = 1;
    }
    if (name_is(name, {"SETTING"})) {
      dim(5, 0);
      dim_all({3, 13, 577}, 1);
      SetCtrlAttribute(toolbar, 8, ATTR_DIMMED, 1);
    }
    // AUSWERT is also in the first list, so an open evaluation enables 13 and 5 but blocks 7.
    if (name_is(name, {"AUSWERT"})) {
      dim(7, 1);
      dim(5, 0);
    }
    if (name_is(name, {"TRANSFER"})) dim_all({579, 7}, 1);
    if (name_is(name, {"VLMTIME"})) dim(586, 1);
  }
}

}  // namespace

// Both arguments are ignored. The order matters: definition_entries and connection_entries set
// starting states, open_window_entries corrects them, and the Get_init_change_def check has the
// last word on 577 and 576.
void DimmerFunction(int, int) {
  std::int32_t stations = 0;
  // The count starts at 0, so if nothing is written to it the run behaves as with an empty list
  // and removes the station sub-menus.
  GetStationAttr(0, 1, reinterpret_cast<char *>(&stations));  // the count comes through the out argument
  build_station_menus(GetProgrammType(), stations);
  graph_entries();
  evaluation_entries();
  definition_entries();
  connection_entries();
  open_window_entries();
  if (Get_init_change_def() == 0) dim_all({577, 576}, 1);
  UpdateMenuWindows();
}

// If the control cannot be read, dimmed stays 0 and the entry is enabled. Any other nonzero state
// is passed on as 1.
void MenuItemDimmUpdate(int panel, int control, int menuBar, int entry) {
  int dimmed = 0;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &dimmed);
  SetMenuBarAttribute(menuBar, entry, ATTR_DIMMED, dimmed ? 1 : 0);
}

// Returns the dimmed state it has set, not whether the name was found: 0 for found, 1 for not
// found. Index 0 is a valid find.
int MenuFreigeben(int menuBar, int entry, const char *name, void *record) {
  int found = services::GetInfoBufferFromEvaluationName(record, name) >= 0;
  SetMenuBarAttribute(menuBar, entry, ATTR_DIMMED, found ? 0 : 1);
  return found ? 0 : 1;
}

void MenuItemOffTextUpdate(int panel, int control, int menuBar, int entry) {
  char text[256] = "";
  GetCtrlAttribute(panel, control, ATTR_OFF_TEXT, text);
  // Limits the item name to 31 characters; an empty text is replaced by "Off" below.
  text[31] = '\0';
  SetMenuBarAttribute(menuBar, entry, ATTR_ITEM_NAME, text[0] ? text : "Off");
}

void MonMenuCallback(int, int, void *, int) {}

// Runs a graph entry by calling the callback of the matching button on the tool panel. 556 is the
// exception: it goes to print_html with the caller's panel.
void menu_graph(int, int menuItem, void *, int panel) {
  struct Entry {
    int item, button;
    CtrlCallbackPtr action;
    bool toggles;
  };
  static const Entry entries[] = {
      {543, 4, services::ZoomIn, false}, {544, 5, services::ZoomOut, false}, {545, 3, services::DisplayAll, false},
      {547, 9, services::zeit_abs_rel, true},   {548, 8, services::callbackline, true}, {549, 2, services::activplot, false},
      {550, 21, services::full_size, true},     {551, 18, services::printg, false},     {552, 19, services::clipboard, false},
      {554, 6, services::WriteValuesToTable, false}, {555, 20, services::data_file, false},
  };
  int tools = services::icon_graphpanel();
  if (menuItem == 556) {
    services::print_html(panel, 16, EVENT_COMMIT, nullptr, 0, 0);
    return;
  }
  for (const Entry &e : entries) {
    if (e.item != menuItem) continue;
    // A menu pick does not flip the button as a click would, so the value is inverted first and
    // the callback then finds the new state.
    if (e.toggles) {
      int value = 0;
      GetCtrlVal(tools, e.button, &value);
      SetCtrlVal(tools, e.button, value ? 0 : 1);
    }
    e.action(tools, e.button, EVENT_COMMIT, nullptr, 0, 0);
  }
}

// Brings the online and file-type windows back from their zoomed state. With a TRANSFER panel open
// it also enters that panel's path in the recent files and opens it through the menu.
int activate_fenster_icon(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (int online = PanelCollection_ExistPanel("ONLINE_ALL")) SetPanelAttribute(online, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
  int fileTypes = services::getActualFileTypeHandle();
  if (PanelCollection_ExistPanel("AUSWERT") && fileTypes > 0) SetPanelAttribute(fileTypes, ATTR_WINDOW_ZOOM, VAL_NO_ZOOM);
  if (int transfer = PanelCollection_ExistPanel("TRANSFER")) {
    char path[kRecentPathSize] = "";
    int length = 0;
    GetCtrlAttribute(transfer, 11, ATTR_STRING_TEXT_LENGTH, &length);
    // The path is read only if it fits with its terminating zero; a longer one leaves path empty.
    if (length >= 0 && length < kRecentPathSize) GetCtrlVal(transfer, 11, path);
    int entry = RecentlyUsedVerwalten(2, 0, path);
    // The text makes MenuCallback treat the item as a recent file. It is only read there, so
    // casting away const does no harm. If the opening succeeds, after_open closes the TRANSFER
    // panel.
    MenuCallback(g_MenuHandle, entry, const_cast<char *>("FileRecentlyUsed"), 0);
  }
  return 0;
}

// Returns 0 if the entry has no sub-menu at present or is not a station entry.
int MenuState_SubMenuOf(int entry) { return sub_menu_slot(entry); }

// Answers from the table, not from the menu bar: with type 4 the entries 569 and 558 give false. A
// type without a set keeps everything.
bool MenuState_KeepsEntry(int entry) {
  for (const StationMenus &set : kStationMenus)
    if (set.configuredType == GetProgrammType())
      for (int gone : set.discarded)
        if (gone == entry) return false;
  return true;
}

// Forgets the ids and records without touching the menu bar. Clearing g_discardedFrom makes the
// next run discard the unused entries again.
void MenuState_ResetForTests(void) {
  for (int &slot : g_subMenus) slot = 0;
  for (BuiltMenu &built : g_built) built = BuiltMenu{};
  ptrflagcorvan = ptrflag1b = ptrflag1d = 0;
  g_discardedFrom = 0;
}
