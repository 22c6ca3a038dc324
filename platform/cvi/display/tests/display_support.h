// Support of the display tests: a private X server (Xvfb) for the tests of
// one executable, outside tools (xdotool, import) run with a deadline while
// the caller keeps its windows alive, and screenshots held against the
// renderer's PNG files.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace display_test {

// How a start went: the program runs; the machine lacks it (not installed:
// the tests that need it are skipped); or it is installed and did not come
// up (a fault: the tests fail, saying why).
enum class Started { Ready, Missing, Failed };
// Starts Xvfb on a free display with a screen of the size given and sets
// DISPLAY, waiting until it reports its display however loaded the machine
// is (a limit guards only against a hang); why says what went wrong.
Started start_x_server(std::string *why, int width = 1280, int height = 1024);
// Starts a window manager (openbox) on that server, as a desktop has one,
// and waits until it manages windows, as the server is waited for.
Started start_window_manager(std::string *why);
// Ends the window manager alone: the server goes on without one.
void stop_window_manager();
// Ends the window manager, if any, and the server.
void stop_x_server();
// Whether the tools a test runs (xdotool, ImageMagick's import) are
// installed: Missing, naming the first that is not.
Started require_tools(const std::vector<std::string> &tools, std::string *why);

struct ToolResult {
  int status = -1;   // exit status, -1 when it did not end in time
  std::string out;   // what it wrote on stdout
};
// Runs a tool; `pump` runs while it works (the windows must answer it).
ToolResult run_tool(const std::vector<std::string> &argv, double timeoutSeconds, const std::function<void()> &pump);

// The X window whose title matches the pattern (a regular expression; never
// the screen's root, whose empty name "^$" would match), 0
// when none shows within the time.
unsigned long find_window(const std::string &pattern, double timeoutSeconds, const std::function<void()> &pump);

// Pixels that differ between two PNG files: anti-aliased text may differ by
// one step per channel. Names at most `maxNamed` of them ("x,y: #rrggbb vs #rrggbb").
struct PngDiff {
  bool loaded = false;
  int width = 0, height = 0;
  long differing = 0;
  std::vector<std::string> named;
};
// `top` and `left` place b inside a (a window's screenshot with a menu bar above the panel).
PngDiff compare_png(const std::string &a, const std::string &b, int top = 0, int left = 0, int maxNamed = 20);

// The pixels of a PNG file (0xRRGGBB, row by row); empty when it cannot be read.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned> rgb;
  unsigned at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  // How many pixels of the rectangle have exactly this colour.
  long count(unsigned colour, int top = 0, int left = 0, int bottom = 1 << 30, int right = 1 << 30) const;
};
Pixels read_png(const std::string &file);
// Whether a grab shows a box of the renderer's picture as the renderer drew
// it: the box (the picture's pixels) lies at (top, left) of the grab, holds
// ink (pixels darker than mid grey) and no pixel of it differs by more than
// a step or two of anti-aliasing per channel.
bool grab_shows(const Pixels &grab, int top, int left, const Pixels &picture, int boxTop, int boxLeft, int boxHeight,
                int boxWidth, std::string *why);

// The folder screenshots are kept in as test artefacts (made when missing).
std::string shots_dir();

// A new folder for the files a test types into a file chooser, named
// `<name>_XXXXXX` below the test's working folder rather than /tmp: GTK's
// chooser lists and sorts each folder of a path typed into it on the
// program's thread, and a /tmp holding hundreds of other runs' entries held
// it for minutes on a loaded machine. Empty when it cannot be made.
std::string typed_path_folder(const std::string &name);

}  // namespace display_test
