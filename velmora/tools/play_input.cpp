// The player's hands on the X server: XTest moves the pointer and presses
// buttons, the wheel and keys as the mouse and the keyboard do; the display
// says where each thing shows on the screen (and why a person could not
// reach it). Every act is sent once and waited for until the windows took
// it; a thing that does not show in time, or input that does not do what a
// person expects of it, ends the step with what the screen showed.
#include "play_input.h"

#include <cairo.h>
#include <glib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "cvi_gtk.h"
#include "cvi_child_frame.h"
#include "cvi_list_geometry.h"
#include "cvi_model.h"
#include "cvi_table.h"
#include "cvi_userint.h"
// After the model's headers: Xlib's macros (None, Status) would rename theirs.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
// How long a window, a menu or a popup may take to show, and input sent to
// reach the windows, on a loaded machine: the bounds of a person's patience
// (PQ_PLAY_PATIENCE seconds, 30 unless set).
std::chrono::seconds patience() {
  const char *set = std::getenv("PQ_PLAY_PATIENCE");
  return std::chrono::seconds(set && std::atoi(set) > 0 ? std::atoi(set) : 30);
}

// How often a thing may lie beyond a scrolled panel's edge before it counts
// as out of reach (each time the wheel brings it nearer).
const int kMostScrolls = 40;

Display *g_display = nullptr;
unsigned long g_clicks = 0, g_keys = 0, g_wheelTurns = 0;
std::string g_trouble;

// The input sent to the program's windows, as the count of key and button
// events they will have taken once it has all arrived
// (cvi_gtk_input_events_taken), and since when it has been on its way.
unsigned long g_awaited = 0;
Clock::time_point g_awaitedSince;

// `events` key and button events sent (a press and a release each), to the
// program's windows unless they go to the window manager's frame.
void sent(unsigned long events, bool toProgram = true) {
  if (toProgram) {
    // Nothing was on its way: the wait for this input begins now.
    const unsigned long taken = cvi_gtk_input_events_taken();
    if (g_awaited <= taken) g_awaited = taken, g_awaitedSince = Clock::now();
    g_awaited += events;
  }
  XSync(g_display, False);
}

// True while input sent has not reached the program's windows: the server
// has made its events (each send is synced), the program reads and
// dispatches them (a round trip), and its windows count each key and button
// event they got. Input that has not arrived within the person's patience
// is what went wrong, said once; the player then goes on without it.
bool pending() {
  cvi_gtk_take_input();
  const unsigned long taken = cvi_gtk_input_events_taken();
  // More than was sent: input of others (a test's own keys) came too.
  if (taken >= g_awaited) {
    g_awaited = taken;
    return false;
  }
  if (Clock::now() - g_awaitedSince <= patience()) return true;
  if (g_trouble.empty())
    g_trouble = "the input did not reach the program's windows (" + std::to_string(g_awaited - taken) +
                " key and button events sent were not taken within " + std::to_string(patience().count()) + " s)";
  g_awaited = taken;
  return false;
}

