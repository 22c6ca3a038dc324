// Tool bars in rows: each control keeps the place the panel file gives it
// (its home, remembered the first time the bar is fitted, as later fits move
// it), and a control whose home lies past the row's end starts the next row
// at the first control's left, those after it following at their homes'
// spacing. A wide enough row shows the file's layout again.
#include "toolbar_rows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cvi_userint.h"

namespace {

struct Home {
  int control, left, top;
};

struct Bar {
  std::string name;  // the panel's constant name: a handle used again is another bar
  std::vector<Home> homes;
};

std::map<int, Bar> g_bars;

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

std::vector<int> controls_of(int panel) {
  std::vector<int> controls;
  int control = 0;
  if (GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control) < 0) return controls;
  for (; control > 0; GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control)) controls.push_back(control);
  return controls;
}

// The bar's homes, recorded when the bar (or another under its handle) is
// first met, in the order of their left edges.
const std::vector<Home> &homes_of(int panel) {
  char name[256] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  std::vector<int> controls = controls_of(panel);
  Bar &bar = g_bars[panel];
  bool same = bar.name == name && bar.homes.size() == controls.size();
  for (size_t i = 0; same && i < controls.size(); i++)
    same = std::any_of(bar.homes.begin(), bar.homes.end(), [&](const Home &h) { return h.control == controls[i]; });
  if (!same) {
    bar.name = name;
    bar.homes.clear();
    for (int control : controls)
      bar.homes.push_back({control, ctrl_attr(panel, control, ATTR_LEFT), ctrl_attr(panel, control, ATTR_TOP)});
    std::stable_sort(bar.homes.begin(), bar.homes.end(), [](const Home &a, const Home &b) { return a.left < b.left; });
  }
  return bar.homes;
}

}  // namespace

int ToolbarRows_Fit(int panel, int width, bool apply) {
  const std::vector<Home> &homes = homes_of(panel);
  int first = -1, firstTop = 0, shift = 0, row = 0;
  for (const Home &h : homes) {
    if (!ctrl_attr(panel, h.control, ATTR_VISIBLE)) continue;
    if (first < 0) first = h.left, firstTop = h.top;
    int left = h.left - shift;
    const int right = left + ctrl_attr(panel, h.control, ATTR_WIDTH);
    if (right > width - 2 && left > first) {
      row++;
      shift = h.left - first;
      left = first;
    }
    if (!apply) continue;
    // A control the file keeps out of view (brought in while it shows)
    // sits in its row as the first control does.
    const int top = h.top < kToolbarRowHeight ? h.top : firstTop;
    SetCtrlAttribute(panel, h.control, ATTR_LEFT, left);
    SetCtrlAttribute(panel, h.control, ATTR_TOP, top + row * kToolbarRowPitch);
  }
  return kToolbarRowHeight + row * kToolbarRowPitch;
}
