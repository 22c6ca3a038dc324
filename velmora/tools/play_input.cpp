// The player's hands on the X server: XTest moves the pointer and presses
// buttons and keys as the keyboard and the mouse do; the display finds each
// control on the screen (and says why when a person could not).
#include "play_input.h"

#include <chrono>
#include <thread>

#include "cvi_gtk.h"
#include "cvi_model.h"
// After the model's headers: Xlib's macros (None, Status) would rename theirs.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display *g_display = nullptr;
// Input sent, and how much of it the program's windows have taken.
unsigned long g_sent = 0, g_taken = 0;

void sent(unsigned long events) {
  g_sent += events;
  XSync(g_display, False);
}

// A key by its keysym, with Shift where the keyboard needs it for this sign.
bool press_keysym(KeySym sym) {
  KeyCode code = XKeysymToKeycode(g_display, sym);
  if (code == 0) return false;
  const bool shifted = XkbKeycodeToKeysym(g_display, code, 0, 0) != sym && XkbKeycodeToKeysym(g_display, code, 0, 1) == sym;
  KeyCode shift = XKeysymToKeycode(g_display, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(g_display, shift, True, 0);
  XTestFakeKeyEvent(g_display, code, True, 0);
  XTestFakeKeyEvent(g_display, code, False, 0);
  if (shifted) XTestFakeKeyEvent(g_display, shift, False, 0);
  sent(shifted ? 2 : 1);
  return true;
}

// A window just shown is mapped by the server and placed by the window
// manager a moment later (longer on a loaded machine): the control is
// looked for again for a while before the step fails.
const auto kShowPatience = std::chrono::seconds(20);
// How long a click sent may take to reach the window on a loaded machine.
const auto kInputPatience = std::chrono::seconds(30);

int click(int panel, int control, std::string *why) {
  int y = 0, x = 0;
  const auto until = std::chrono::steady_clock::now() + kShowPatience;
  while (cvi_gtk_control_on_screen(panel, control, &y, &x, why) < 0) {
    if (std::chrono::steady_clock::now() > until) return -1;
    cvi_gtk_settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const unsigned long before = cvi_gtk_presses_taken();
  XTestFakeMotionEvent(g_display, -1, x, y, 0);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  XTestFakeButtonEvent(g_display, 1, False, 0);
  sent(1);
  // A person types once the click took (the caret shows in the field): the
  // window manager may hold the press in its click-to-focus grab while keys
  // sent after it go straight to the window, into the field left before.
  const auto patience = std::chrono::steady_clock::now() + kInputPatience;
  while (cvi_gtk_presses_taken() == before) {
    if (std::chrono::steady_clock::now() > patience) return *why = "did not take the click", -1;
    cvi_gtk_take_input();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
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

int key(const std::string &name, std::string *why) {
  KeySym sym = XStringToKeysym(name.c_str());
  if (sym == NoSymbol || !press_keysym(sym)) {
    *why = "the keyboard has no key \"" + name + "\"";
    return -1;
  }
  return 0;
}

// A menu the program fills as it opens (its dimmer, the window list, the
// stations) may grow or move once more as it comes up, and a click sent to
// where an entry first showed then lands on its neighbour or beside the
// menu: an entry is clicked once it has stood still for a moment.
const auto kMenuStill = std::chrono::milliseconds(150);
struct SeenEntry {
  int panel = 0, y = 0, x = 0;
  size_t depth = 0;
  std::string label;
  std::chrono::steady_clock::time_point since;
};
SeenEntry g_seen;

int menu(int panel, const std::string &label, size_t depth, std::string *why) {
  int y = 0, x = 0;
  const int found = cvi_gtk_menu_entry_on_screen(panel, label, depth, &y, &x, why);
  if (found != 0) return found;
  const auto now = std::chrono::steady_clock::now();
  if (g_seen.panel != panel || g_seen.label != label || g_seen.depth != depth || g_seen.y != y || g_seen.x != x) {
    g_seen = SeenEntry{panel, y, x, depth, label, now};
    return 1;
  }
  if (now - g_seen.since < kMenuStill) return 1;
  g_seen = SeenEntry{};
  XTestFakeMotionEvent(g_display, -1, x, y, 0);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  XTestFakeButtonEvent(g_display, 1, False, 0);
  sent(1);
  return 0;
}

bool menu_open() { return cvi_gtk_menu_open() != 0; }

// A click on the bar beside its items closes the open menu, as a person
// does.
void close_menu() {
  int y = 0, x = 0;
  if (cvi_gtk_open_menu_on_screen(&y, &x) < 0) return;
  XTestFakeMotionEvent(g_display, -1, x, y, 0);
  XTestFakeButtonEvent(g_display, 1, True, 0);
  XTestFakeButtonEvent(g_display, 1, False, 0);
  sent(1);
}

// Until the windows took the input sent: the server made its events (each
// send is synced) and the program reads and dispatches them; one tick more
// lets what they posted to the model's queue show there. Counting what the
// windows saw instead waits for ever for a click a menu's grab swallows,
// or runs ahead when a window takes one the player did not count.
bool pending() {
  if (g_taken == g_sent) return false;
  g_taken = g_sent;
  cvi_gtk_take_input();
  return true;
}

}  // namespace

bool PlayInput_Open(std::string *why) {
  if (g_display) return true;
  g_display = XOpenDisplay(nullptr);
  if (!g_display) {
    *why = "no X server to send input to";
    return false;
  }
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
  PlayHands hands;
  hands.click = click;
  hands.type = type;
  hands.key = key;
  hands.menu = menu;
  hands.menuOpen = menu_open;
  hands.closeMenu = close_menu;
  hands.pending = pending;
  hands.picksTaken = cvi_gtk_menu_picks_taken;
  return hands;
}