void settle_input() {
  while (pending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void click_at(int y, int x, bool toProgram = true) {
  XTestFakeMotionEvent(g_display, -1, x, y, 0);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  XTestFakeButtonEvent(g_display, 1, False, 0);
  g_clicks++;
  sent(2, toProgram);
}

// The wheel: buttons 4 and 5 turn it up and down, 6 and 7 sideways.
void turn_wheel(const CviScreenAct &act) {
  XTestFakeMotionEvent(g_display, -1, act.x, act.y, 0);
  const unsigned button = act.sideways ? (act.notches < 0 ? 6 : 7) : (act.notches < 0 ? 4 : 5);
  for (int k = 0; k < std::abs(act.notches); k++) {
    XTestFakeButtonEvent(g_display, button, True, 0);
    XTestFakeButtonEvent(g_display, button, False, 0);
  }
  g_wheelTurns += static_cast<unsigned long>(std::abs(act.notches));
  sent(2 * static_cast<unsigned long>(std::abs(act.notches)));
}

// A key by its keysym, with Shift where the keyboard needs it for this sign
// and the modifier given held down.
bool press_keysym(KeySym sym, KeySym modifier = NoSymbol) {
  KeyCode code = XKeysymToKeycode(g_display, sym);
  if (code == 0) return false;
  const bool shifted = XkbKeycodeToKeysym(g_display, code, 0, 0) != sym && XkbKeycodeToKeysym(g_display, code, 0, 1) == sym;
  const KeyCode shift = XKeysymToKeycode(g_display, XK_Shift_L);
  const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(g_display, modifier);
  if (held) XTestFakeKeyEvent(g_display, held, True, 0);
  if (shifted) XTestFakeKeyEvent(g_display, shift, True, 0);
  XTestFakeKeyEvent(g_display, code, True, 0);
  XTestFakeKeyEvent(g_display, code, False, 0);
  if (shifted) XTestFakeKeyEvent(g_display, shift, False, 0);
  if (held) XTestFakeKeyEvent(g_display, held, False, 0);
  g_keys++;
  sent(2 + (shifted ? 2 : 0) + (held ? 2 : 0));
  return true;
}

int type(const std::string &text, std::string *why) {
  for (unsigned char ch : text) {
    // Latin-1 signs are their own keysyms.
    if (!press_keysym(static_cast<KeySym>(ch))) {
      *why = std::string("the keyboard has no key for \"") + static_cast<char>(ch) + "\"";
      return -1;
    }
  }
  return 0;
}

// A key by its keysym's name; "Control_L+End" holds the first key down.
int key(const std::string &name, std::string *why) {
  const size_t plus = name.find('+');
  const KeySym held = plus == std::string::npos ? NoSymbol : XStringToKeysym(name.substr(0, plus).c_str());
  const KeySym sym = XStringToKeysym(plus == std::string::npos ? name.c_str() : name.substr(plus + 1).c_str());
  if (sym == NoSymbol || (plus != std::string::npos && held == NoSymbol) || !press_keysym(sym, held)) {
    *why = "the keyboard has no key \"" + name + "\"";
    return -1;
  }
  return 0;
}

// Waits, keeping the windows in step with the model, while `look` says 1
// (what it looks for does not show yet): its last answer, 1 when the
// patience ran out.
int wait_to_show(const std::function<int()> &look) {
  const auto until = Clock::now() + patience();
  for (;;) {
    const int found = look();
    if (found != 1 || Clock::now() > until) return found;
    cvi_gtk_settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits until the windows have counted `more` inputs since `before`.
bool taken(unsigned long (*count)(void), unsigned long before, unsigned long more = 1) {
  const auto until = Clock::now() + patience();
  while (count() - before < more) {
    if (Clock::now() > until) return false;
    cvi_gtk_take_input();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using Look = std::function<int(int *y, int *x, CviScreenAct *act, std::string *why)>;

// Where a thing shows, with the acts a person does on the way to it done
// (the wheel turned over a scroll bar, a list's bar pressed): 0 with its
// pixel, -1 with why.
int reach(const Look &look, int *y, int *x, std::string *why) {
  for (int scrolls = 0;; scrolls++) {
    CviScreenAct act;
    const int found = wait_to_show([&] { return look(y, x, &act, why); });
    if (found == 1) *why += " (for " + std::to_string(patience().count()) + " s)";
    if (found != 2) return found == 0 ? 0 : -1;
    if (scrolls == kMostScrolls) return *why = "cannot be scrolled to", -1;
    if (act.notches != 0) {
      const unsigned long before = cvi_gtk_wheel_turns_taken();
      turn_wheel(act);
      if (!taken(cvi_gtk_wheel_turns_taken, before, static_cast<unsigned long>(std::abs(act.notches))))
        return *why = "lies in a panel that did not take the wheel", -1;
    } else {
      const unsigned long before = cvi_gtk_presses_taken();
      click_at(act.y, act.x);
      if (!taken(cvi_gtk_presses_taken, before)) return *why = "lies in a list whose scroll bar did not take the click", -1;
    }
    settle_input();
  }
}

int click(int panel, int control, std::string *why) {
  int y = 0, x = 0;
  const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
    return cvi_gtk_control_on_screen(panel, control, py, px, w, act);
  };
  if (reach(look, &y, &x, why) < 0) return -1;
  const unsigned long before = cvi_gtk_presses_taken();
  click_at(y, x);
  // A person types once the click took (the caret shows in the field): the
  // window manager may hold the press in its click-to-focus grab while keys
  // sent after it go straight to the window, into the field left before.
  if (!taken(cvi_gtk_presses_taken, before)) return *why = "did not take the click", -1;
  return 0;
}

// A menu pick: the bar's menu, then each entry once it shows, clicked once
// each, each read on the menus as they stand once the click before has
// reached the program (the bar's press opened it: its dimmer has run). The
// pick has reached the program when the last click picked the item named;
// anything else is what the person saw happen.
int menu(int panel, size_t depths, const PlayHands::MenuEntry &entry, std::string *why) {
  const unsigned long picks = cvi_gtk_menu_picks_taken();
  std::string label;
  for (size_t depth = 0; depth < depths; depth++) {
    settle_input();
    if (entry(depth, &label, why) < 0) return -1;
    int y = 0, x = 0;
    const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
      return cvi_gtk_menu_entry_on_screen(panel, label, depth, py, px, w, depth == 0 ? act : nullptr);
    };
    if (reach(look, &y, &x, why) < 0) {
      *why = (depth == 0 ? "menu \"" : "item \"") + label + "\" " + *why;
      return -1;
    }
    click_at(y, x);
  }
  settle_input();
  if (cvi_gtk_menu_picks_taken() == picks)
    return *why = "the click on \"" + label + "\" picked nothing (" +
                  (cvi_gtk_menu_open() ? "its menu stays open" : "its menu closed") + ")",
           -1;
  if (cvi_gtk_last_menu_pick() != label)
    return *why = "the click on \"" + label + "\" picked \"" + cvi_gtk_last_menu_pick() + "\"", -1;
  // The menus go as the pick is made; a person goes on once they have.
  if (wait_to_show([] { return cvi_gtk_menu_open() ? 1 : 0; }) != 0)
    return *why = "the menu stays open after the pick of \"" + label + "\"", -1;
  return 0;
}

bool grab_screen(const std::string &file, std::string *why);

// A menu read as a person reads it: the bar's menu and each entry on the
// way clicked once each, as for a pick; the last click opens the menu read.
// It has opened once the open menu shows other entries than before that
// click, and stands still once two looks after the windows drew agree: the
// screen is grabbed then and the entries kept. Escape closes the menus
// again, one press for each level that stays open.
int read_menu(int panel, size_t depths, const PlayHands::MenuEntry &entry, const std::string &file,
              PlayShownMenu *shown, std::string *why) {
  const auto texts = [panel] {
    std::vector<std::pair<std::string, bool>> out;
    for (const CviShownMenuEntry &e : cvi_gtk_open_menu_entries(panel)) out.push_back({e.text, e.dimmed});
    return out;
  };
  // Each Escape once the one before has closed its level; a look that
  // failed on the way leaves no menu open either.
  const auto close_menus = [&] {
    for (size_t level = 0; level <= depths && cvi_gtk_menu_open(); level++) {
      const auto open = texts();
      press_keysym(XK_Escape);
      settle_input();
      wait_to_show([&] { return !cvi_gtk_menu_open() || texts() != open ? 0 : 1; });
    }
  };
  const auto failed = [&] { return close_menus(), -1; };
  std::string label;
  std::vector<std::pair<std::string, bool>> before;
  for (size_t depth = 0; depth < depths; depth++) {
    settle_input();
    if (entry(depth, &label, why) < 0) return failed();
    int y = 0, x = 0;
    const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
      return cvi_gtk_menu_entry_on_screen(panel, label, depth, py, px, w, depth == 0 ? act : nullptr);
    };
    if (reach(look, &y, &x, why) < 0) {
      *why = (depth == 0 ? "menu \"" : "item \"") + label + "\" " + *why;
      return failed();
    }
    before = texts();
    click_at(y, x);
  }
  settle_input();
  std::vector<std::pair<std::string, bool>> now;
  if (wait_to_show([&] {
        now = texts();
        return !now.empty() && now != before ? 0 : 1;
      }) != 0)
    return *why = "the click on \"" + label + "\" opened no menu to read", failed();
  // Its first entry drawn and in front, as a person sees it (the last ones
  // of a menu taller than the screen lie in its scrolling part).
  int y = 0, x = 0;
  std::string whyNot;
  if (wait_to_show([&] { return cvi_gtk_menu_entry_on_screen(panel, now.front().first, depths, &y, &x, &whyNot); }) != 0)
    return *why = "entry \"" + now.front().first + "\" of the menu read " + whyNot, failed();
  for (bool still = false; !still;) {
    if (!grab_screen(file, why)) return failed();
    const auto again = texts();
    still = again == now;
    now = again;
  }
  for (const auto &e : now) shown->entries.push_back(PlayShownEntry{e.first, e.second});
  int height = 0;
  if (cvi_gtk_open_menu_box(panel, &shown->top, &height)) shown->bottom = shown->top + height;
  shown->screenHeight = DisplayHeight(g_display, DefaultScreen(g_display));
  close_menus();
  if (wait_to_show([] { return cvi_gtk_menu_open() ? 1 : 0; }) != 0)
    return *why = "the menus stay open after Escape", -1;
  return 0;
}

// A person looks into a bar's menu: a click on its title opens it (the
// bar's dimmer runs), Escape closes it again.
int look_into_menu(int panel, const std::string &label, std::string *why) {
  int y = 0, x = 0;
  const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
    return cvi_gtk_menu_entry_on_screen(panel, label, 0, py, px, w, act);
  };
  if (reach(look, &y, &x, why) < 0) return *why = "menu \"" + label + "\" " + *why, -1;
  click_at(y, x);
  settle_input();
  if (wait_to_show([] { return cvi_gtk_menu_open() ? 0 : 1; }) != 0)
    return *why = "menu \"" + label + "\" did not open under the click", -1;
  press_keysym(XK_Escape);
  settle_input();
  if (wait_to_show([] { return cvi_gtk_menu_open() ? 1 : 0; }) != 0)
    return *why = "menu \"" + label + "\" stays open after Escape", -1;
  return 0;
}

// A ring's item from the list its click opens, a list's row where it shows
// (its bar pressed until it does).
int select_item(int panel, int control, int index, std::string *why) {
  const cvi::Ctrl *c = cvi::find_ctrl(panel, control);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return *why = "has no such item", -1;
  const std::string label = c->items[static_cast<size_t>(index)].label;
  int y = 0, x = 0;
  if (c->style == CTRL_RING) {
    if (click(panel, control, why) < 0) return -1;
    const Look look = [&](int *py, int *px, CviScreenAct *, std::string *w) {
      return cvi_gtk_ring_item_on_screen(label, py, px, w);
    };
    if (reach(look, &y, &x, why) < 0) return *why = "item \"" + label + "\" " + *why, -1;
    click_at(y, x);
  } else if (c->style == CTRL_LIST_BOX || c->style == CTRL_CHECK_LIST) {
    const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
      return cvi_gtk_list_item_on_screen(panel, control, index, py, px, act, w);
    };
    if (reach(look, &y, &x, why) < 0) return -1;
    const unsigned long before = cvi_gtk_presses_taken();
    click_at(y, x);
    if (!taken(cvi_gtk_presses_taken, before)) return *why = "did not take the click", -1;
  } else {
    return *why = "is no list or ring a person picks from", -1;
  }
  settle_input();
  c = cvi::find_ctrl(panel, control);
  if (!c || c->index != index)
    return *why = "did not choose \"" + label + "\" under the click (it shows \"" +
                  (c && c->index >= 0 && c->index < static_cast<int>(c->items.size()) ? c->items[static_cast<size_t>(c->index)].label : "") +
                  "\")",
           -1;
  return 0;
}

int close_window(int panel, std::string *why) {
  int y = 0, x = 0;
  const Look look = [&](int *py, int *px, CviScreenAct *, std::string *w) {
    return cvi_gtk_close_button_on_screen(panel, py, px, w);
  };
  if (reach(look, &y, &x, why) < 0) return -1;
  const unsigned long before = cvi_gtk_closes_taken();
  // The frame's button is the window manager's: the program gets a request
  // to close, not the click.
  click_at(y, x, false);
  if (!taken(cvi_gtk_closes_taken, before)) return *why = "was not asked to close by its title bar's close button", -1;
  return 0;
}

// The screen's pixels of a box (clipped to the screen) as a PNG file.
bool grab(int top, int left, int height, int width, const std::string &file, std::string *why) {
  const int screenWidth = DisplayWidth(g_display, DefaultScreen(g_display));
  const int screenHeight = DisplayHeight(g_display, DefaultScreen(g_display));
  const int x0 = std::max(0, left), y0 = std::max(0, top);
  const int x1 = std::min(screenWidth, left + width), y1 = std::min(screenHeight, top + height);
  if (x1 <= x0 || y1 <= y0) return *why = "shows nothing on the screen", false;
  XImage *image = XGetImage(g_display, DefaultRootWindow(g_display), x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (!image) return *why = "cannot be read from the screen", false;
  cairo_surface_t *picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0);
  unsigned char *data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
  };
  const int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
  for (int y = 0; y < y1 - y0; y++)
    for (int x = 0; x < x1 - x0; x++) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const unsigned rgb = static_cast<unsigned>(((pixel & image->red_mask) >> rs) << 16 |
                                                 ((pixel & image->green_mask) >> gs) << 8 | ((pixel & image->blue_mask) >> bs));
      *reinterpret_cast<unsigned *>(data + y * stride + x * 4) = rgb;
    }
  cairo_surface_mark_dirty(picture);
  XDestroyImage(image);
  const bool written = cairo_surface_write_to_png(picture, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(picture);
  if (!written) *why = "cannot be written to \"" + file + "\"";
  return written;
}

