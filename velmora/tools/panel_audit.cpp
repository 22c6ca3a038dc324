// What the audit checks, panel by panel, as the renderer draws it: texts are
// measured with the renderer's own text metrics at the place and in the font
// it draws them, so a text the audit passes is one the screen shows whole.
#include "panel_audit.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_draw.h"
#include "cvi_model.h"
#include "cvi_render.h"
#include "cvi_userint.h"

using namespace cvi;

namespace {

int stub_ctrl(int, int, int, void *, int, int) { return 0; }
int stub_panel(int, int, void *, int, int) { return 0; }
void stub_menu(int, int, void *, int) {}
void stub_dimmer(int, int) {}

// Controls the panels place over each other on purpose. One row per kind of
// pair: the file, the panel, a pattern of each control's name, and why they
// may share their place. A pair is allowed when one name matches each pattern.
struct AllowedOverlap {
  const char *file, *panel, *first, *second, *why;
};
const AllowedOverlap kAllowedOverlaps[] = {
    {"graph_d.uir", "GRPANEL", "GRPANEL_CANVAS", "GRPANEL_GRAPH", "the zoom rectangle is drawn on a canvas over the graph"},
    {"trigger.uir", "RMSPAGE", "RMSPAGE_(LOW|HIGH|CHANGE)(_PP)?_[0-9]+", "RMSPAGE_(LOW|HIGH|CHANGE)(_PP)?_[0-9]+",
     "a channel's lower, upper and change thresholds share one field; the page shows the one its kind ring chooses"},
    {"trigger.uir", "OSZIPAGE", "OSZIPAGE_(SINE|PHASE|PEAK|CURVE|LEVEL)(_PP)?_[0-9]+",
     "OSZIPAGE_(SINE|PHASE|PEAK|CURVE|LEVEL)(_PP)?_[0-9]+",
     "a channel's waveform trigger kinds share one field; the page shows the one its kind ring chooses"},
    // A strip over the lower edge of the chosen tab button joins it to its page.
    {"NominalAndLimitValues.uir", "NOMINAL", "NOMINAL_TAB[0-9]+", "NOMINAL_JOIN",
     "the strip joins the chosen tab button to its page"},
    {"hwdef.uir", "HWSETTING", "HWSETTING_(ANALOG|DIGITAL)", "HWSETTING_STRIP", "the strip joins the chosen tab button to its page"},
    {"online.uir", "ONLINE_SETTINGS", "ONLINE_SETTINGS_(OSZI|TRANS|DIGITAL)", "ONLINE_SETTINGS_STRIP",
     "the strip joins the chosen tab button to its page"},
    {"NominalAndLimitValues.uir", "TAB1", "TAB1_FREQUENCY", "TAB1_FREQUENCY_CV2",
     "the nominal frequency of each recorder generation; only the one of the recorder set up shows"},
    {"hwdef.uir", "HWANALOG", "HWANALOG_QUANTITY_[0-9]+", "HWANALOG_QUANTITY_TEXT_[0-9]+",
     "a channel's quantity text shows the chosen quantity in front of its choice"},
    {"hwdef.uir", "HWSETTING", "HWSETTING_SYSTEM", "HWSETTING_SYSTEM_LIST",
     "the measuring-system list is hidden until its ring is clicked, then drops down below it"},
    {"FileTyp_.uir", "TRANSFER", "TRANSFER_ALL_ON", "TRANSFER_ALL_OFF",
     "the all-on and all-off buttons share one place; switching brings the button of the other action to the front"},
    {"vlm695.uir", "PROTO_2", "PROTO_2_(WORDTEMPLATE|FIND_TEMPLATE)", "PROTO_2_(MACROFILE|FIND_MACRO)",
     "the Word template and its browse button stand in place of the export macro's in the automatic report mode"},
    {"vlmins.uir", "VLMINS", "VLMINS_LOG", "VLMINS_PACKAGES", "the package list is hidden when the dialog opens; the log takes its place"},
};

bool allowed(const std::string &file, const std::string &panel, const std::string &a, const std::string &b) {
  for (const AllowedOverlap &o : kAllowedOverlaps) {
    if (file != o.file || panel != o.panel) continue;
    const std::regex first(o.first), second(o.second);
    if ((std::regex_match(a, first) && std::regex_match(b, second)) || (std::regex_match(a, second) && std::regex_match(b, first)))
      return true;
  }
  return false;
}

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
int panel_int(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return static_cast<int>(v.asInt());
}

struct Box {
  int top = 0, left = 0, height = 0, width = 0;
  bool overlaps(const Box &o) const {
    return top < o.top + o.height && o.top < top + height && left < o.left + o.width && o.left < left + width;
  }
};

Box body(const Ctrl &c) {
  return {ctrl_int(c, ATTR_TOP), ctrl_int(c, ATTR_LEFT), ctrl_int(c, ATTR_HEIGHT), ctrl_int(c, ATTR_WIDTH)};
}

std::string name_of(const Ctrl &c) { return c.constantName.empty() ? std::to_string(c.id) : c.constantName; }

// The renderer's width of a text in a pixel size.
int text_width(const std::string &text, int size, bool bold) {
  static cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t *cr = cairo_create(surface);
  return static_cast<int>(std::ceil(measure_text(cr, text, "Sans", size, bold)));
}

std::string plain_label(const std::string &label) {
  char plain[512] = "";
  ListLabelStyle style;
  ParseListLabel(label.c_str(), plain, sizeof plain, &style);
  return plain;
}

// What of a control a person sees: a text message on no background is only
// its text (an empty one shows nothing), whatever box the file gives it.
Box seen(const Ctrl &c) {
  Box b = body(c);
  if (c.style == CTRL_TEXT_MSG && ctrl_int(c, ATTR_TEXT_BGCOLOR) == VAL_TRANSPARENT) {
    const std::string text = c.value.asText();
    const int size = ctrl_int(c, ATTR_TEXT_POINT_SIZE);
    b.width = text.empty() ? 0 : text_width(text, size, ctrl_int(c, ATTR_TEXT_BOLD) != 0);
    b.height = text.empty() ? 0 : size;
  }
  return b;
}

bool is_button(int style) {
  return style == CTRL_COMMAND_BUTTON || style == CTRL_TOGGLE_BUTTON || style == CTRL_PICTURE_BUTTON;
}

bool shows_picture(const Ctrl &c) {
  const std::string file = ctrl_text(c, ATTR_IMAGE_FILE);
  int bitmap = 0;
  if (file.empty() || GetBitmapFromFile(file.c_str(), &bitmap) < 0) return false;
  DiscardBitmap(bitmap);
  return true;
}

// Whether a control takes part in the layout a person sees.
bool shown(const Ctrl &c) { return c.style != CTRL_TIMER && ctrl_int(c, ATTR_VISIBLE); }

// The texts a control shows inside itself, each with the width it gets there
// (the renderer clips a button's to its face and a field's to its box).
struct Inner {
  std::string text;
  int room;
  int size;
  bool bold;
};
std::vector<Inner> inner_texts(const Ctrl &c, const Box &b) {
  std::vector<Inner> out;
  // A button shows its picture in place of any text; one whose picture
  // cannot be read falls back to its text, as the renderer does.
  if (is_button(c.style) && shows_picture(c)) return out;
  const int size = ctrl_int(c, ATTR_TEXT_POINT_SIZE);
  const bool bold = ctrl_int(c, ATTR_TEXT_BOLD) != 0;
  // A toggle or a switch shows the text of its state, its label where that has none.
  const bool stated = c.style == CTRL_TOGGLE_BUTTON || c.style == CTRL_BINARY_SWITCH;
  if (stated)
    for (int state : {ATTR_ON_TEXT, ATTR_OFF_TEXT}) {
      const std::string text = ctrl_text(c, state);
      out.push_back({text.empty() ? ctrl_text(c, ATTR_LABEL_TEXT) : text, b.width - 2, size, bold});
    }
  else if (is_button(c.style))
    out.push_back({ctrl_text(c, ATTR_LABEL_TEXT), b.width - 2, size, bold});
  if (c.style == CTRL_RING)
    for (const ListItem &it : c.items) out.push_back({plain_label(it.label), b.width - 3, size, bold});
  // A text field shows its value from 3 pixels in: a value the program put
  // there (a span's date and time) is read whole or not at all.
  if (c.style == CTRL_STRING && !c.value.asText().empty()) out.push_back({c.value.asText(), b.width - 4, size, bold});
  return out;
}

// A numbered stand-in where a caption belongs ("Settings 9", "Tab 1",
// "Item 3"), and a caption that says nothing: such a stand-in or a bare
// number (a ring's or a list's item may well be a number).
bool numbered_stand_in(const std::string &text) {
  static const std::regex pattern(R"(\s*(Settings|Tab|Button|Control|Text|Label|Item)\s*[0-9]+\s*)", std::regex::icase);
  return std::regex_match(text, pattern);
}
bool placeholder(const std::string &text) {
  static const std::regex bare(R"(\s*[0-9]+\s*)");
  return numbered_stand_in(text) || std::regex_match(text, bare);
}

std::string panel_text(const Panel &p, int attribute) {
  Value v;
  panel_attr_get(p, attribute, &v);
  return v.asText();
}

bool blank(const std::string &text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A control's own label, or a text message's text: what stands beside
// controls, with the box it takes. False where it shows none.
bool outer_text(const Ctrl &c, Box *t, std::string *text) {
  const bool titled = c.style == CTRL_GRAPH || c.style == CTRL_STRIP_CHART;
  if (c.style == CTRL_TEXT_MSG) {
    *text = c.value.asText();
    t->top = ctrl_int(c, ATTR_TOP);
    t->left = ctrl_int(c, ATTR_LEFT);
    t->width = text_width(*text, ctrl_int(c, ATTR_TEXT_POINT_SIZE), ctrl_int(c, ATTR_TEXT_BOLD) != 0);
    t->height = ctrl_int(c, ATTR_TEXT_POINT_SIZE);
  } else if (ctrl_int(c, ATTR_LABEL_VISIBLE) && !is_button(c.style) && !titled) {
    *text = ctrl_text(c, ATTR_LABEL_TEXT);
    t->top = ctrl_int(c, ATTR_LABEL_TOP);
    t->left = ctrl_int(c, ATTR_LABEL_LEFT);
    t->width = text_width(*text, ctrl_int(c, ATTR_LABEL_POINT_SIZE), ctrl_int(c, ATTR_LABEL_BOLD) != 0);
    t->height = ctrl_int(c, ATTR_LABEL_POINT_SIZE);
  }
  return !text->empty();
}

struct PanelAudit {
  const std::string &file;
  const AuditScreen &screen;
  std::vector<std::string> &faults;

  void fault(const Panel &p, const std::string &what) {
    faults.push_back(file + ": panel " + p.constantName + ": " + what);
  }

  void check(const Panel &p, bool topLevel) {
    const int width = panel_int(p, ATTR_WIDTH), height = panel_int(p, ATTR_HEIGHT);
    const int bars = panel_int(p, ATTR_SCROLL_BARS);
    const bool scrollsDown = bars == VAL_VERT_SCROLL_BAR || bars == VAL_BOTH_SCROLL_BARS;
    const bool scrollsRight = bars == VAL_HORIZ_SCROLL_BAR || bars == VAL_BOTH_SCROLL_BARS;
    if (topLevel) {
      // A window of its own: its frame, title and menu bar on the screen too.
      const int frame = panel_int(p, ATTR_FRAME_THICKNESS);
      const int title = panel_int(p, ATTR_TITLEBAR_VISIBLE) ? panel_int(p, ATTR_TITLEBAR_THICKNESS) : 0;
      const int outerHeight = height + title + panel_int(p, ATTR_MENU_HEIGHT) + 2 * frame, outerWidth = width + 2 * frame;
      const std::string at = std::to_string(screen.width) + " x " + std::to_string(screen.height);
      if (outerHeight > screen.height && !scrollsDown)
        fault(p, "is " + std::to_string(outerHeight) + " high with its frame and does not scroll: taller than the " + at + " screen");
      if (outerWidth > screen.width && !scrollsRight)
        fault(p, "is " + std::to_string(outerWidth) + " wide with its frame and does not scroll: wider than the " + at + " screen");
    }
    // A caption bar says whose window it is; the window manager's bar of a
    // window of its own as much as the bar of a panel inside another.
    if (panel_int(p, ATTR_TITLEBAR_VISIBLE) && blank(panel_text(p, ATTR_TITLE)))
      fault(p, "has a title bar with no caption");
    std::vector<const Ctrl *> visible;
    for (const auto &kv : p.ctrls)
      if (shown(*kv.second)) visible.push_back(kv.second.get());
    for (const Ctrl *c : visible) {
      const Box b = seen(*c);
      const std::string where = "control " + name_of(*c) + " ";
      if (b.top < 0 || b.left < 0 || (b.top + b.height > height && !scrollsDown) || (b.left + b.width > width && !scrollsRight))
        fault(p, where + "lies outside its panel (" + std::to_string(b.left) + "," + std::to_string(b.top) + " " +
                     std::to_string(b.width) + " x " + std::to_string(b.height) + " in " + std::to_string(width) + " x " +
                     std::to_string(height) + ")");
      bool blank = false;  // said once, though both texts of a toggle are empty
      for (const Inner &t : inner_texts(*c, b)) {
        if (is_button(c->style) ? placeholder(t.text) : numbered_stand_in(t.text))
          fault(p, where + "shows the placeholder \"" + t.text + "\"");
        if (t.text.empty()) {
          if (is_button(c->style) && !blank) fault(p, where + "is a button with neither text nor picture");
          blank = true;
          continue;
        }
        const int w = text_width(t.text, t.size, t.bold);
        if (w > t.room)
          fault(p, where + "cuts \"" + t.text + "\": " + std::to_string(w) + " pixels in " + std::to_string(t.room));
        else if (is_button(c->style) && t.size > b.height)
          fault(p, where + "cuts \"" + t.text + "\": " + std::to_string(t.size) + " pixels high in " +
                       std::to_string(b.height));
      }
      check_outer_text(p, *c, visible, width, height);
    }
    for (size_t i = 0; i < visible.size(); i++)
      for (size_t j = i + 1; j < visible.size(); j++) {
        const Ctrl &a = *visible[i], &b = *visible[j];
        if (a.style == CTRL_DECORATION || b.style == CTRL_DECORATION) continue;  // frames hold controls
        if (seen(a).overlaps(seen(b)) && !allowed(file, p.constantName, name_of(a), name_of(b)))
          fault(p, "controls " + name_of(a) + " and " + name_of(b) + " overlap");
      }
    for (size_t i = 0; i < visible.size(); i++)
      for (size_t j = i + 1; j < visible.size(); j++) {
        Box a, b;
        std::string first, second;
        if (outer_text(*visible[i], &a, &first) && outer_text(*visible[j], &b, &second) && a.overlaps(b) &&
            !allowed(file, p.constantName, name_of(*visible[i]), name_of(*visible[j])))
          fault(p, "labels of controls " + name_of(*visible[i]) + " and " + name_of(*visible[j]) + " overlap: \"" +
                       first + "\" and \"" + second + "\"");
      }
    for (int child : p.children)
      if (const Panel *c = find_panel(child)) {
        const int top = panel_int(*c, ATTR_TOP), left = panel_int(*c, ATTR_LEFT);
        if (top < 0 || left < 0 || (top + panel_int(*c, ATTR_HEIGHT) > height && !scrollsDown) ||
            (left + panel_int(*c, ATTR_WIDTH) > width && !scrollsRight))
          fault(p, "child panel " + c->constantName + " lies outside it");
        check(*c, false);
      }
  }

  // A control's own label and a text message's text stand beside controls:
  // inside the panel and over no other control.
  void check_outer_text(const Panel &p, const Ctrl &c, const std::vector<const Ctrl *> &visible, int width, int height) {
    Box t;
    std::string text;
    if (!outer_text(c, &t, &text)) return;
    const std::string where = "control " + name_of(c) + " ";
    if (placeholder(text)) fault(p, where + "shows the placeholder \"" + text + "\"");
    // Above the client area lies the panel's title bar, where it has one.
    if (t.top < 0)
      fault(p, where + "shows \"" + text + "\" " +
                   (panel_int(p, ATTR_TITLEBAR_VISIBLE) ? "under the title bar" : "above the panel's top"));
    else if (t.left < 0 || t.left + t.width > width || t.top + t.height > height)
      fault(p, where + "shows \"" + text + "\" partly outside the panel");
    for (const Ctrl *o : visible)
      if (o != &c && o->style != CTRL_DECORATION && t.overlaps(seen(*o)))
        fault(p, where + "shows \"" + text + "\" over control " + name_of(*o));
  }

};

}  // namespace

namespace {

// The panel files name the program's callbacks; stand-ins of every name let
// them load without the program.
void register_callback_stand_ins(const std::string &text) {
  static std::deque<std::string> names;
  static const std::regex named(R"(^\s*(Callback|Dimmer)\s*=\s*(\S+))");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, named)) continue;
    names.push_back(m[2]);
    CviCallbackEntry e{names.back().c_str(), stub_ctrl, stub_panel, stub_menu, stub_dimmer};
    cvi_register_callbacks(&e, 1);
  }
}

