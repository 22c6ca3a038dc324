// The collection grows as panels are shown, and a panel stands in it once:
// a handle left behind after its panel was discarded would reach the window
// menu, the close-all loops and the refresh lists.
#include "panel_collection.h"

#include <cstring>
#include <memory>
#include <vector>

#include "cvi_userint.h"
#include "window_menu.h"

namespace {
// Keeps an ordered list of panel handles, each with nine integer attributes, between Create and
// Free. PanelCollection adds, removes and searches by operation number; the AddPanel and
// RemovePanel wrappers also call UpdateMenuWindows, which a direct call does not. The attribute
// functions and the index and refresh queries work on the same list. Without a list, queries find
// nothing and changes have no effect.
struct PanelCollectionEntry {
  int panel;
  int attributes[9];  // attributes 3..11
};
std::unique_ptr<std::vector<PanelCollectionEntry>> g_collection;

// The pointer leads into the vector, so it must not be kept across an add or removal.
PanelCollectionEntry *find_entry(int panel) {
  if (!g_collection) return nullptr;
  for (auto &entry : *g_collection)
    if (entry.panel == panel) return &entry;
  return nullptr;
}

// The name is asked of the panel each time; a failed query counts as no match.
bool has_name(int panel, const char *name) {
  char constantName[256] = "";
  return GetPanelAttribute(panel, ATTR_CONSTANT_NAME, constantName) >= 0 && std::strcmp(constantName, name) == 0;
}
}  // namespace

void PanelCollection_Create(void) { g_collection = std::make_unique<std::vector<PanelCollectionEntry>>(); }
void PanelCollection_Free(void) { g_collection.reset(); }
int PanelCollection_Exists(void) { return g_collection ? 1 : 0; }

int PanelCollection(int panel, int operation, const char *name) {
  if (!g_collection) return 0;
  auto &list = *g_collection;
  switch (operation) {
    case 0:
      for (size_t k = 0; k < list.size(); k++)
        if (list[k].panel == panel) {
          // Later entries move down one index, so a loop that removes panels by index should run
          // from the end.
          list.erase(list.begin() + static_cast<long>(k));
          return static_cast<int>(list.size());
        }
      return 0;
    case 1:
      // A new entry starts with all attributes 0.
      if (!find_entry(panel)) list.push_back(PanelCollectionEntry{panel, {0}});
      return static_cast<int>(list.size());
    case 2:
      if (!name) return 0;
      for (const auto &entry : list)
        if (has_name(entry.panel, name)) return entry.panel;
      return 0;
    default: return 0;
  }
}

int PanelCollection_AddPanel(int panel) {
  int count = PanelCollection(panel, 1, nullptr);
  UpdateMenuWindows();
  return count;
}

int PanelCollection_RemovePanel(int panel) {
  int count = PanelCollection(panel, 0, nullptr);
  UpdateMenuWindows();
  return count;
}

int PanelCollection_ExistPanel(const char *name) { return PanelCollection(0, 2, name); }

int PanelCollection_GetAttribute(int panel, int attribute, int *value) {
  PanelCollectionEntry *entry = find_entry(panel);
  // The range check keeps the slot within the array: attribute 3 is slot 0 and 11 is slot 8. On
  // -1, *value is left untouched.
  if (!entry || attribute < kPanelAttrRefreshKey || attribute > kPanelAttrRestoreCtrl) return -1;
  *value = entry->attributes[attribute - kPanelAttrRefreshKey];
  return 0;
}

int PanelCollection_SetAttribute(int panel, int attribute, int value) {
  PanelCollectionEntry *entry = find_entry(panel);
  if (!entry || attribute < kPanelAttrRefreshKey || attribute > kPanelAttrRestoreCtrl) return -1;
  entry->attributes[attribute - kPanelAttrRefreshKey] = value;
  return 0;
}

int PanelCollection_GetPanelFromIndex(int index) {
  if (!g_collection) return 0;
  // Tested before the range check, which would answer 0 for -1.
  if (index == -1) return static_cast<int>(g_collection->size());
  if (index < 0 || index >= static_cast<int>(g_collection->size())) return 0;
  return (*g_collection)[static_cast<size_t>(index)].panel;
}

int GetRefreshPanelHandles(int key, int *handles, int *keys) {
  if (!g_collection) return 0;
  int found = 0;
  for (const auto &entry : *g_collection) {
    // Key 0 also matches panels whose key was never set.
    if (entry.attributes[0] != key) continue;
    // Further matches are dropped, as the callers' arrays are full.
    if (found == kRefreshHandlesMax) break;
    handles[found] = entry.panel;
    keys[found] = entry.attributes[0];
    found++;
  }
  return found;
}