// What a person sees of the panel, once the windows show what the program holds.
int shot(int panel, const std::string &file, std::string *why) {
  int top = 0, left = 0, height = 0, width = 0;
  const int found = wait_to_show([&] {
    const int box = cvi_gtk_panel_box_on_screen(panel, &top, &left, &height, &width, why);
    if (box == 0 && !cvi_gtk_windows_drawn()) return *why = "is not drawn yet", 1;
    return box;
  });
  if (found != 0) return -1;
  cvi_gtk_take_input();  // what the windows drew has reached the server
  return grab(top, left, height, width, file, why) ? 0 : -1;
}

// The whole screen, once the windows show what the program holds.
bool grab_screen(const std::string &file, std::string *why) {
  if (wait_to_show([] { return cvi_gtk_windows_drawn() ? 0 : 1; }) != 0) return *why = "the windows were not drawn", false;
  cvi_gtk_take_input();  // what the windows drew has reached the server
  return grab(0, 0, DisplayHeight(g_display, DefaultScreen(g_display)), DisplayWidth(g_display, DefaultScreen(g_display)),
              file, why);
}

// How often the wheel is turned toward a last line before it counts as out
// of reach, and by how many notches each time.
const int kMostWheelTurns = 200;
const int kNotchesPerTurn = 3;