std::vector<int> panel_ids_of(const std::string &text) {
  std::vector<int> ids;
  static const std::regex head(R"(^\[Panel (\d+)\]\s*$)");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, head)) ids.push_back(std::stoi(m[1]));
  }
  return ids;
}

}  // namespace

static std::string g_pictures;

void audit_keep_pictures(const std::string &folder) { g_pictures = folder; }

static void caption_children(const std::string &file, const Panel &p, PanelCaptioner captioner) {
  for (int child : p.children)
    if (const Panel *c = find_panel(child)) {
      int handle = c->handle;
      captioner(file, c->constantName, &handle);
      caption_children(file, *c, captioner);
    }
}

std::vector<std::string> audit_panel_file(const std::string &path, const AuditScreen &screen, int *panels,
                                          PanelCaptioner captioner, PanelCloser closer) {
  std::vector<std::string> faults;
  std::ifstream in(path);
  if (!in) return {path + ": cannot be read"};
  std::stringstream text;
  text << in.rdbuf();
  register_callback_stand_ins(text.str());
  const size_t slash = path.find_last_of('/');
  const std::string file = path.substr(slash + 1);
  // Pictures the panels name lie beside the panel file, as in the program folder.
  cvi_set_panel_file_dir(slash == std::string::npos ? "." : path.substr(0, slash).c_str());
  PanelAudit audit{file, screen, faults};
  for (int id : panel_ids_of(text.str())) {
    // Child panels of the file load with their parent and are checked there.
    const int panel = LoadPanel(0, path.c_str(), id);
    if (panel < 0) continue;
    int shown = panel;
    if (const Panel *p = find_panel(panel)) {
      if (captioner) {
        captioner(file, p->constantName, &shown);
        if (const Panel *q = find_panel(shown)) caption_children(file, *q, captioner);
      }
    }
    if (const Panel *p = find_panel(shown)) {
      (*panels)++;
      audit.check(*p, true);
      if (!g_pictures.empty()) cvi_render_panel_png(shown, (g_pictures + "/" + file + "-" + p->constantName + ".png").c_str());
    }
    if (shown != panel) {
      if (closer) closer(shown);
      else DiscardPanel(shown);
    }
    DiscardPanel(panel);
  }
  return faults;
}
