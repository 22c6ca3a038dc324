// Every label of every shipped panel file fits where it is drawn, measured
// with the run-time's text metrics: a button's label inside the button, a
// ring's items inside the ring, a control's own label and a text message
// inside their panel and clear of the other controls. A label that does not
// fit is a fault of the panel file (the tool bar's texts ran into each other
// before its buttons showed pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "tools/panel_audit.h"

namespace fs = std::filesystem;
using namespace cvi;

namespace {

int ctrl_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}
std::string ctrl_text(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return v.asText();
}
int panel_int(int panel, int attribute) {
  int v = 0;
  GetPanelAttribute(panel, attribute, &v);
  return v;
}

struct Box {
  int top, left, height, width;
  bool overlaps(const Box &o) const {
    return top < o.top + o.height && o.top < top + height && left < o.left + o.width && o.left < left + width;
  }
};

// Width and height of a text in a font size, as the run-time measures it.
void measure(const std::string &text, int pointSize, int bold, int *height, int *width) {
  std::string font = "pq_fit_" + std::to_string(pointSize) + (bold ? "b" : "");
  CreateMetaFont(font.c_str(), VAL_DIALOG_META_FONT, pointSize, bold, 0, 0, 0);
  GetTextDisplaySize(text.c_str(), font.c_str(), height, width);
}

// Item labels carry their style in a prefix; the plain text is what shows.
std::string plain_label(const std::string &label) {
  char plain[512] = "";
  ListLabelStyle style;
  ParseListLabel(label.c_str(), plain, sizeof plain, &style);
  return plain;
}

bool is_button(int style) {
  return style == CTRL_COMMAND_BUTTON || style == CTRL_TOGGLE_BUTTON || style == CTRL_PICTURE_BUTTON;
}

// The faults of one panel, one line each.
std::vector<std::string> misfits(const std::string &file, int panel) {
  std::vector<std::string> out;
  Panel *p = find_panel(panel);
  if (!p) return out;
  int panelWidth = panel_int(panel, ATTR_WIDTH), panelHeight = panel_int(panel, ATTR_HEIGHT);
  auto where = [&](const Ctrl &c) {
    return file + " panel " + p->constantName + " control " + (c.constantName.empty() ? std::to_string(c.id) : c.constantName) + ": ";
  };
  std::vector<std::pair<const Ctrl *, Box>> bodies;
  for (const auto &kv : p->ctrls) {
    const Ctrl &c = *kv.second;
    if (c.style == CTRL_TIMER || c.style == CTRL_DECORATION || !ctrl_int(c, ATTR_VISIBLE)) continue;
    bodies.push_back({&c, {ctrl_int(c, ATTR_TOP), ctrl_int(c, ATTR_LEFT), ctrl_int(c, ATTR_HEIGHT), ctrl_int(c, ATTR_WIDTH)}});
  }
  for (const auto &[cp, body] : bodies) {
    const Ctrl &c = *cp;
    // Labels inside their control: buttons without a picture.
    if (is_button(c.style) && ctrl_text(c, ATTR_IMAGE_FILE).empty()) {
      int h, w;
      measure(ctrl_text(c, ATTR_LABEL_TEXT), ctrl_int(c, ATTR_TEXT_POINT_SIZE), ctrl_int(c, ATTR_TEXT_BOLD), &h, &w);
      if (w + 4 > body.width || h > body.height)
        out.push_back(where(c) + "label \"" + ctrl_text(c, ATTR_LABEL_TEXT) + "\" is " + std::to_string(w) + " x " +
                      std::to_string(h) + " in a button of " + std::to_string(body.width) + " x " + std::to_string(body.height));
    }
    if (c.style == CTRL_RING)
      for (const ListItem &it : c.items) {
        int h, w;
        measure(plain_label(it.label), ctrl_int(c, ATTR_TEXT_POINT_SIZE), ctrl_int(c, ATTR_TEXT_BOLD), &h, &w);
        if (w + 3 > body.width)
          out.push_back(where(c) + "item \"" + plain_label(it.label) + "\" is " + std::to_string(w) + " wide in a ring of " +
                        std::to_string(body.width));
      }
    // Texts beside their control: its own label, and a text message's text.
    Box text{};
    std::string what;
    if (c.style == CTRL_TEXT_MSG) {
      what = c.value.asText();
      measure(what, ctrl_int(c, ATTR_TEXT_POINT_SIZE), ctrl_int(c, ATTR_TEXT_BOLD), &text.height, &text.width);
      text.top = body.top;
      text.left = body.left;
    } else if (ctrl_int(c, ATTR_LABEL_VISIBLE) && !is_button(c.style)) {
      what = ctrl_text(c, ATTR_LABEL_TEXT);
      measure(what, ctrl_int(c, ATTR_LABEL_POINT_SIZE), ctrl_int(c, ATTR_LABEL_BOLD), &text.height, &text.width);
      text.top = ctrl_int(c, ATTR_LABEL_TOP);
      text.left = ctrl_int(c, ATTR_LABEL_LEFT);
    }
    if (what.empty()) continue;
    if (text.left < 0 || text.top < 0 || text.left + text.width > panelWidth || text.top + text.height > panelHeight)
      out.push_back(where(c) + "\"" + what + "\" leaves the panel");
    for (const auto &[op, other] : bodies)
      if (op != cp && text.overlaps(other))
        out.push_back(where(c) + "\"" + what + "\" runs into control " +
                      (op->constantName.empty() ? std::to_string(op->id) : op->constantName));
  }
  return out;
}