// A table's last row, a list's or text box's last line, shown whole.
bool shows_last_line(int panel, int control) {
  const cvi::Ctrl *c = cvi::find_ctrl(panel, control);
  if (!c) return false;
  if (c->style == CTRL_TABLE) {
    int first = 0, shown = 0, rows = 0;
    GetCtrlAttribute(panel, control, ATTR_FIRST_VISIBLE_ROW, &first);
    GetCtrlAttribute(panel, control, ATTR_NUM_VISIBLE_ROWS, &shown);
    GetCtrlAttribute(panel, control, ATTR_NUM_ROWS, &rows);
    return first - 1 + shown >= rows;
  }
  const cvi::ListGeometry g = cvi::list_geometry(*c);
  return g.first + g.rows >= g.count;
}

int scroll_to_end(int panel, int control, bool byWheel, std::string *why) {
  const cvi::Ctrl *c = cvi::find_ctrl(panel, control);
  const bool table = c && c->style == CTRL_TABLE;
  if (!c || (!table && c->style != CTRL_TEXT_BOX && c->style != CTRL_LIST_BOX && c->style != CTRL_CHECK_LIST))
    return *why = "is no text box, list or table", -1;
  if (table && !byWheel) return *why = "is a table, whose bar the player does not press", -1;
  int rows = 0;
  if (table) GetCtrlAttribute(panel, control, ATTR_NUM_ROWS, &rows);
  const int last = table ? rows - 1 : cvi::list_geometry(*c).count - 1;
  if (last < 0) return *why = "holds no line", -1;
  int y = 0, x = 0;
  if (!byWheel) {
    // Its bar pressed below the thumb, page by page, until the line shows.
    const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
      return cvi_gtk_list_item_on_screen(panel, control, last, py, px, act, w);
    };
    return reach(look, &y, &x, why);
  }
  const Look look = [&](int *py, int *px, CviScreenAct *act, std::string *w) {
    return cvi_gtk_control_on_screen(panel, control, py, px, w, act);
  };
  for (int turns = 0; !shows_last_line(panel, control); turns++) {
    if (turns == kMostWheelTurns) return *why = "does not reach its last line by the wheel", -1;
    if (reach(look, &y, &x, why) < 0) return -1;
    CviScreenAct act;
    act.y = y, act.x = x, act.notches = kNotchesPerTurn;
    const unsigned long before = cvi_gtk_wheel_turns_taken();
    turn_wheel(act);
    if (!taken(cvi_gtk_wheel_turns_taken, before, kNotchesPerTurn)) return *why = "did not take the wheel", -1;
    settle_input();
  }
  return 0;
}

int see_last_line(int panel, int control, const std::string &file, std::string *why) {
  if (!grab_screen(file, why)) return -1;
  std::string line;
  if (cvi_gtk_last_line_on_screen(file.c_str(), panel, control, &line, why) < 0) return -1;
  std::printf("player: the last line shows on the screen: \"%s\"\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

int check_screen(const std::string &file, std::string *why) {
  if (!grab_screen(file, why)) return -1;
  const std::vector<std::string> faults = cvi_gtk_check_screen(file.c_str());
  if (faults.empty()) return 0;
  *why = "the screen (" + file + ") is not what the program draws:";
  for (const std::string &fault : faults) *why += " " + fault + ";";
  return -1;
}

// The mouse pressed on the title bar, moved there in a few steps and let
// go: the window follows the pointer and comes to the front.
int drag_title(int panel, int dy, int dx, std::string *why) {
  int y = 0, x = 0;
  const Look look = [&](int *py, int *px, CviScreenAct *, std::string *w) {
    return cvi_gtk_title_bar_on_screen(panel, py, px, w);
  };
  if (reach(look, &y, &x, why) < 0) return *why = "title bar " + *why, -1;
  const auto place = [panel](int attribute) {
    int value = 0;
    GetPanelAttribute(panel, attribute, &value);
    return value;
  };
  const cvi::Panel *p = cvi::find_panel(panel);
  int top = place(ATTR_TOP) + dy, left = place(ATTR_LEFT) + dx;
  cvi::child_move_limits(*p, &top, &left);
  const unsigned long before = cvi_gtk_presses_taken();
  XTestFakeMotionEvent(g_display, -1, x, y, 0);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  sent(1);
  if (!taken(cvi_gtk_presses_taken, before)) return *why = "did not take the press on its title bar", -1;
  const int steps = dy == 0 && dx == 0 ? 0 : 4;
  for (int k = 1; k <= steps; k++) {
    XTestFakeMotionEvent(g_display, -1, x + dx * k / steps, y + dy * k / steps, 0);
    sent(0);
    settle_input();
  }
  XTestFakeButtonEvent(g_display, 1, False, 0);
  g_clicks++;
  sent(1);
  settle_input();
  p = cvi::find_panel(panel);
  if (!p) return *why = "was closed by the drag", -1;
  const int nowTop = place(ATTR_TOP), nowLeft = place(ATTR_LEFT);
  if (nowTop != top || nowLeft != left)
    return *why = "stands at (" + std::to_string(nowLeft) + ", " + std::to_string(nowTop) + ") after the drag, not at (" +
                  std::to_string(left) + ", " + std::to_string(top) + ")",
           -1;
  const cvi::Panel *parent = cvi::find_panel(p->parent);
  for (int sibling : parent ? parent->children : std::vector<int>{}) {
    const cvi::Panel *s = cvi::find_panel(sibling);
    if (s && s != p && s->visible && s->zOrder > p->zOrder)
      return *why = "stays behind panel " + (s->constantName.empty() ? std::to_string(s->handle) : s->constantName) +
                    " after a press on its title bar",
             -1;
  }
  return 0;
}

std::string keep_screen(const std::string &name) {
  const char *folder = std::getenv("PQ_PLAY_SHOTS");
  const std::string file = std::string(folder && *folder ? folder : ".") + "/play-" + name + ".png";
  std::string why;
  return grab(0, 0, DisplayHeight(g_display, DefaultScreen(g_display)), DisplayWidth(g_display, DefaultScreen(g_display)),
              file, &why)
             ? file
             : "";
}

// ---- Popups --------------------------------------------------------------------------------
// A popup waits in its own loop for the person: it is answered from the
// main loop's timer while it shows, one act at a time, each once the one
// before has reached its window.


enum class Stage { Field, Focused, AllSelected, Typed, Entered, Suggesting, InFolder, Button, Clicked, Abandoned };
// What the answer waits for at each stage, in a person's words (said when
// a popup is left open).
const char *const kStageWaits[] = {
    "its field to show",
    "its field to take the focus after the click",
    "Ctrl+A to be sent into its field",
    "its field's text to be selected by Ctrl+A before typing",
    "the typed name to show in its field before Enter",
    "its list of suggestions to close after Escape",
    "the chooser to take the name after Enter",
    "its button to show",
    "it to close after its button was clicked",
    "it to close after Escape",
};
static_assert(sizeof(kStageWaits) / sizeof(*kStageWaits) == static_cast<size_t>(Stage::Abandoned) + 1);
struct Answering {
  unsigned long id = 0;  // the popup being answered
  std::string title, said, folder;
  bool fileChooser = false;
  PlayPopup answer;  // as the play names it, or its default button
  Stage stage = Stage::Field;
  bool locationAsked = false;
  std::string button;
  Clock::time_point since;  // its last act, or when it showed
};
Answering g_popup;
// When the popups' check last began, and the longest it took: a check held
// inside (by a wait while the windows take the input) shows as a long
// check, one that stopped being run as a long time since it began.
Clock::time_point g_lastLook;
Clock::duration g_longestLook{};
// When it last began, for the watch over it on its own thread.
std::atomic<Clock::rep> g_lookBegan{0};

std::string keep_screen(const std::string &name);

void popup_trouble(const std::string &what) {
  if (g_trouble.empty()) {
    const std::string kept = keep_screen("popup");
    g_trouble = "popup \"" + g_popup.title + "\" " + what + " (it shows: " + g_popup.said + ")" +
                (kept.empty() ? "" : "; the screen then: " + kept);
  }
  // Escape ends it as its cancel does, so the program goes on to where the
  // run stops.
  g_popup.stage = Stage::Abandoned;
  g_popup.since = Clock::now();
  press_keysym(XK_Escape);
}

void next_stage(Stage stage) {
  g_popup.stage = stage;
  g_popup.since = Clock::now();
}

void answer_popup() {
  const bool late = Clock::now() - g_popup.since > patience();
  int y = 0, x = 0;
  std::string why;
  switch (g_popup.stage) {
    case Stage::Field: {
      const int found = cvi_gtk_popup_field_on_screen(&y, &x, &why);
      if (found == 0) {
        click_at(y, x);
        next_stage(Stage::Focused);
      } else if (found == 1 && g_popup.fileChooser && !g_popup.locationAsked) {
        // A chooser that opens files shows the field for a typed name once
        // asked for it, as a person asks with Ctrl+L, once the chooser has
        // the keyboard: before, the keys go to the window below.
        if (cvi_gtk_popup_keys_go_to() == 0) {
          if (late) popup_trouble("never took the keyboard from the window below");
          return;
        }
        g_popup.locationAsked = true;
        press_keysym(XK_l, XK_Control_L);
      } else if (found < 0 || late) {
        popup_trouble("shows no field to type \"" + g_popup.answer.text + "\" into: " + why);
      }
      return;
    }
    case Stage::Focused:
      // The click gives the window and its field the focus once the window
      // manager has taken it (a loaded one takes its time): keys sent before
      // go to the window below.
      if (cvi_gtk_popup_keys_go_to() == 2) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_popup.since).count();
        std::fprintf(stderr, "player: popup \"%s\": its field took the focus %lld ms after the click\n",
                     g_popup.title.c_str(), static_cast<long long>(waited));
        next_stage(Stage::AllSelected);
      } else if (late) {
        popup_trouble("did not take the focus into its field when it was clicked");
      }
      return;
    case Stage::AllSelected:
      // What the field holds goes under the typed text.
      press_keysym(XK_a, XK_Control_L);
      next_stage(Stage::Typed);
      return;
    case Stage::Typed:
      // The field's text is selected once the field has handled the keys:
      // waited for up to the patience, as every act's effect is.
      if (!cvi_gtk_popup_field_all_selected()) {
        if (late) popup_trouble("did not select \"" + cvi_gtk_popup_field_text() + "\" in its field with Ctrl+A");
        return;
      }
      if (type(g_popup.answer.text, &why) < 0) return popup_trouble(why);
      // A name typed into a chooser is taken with Enter, as a person does:
      // its file opened or saved, or its folder gone into (then chosen with
      // the chooser's button).
      next_stage(g_popup.fileChooser ? Stage::Entered : Stage::Button);
      return;
    case Stage::Entered:
      if (cvi_gtk_popup_field_text() != g_popup.answer.text)
        return popup_trouble("shows \"" + cvi_gtk_popup_field_text() + "\" in its field, typed \"" + g_popup.answer.text + "\"");
      // A list of suggestions for the name typed would take the Enter: a
      // person closes it first, with Escape, once.
      if (cvi_gtk_popup_field_suggests()) {
        press_keysym(XK_Escape);
        next_stage(Stage::Suggesting);
        return;
      }
      press_keysym(XK_Return);
      next_stage(Stage::InFolder);
      return;
    case Stage::Suggesting:
      if (cvi_gtk_popup_field_suggests()) {
        if (late) popup_trouble("keeps its list of suggestions open under its field after Escape");
        return;
      }
      if (cvi_gtk_popup_field_text() != g_popup.answer.text)
        return popup_trouble("shows \"" + cvi_gtk_popup_field_text() + "\" in its field after Escape, typed \"" +
                             g_popup.answer.text + "\"");
      press_keysym(XK_Return);
      next_stage(Stage::InFolder);
      return;
    case Stage::InFolder:
      // The chooser looks the name up before it answers: a file's goes, a
      // folder's goes into the folder, whose button then chooses it.
      if (g_popup.folder == g_popup.answer.text || g_popup.folder + "/" == g_popup.answer.text)
        next_stage(Stage::Button);
      else if (late)
        popup_trouble(cvi_gtk_popup_field_suggests() ? "stays open after Enter in its field, a list of suggestions under it"
                                                     : "stays open after Enter in its field");
      return;
    case Stage::Button: {
      if (!g_popup.fileChooser && !g_popup.answer.text.empty() && cvi_gtk_popup_field_text() != g_popup.answer.text)
        return popup_trouble("shows \"" + cvi_gtk_popup_field_text() + "\" in its field, typed \"" + g_popup.answer.text + "\"");
      const int found = cvi_gtk_popup_button_on_screen(g_popup.answer.button, &y, &x, &g_popup.button, &why);
      if (found == 0) {
        click_at(y, x);
        next_stage(Stage::Clicked);
      } else if (found < 0 || late) {
        popup_trouble("cannot be answered " + std::to_string(g_popup.answer.button) + ": " + why);
      }
      return;
    }
    case Stage::Clicked:
      if (late) popup_trouble("stays open after its button \"" + g_popup.button + "\" was clicked");
      return;
    case Stage::Abandoned:
      return;
  }
}