// A text that stands where a caption belongs: a numbered stand-in such as
// "Settings 9" or "Tab 1", or a bare number.
bool is_numbered_stand_in(const std::string &text) {
  static const std::regex numbered(R"(^\s*(Settings|Tab|Button|Control|Text|Label|Item)\s*[0-9]+\s*$)", std::regex::icase);
  return std::regex_match(text, numbered);
}
bool is_placeholder(const std::string &text) {
  static const std::regex bare(R"(^\s*[0-9]+\s*$)");
  return is_numbered_stand_in(text) || std::regex_match(text, bare);
}

// The controls of one panel that say nothing of what they do: a button
// without a picture and without a caption, or a placeholder where the
// caption, a state text or a ring's item belongs.
std::vector<std::string> unsaid(const std::string &file, int panel) {
  std::vector<std::string> out;
  Panel *p = find_panel(panel);
  if (!p) return out;
  for (const auto &kv : p->ctrls) {
    const Ctrl &c = *kv.second;
    std::string where = file + " panel " + p->constantName + " control " +
                        (c.constantName.empty() ? std::to_string(c.id) : c.constantName) + ": ";
    std::string label = ctrl_text(c, ATTR_LABEL_TEXT);
    // Toggle buttons show the state texts the program gives them; a command
    // button has only its caption.
    const bool command = c.style == CTRL_COMMAND_BUTTON && ctrl_text(c, ATTR_IMAGE_FILE).empty();
    if (command && label.empty()) out.push_back(where + "a button without a caption");
    if (command && is_placeholder(label)) out.push_back(where + "placeholder \"" + label + "\"");
    for (const std::string &text : {label, ctrl_text(c, ATTR_ON_TEXT), ctrl_text(c, ATTR_OFF_TEXT)})
      if (is_numbered_stand_in(text)) out.push_back(where + "placeholder \"" + text + "\"");
    if (c.style == CTRL_TEXT_MSG && is_placeholder(c.value.asText()))
      out.push_back(where + "placeholder \"" + c.value.asText() + "\"");
    if (c.style == CTRL_RING)
      for (const ListItem &it : c.items)
        if (is_numbered_stand_in(plain_label(it.label))) out.push_back(where + "item \"" + plain_label(it.label) + "\"");
  }
  return out;
}

// Every panel of every shipped file, loaded as the program loads it.
template <typename Check>
std::vector<std::string> check_shipped_panels(Check check, int *files, int *panels) {
  std::vector<std::string> faults;
  for (const auto &entry : fs::directory_iterator(VELMORA_UIR_DIR)) {
    if (entry.path().extension() != ".uir") continue;
    (*files)++;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    register_callback_stand_ins(text.str());
    std::string name = entry.path().filename().string();
    for (int id : panel_ids_of(text.str())) {
      int panel = LoadPanel(0, entry.path().c_str(), id);
      if (panel < 0) continue;  // child panels of the file load with their parent
      (*panels)++;
      for (const std::string &f : check(name, panel)) faults.push_back(f);
      DiscardPanel(panel);
    }
  }
  return faults;
}

TEST(ShippedPanelFiles, EveryControlSaysWhatItDoes) {
  EXPECT_TRUE(is_placeholder("Settings 9"));
  EXPECT_TRUE(is_placeholder("Tab 3"));
  EXPECT_TRUE(is_placeholder("2"));
  EXPECT_FALSE(is_placeholder("EN 50160"));
  EXPECT_FALSE(is_placeholder("L1"));
  cvi_test_reset();
  int files = 0, panels = 0;
  std::vector<std::string> faults = check_shipped_panels(unsaid, &files, &panels);
  EXPECT_GT(panels, 40);
  std::string list;
  for (const std::string &f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " controls say nothing of what they do:" << list;
  cvi_test_reset();
}

TEST(ShippedPanelFiles, EveryLabelFitsWhereItIsDrawn) {
  cvi_test_reset();
  int files = 0, panels = 0;
  std::vector<std::string> faults = check_shipped_panels(misfits, &files, &panels);
  EXPECT_GT(files, 20);
  EXPECT_GT(panels, 40);
  std::string list;
  for (const std::string &f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " labels do not fit:" << list;
  cvi_test_reset();
}

}  // namespace