// A popup that shows but never comes to stand where a person can use it.
struct Unready {
  unsigned long id = 0;
  Clock::time_point since;
};
Unready g_unready;

gboolean look_for_popups() {
  if (pending()) return G_SOURCE_CONTINUE;
  CviPopupOnScreen shown;
  std::string why;
  const int found = cvi_gtk_popup_on_screen(&shown, &why);
  if (found == 2 && shown.id != g_unready.id) g_unready = Unready{shown.id, Clock::now()};
  if (found == 2 && Clock::now() - g_unready.since > patience() && g_trouble.empty()) {
    g_trouble = "popup \"" + shown.title + "\" " + why + " (for " + std::to_string(patience().count()) + " s)";
    g_unready.since = Clock::now() + std::chrono::hours(1);  // said once
  }
  const bool shows = found == 1;
  // The popup answered has gone.
  if (g_popup.id && (!shows || shown.id != g_popup.id)) g_popup = Answering{};
  if (!shows) return G_SOURCE_CONTINUE;
  if (!g_popup.id) {
    g_popup.id = shown.id;
    g_popup.title = shown.title;
    g_popup.fileChooser = shown.fileChooser;
    g_longestLook = {};
    g_popup.said = shown.said;
    std::string why;
    if (!PlaySteps_TakeNamedPopup(shown.title, &g_popup.answer, &why)) {
      if (!PlaySteps_EveryPopupByDefault()) {
        // Not what the person expected to see: the step fails, naming it.
        popup_trouble(why);
        return G_SOURCE_CONTINUE;
      }
      g_popup.answer.button = shown.defaultAnswer;
    }
    next_stage(!g_popup.answer.text.empty() ? Stage::Field : Stage::Button);
  }
  g_popup.said = shown.said;
  g_popup.folder = shown.folder;
  answer_popup();
  return G_SOURCE_CONTINUE;
}

gboolean popup_tick(gpointer) {
  g_lastLook = Clock::now();
  g_lookBegan = g_lastLook.time_since_epoch().count();
  const gboolean again = look_for_popups();
  g_longestLook = std::max(g_longestLook, Clock::now() - g_lastLook);
  return again;
}

// Why a popup stayed open: what its answer waited for and for how long,
// and when the popups' check last ran (long ago when a wait of the
// program's own held it).
std::string left_open_why() {
  const auto ago = [](Clock::time_point t) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t).count()) + " s";
  };
  const std::string waited = g_popup.id ? std::string("the player's answer waited for ") +
                                              kStageWaits[static_cast<int>(g_popup.stage)] + " for " + ago(g_popup.since)
                                        : "the player did not find it standing where a person can use it";
  return waited + "; its check of the popups last began " + ago(g_lastLook) + " before, the longest took " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(g_longestLook).count()) + " s";
}

// The popups' check begins every 20 ms while the program's loop runs; one
// that has not begun for the person's patience is held by a wait of the
// program's own (or the program is stuck). Once in each such stall the
// program's threads' stacks go into its log (by gdb, where there is one),
// while the wait still holds: where it held is what explains a popup left
// open or a step that did not go on.
void watch_the_check() {
  const std::chrono::seconds stall = patience();  // read here: the environment is the main thread's
  std::thread([stall] {
    Clock::rep said = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const Clock::rep began = g_lookBegan;
      if (began == 0 || began == said || Clock::now() - Clock::time_point(Clock::duration(began)) < stall) continue;
      said = began;
      std::fprintf(stderr, "player: the check of the popups has not run for %lld s; the program's threads:\n",
                   static_cast<long long>(stall.count()));
      const std::string gdb =
          "gdb -p " + std::to_string(getpid()) + " -batch -ex 'thread apply all bt' </dev/null 1>&2 2>/dev/null";
      if (std::system(gdb.c_str()) != 0) std::fprintf(stderr, "player: (no stacks: gdb could not be run)\n");
    }
  }).detach();
}

std::string trouble() {
  // What the windows were sent and made has arrived (a menu's opening).
  cvi_gtk_take_input();
  if (!g_trouble.empty()) {
    std::string said;
    said.swap(g_trouble);
    return said;
  }
  const std::string opened = cvi_gtk_menu_opened_by_itself();
  return opened.empty() ? "" : "the " + opened + " opened by itself";
}

// The window manager a person has: its name, as it announces itself.
std::string window_manager() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  Window manager = 0;
  const Window root = DefaultRootWindow(g_display);
  if (XGetWindowProperty(g_display, root, XInternAtom(g_display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success && data && count == 1)
    manager = *reinterpret_cast<Window *>(data);
  if (data) XFree(data);
  if (!manager) return "none";
  data = nullptr;
  std::string name = "unnamed";
  if (XGetWindowProperty(g_display, manager, XInternAtom(g_display, "_NET_WM_NAME", False), 0, 64, False,
                         XInternAtom(g_display, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && count > 0)
    name.assign(reinterpret_cast<char *>(data), count);
  if (data) XFree(data);
  return name;
}

}  // namespace

bool PlayInput_Open(std::string *why) {
  if (g_display) return true;
  g_display = XOpenDisplay(nullptr);
  if (!g_display) {
    *why = "no X server to send input to";
    return false;
  }
  g_awaited = cvi_gtk_input_events_taken();
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(g_display, &event, &error, &major, &minor)) {
    XCloseDisplay(g_display);
    g_display = nullptr;
    *why = "the X server has no XTest extension";
    return false;
  }
  return true;
}

PlayHands PlayInput_Hands(void) {
  static guint popups = 0;
  if (!popups) {
    popups = g_timeout_add(20, popup_tick, nullptr);
    watch_the_check();
  }
  // A popup the hands could not answer (one never ready, or not ended by
  // Escape) takes its default in the end, so the run stops at the step
  // instead of waiting for ever.
  cvi_gtk_set_popup_limit(4 * patience().count(), [](const char *title) {
    if (!g_trouble.empty()) return;
    g_trouble = std::string("popup \"") + title + "\" was left open: " + left_open_why() +
                (g_popup.said.empty() ? "" : " (it shows: " + g_popup.said + ")");
    // Kept now, while it still shows.
    const std::string kept = keep_screen("popup");
    if (!kept.empty()) g_trouble += "; the screen then: " + kept;
  });
  PlayHands hands;
  hands.how = "by the X server on DISPLAY " + std::string(DisplayString(g_display)) + ", window manager " + window_manager();
  hands.click = click;
  hands.type = type;
  hands.key = key;
  hands.menu = menu;
  hands.lookIntoMenu = look_into_menu;
  hands.readMenu = read_menu;
  hands.select = select_item;
  hands.close = close_window;
  hands.shot = shot;
  hands.scrollToEnd = scroll_to_end;
  hands.seeLastLine = see_last_line;
  hands.dragTitle = drag_title;
  hands.checkScreen = check_screen;
  hands.trouble = trouble;
  hands.pending = pending;
  hands.keepScreen = keep_screen;
  hands.counts = [] {
    return std::to_string(g_clicks) + " clicks, " + std::to_string(g_keys) + " keys, " + std::to_string(g_wheelTurns) +
           " wheel turns";
  };
  return hands;
}
