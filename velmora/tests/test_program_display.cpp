// The program on a real X server, as a person starts and uses it: its main
// window maps quickly and shows the model's pixels, a menu click opens the
// station list, what is typed there is stored, an idle program uses no CPU,
// and closing the main window ends it with status 0. Skipped when no X
// server can be started. Screenshots stay in build/display-shots.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "display_support.h"

using namespace display_test;
namespace fs = std::filesystem;

extern char **environ;

namespace {

// How long a wait on the program or the X server may last: a loaded machine
// slows both many times over, and the bound is only there to end a hang.
constexpr double kPatience = 60.0;
constexpr int kToolSeconds = 30;

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// CPU seconds the process used so far (user and system).
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProgramDisplay : public ::testing::Test {
 protected:
  std::string why;
  fs::path folder;
  pid_t program = 0;

  // The screen, and whether a window manager runs on it as on a desktop.
  int screenWidth = 1280, screenHeight = 1024;
  bool desktop = false;

  void SetUp() override {
    // The person's mouse and keys are xdotool's, the screenshots import's.
    Started started = require_tools({"xdotool", "import"}, &why);
    if (started == Started::Ready) started = start_x_server(&why, screenWidth, screenHeight);
    if (started == Started::Ready && desktop) started = start_window_manager(&why);
    if (started != Started::Ready) stop_x_server();
    if (started == Started::Missing) GTEST_SKIP() << "no display tests: " << why;
    ASSERT_EQ(started, Started::Ready) << "the desktop did not start: " << why;
    // The program in a folder of its own, beside its panel and type files,
    // as it ships: whatever a run from the build folder changed there (its
    // settings) stays out.
    char name[] = "/tmp/pq_program_display_XXXXXX";
    folder = mkdtemp(name);
    ASSERT_EQ(run_tool({"bash", PROGRAM_FOLDER_SCRIPT, VELMORA_DIR, folder.string()}, 300, nullptr).status, 0);
    fs::copy_file(fs::path(VELMORA_DIR) / "velmora", folder / "velmora");
    fs::create_directory(folder / "model");
  }
  void TearDown() override {
    if (program > 0) {
      kill(program, SIGKILL);
      int status;
      waitpid(program, &status, 0);
    }
    stop_x_server();
    if (!folder.empty()) fs::remove_all(folder);
  }

  void start(const std::vector<std::string> &arguments = {}) {
    setenv("PQ_DISPLAY_MODEL_DIR", (folder / "model").c_str(), 1);
    setenv("PQ_DISPLAY_POPUP_LIMIT", "60", 1);  // a popup left open ends its wait, logged by name
    std::string exe = (folder / "velmora").string(), log = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&program, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  int xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_tool(args, kToolSeconds, nullptr).status;
  }
  void click(unsigned long window, int y, int x) {
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  void shoot(unsigned long window, const std::string &name) {
    run_tool({"import", "-window", std::to_string(window), shots_dir() + "/" + name + ".png"}, kToolSeconds, nullptr);
  }
  // Starts the program and closes its start-up dialogs (the default
  // definition and the start screen, each by Escape): the main window, 0
  // when it did not show. *mapped is the time from start to its mapping.
  unsigned long start_to_main_window(double *mapped = nullptr, const std::vector<std::string> &arguments = {}) {
    auto t0 = std::chrono::steady_clock::now();
    start(arguments);
    unsigned long main = find_window("^Velmora", kPatience, nullptr);
    if (mapped) *mapped = seconds_since(t0);
    if (!main) return 0;
    for (const char *title : {"^Default definition$", "^Velmora CX2 - \\[Start\\]$"}) {
      const unsigned long dialog = find_window(title, kPatience, nullptr);
      EXPECT_NE(dialog, 0u) << title;
      // The key goes where the focus is: a window manager on a loaded
      // machine may give the new dialog its focus only a while after it
      // maps, and the Escape would reach the window below.
      if (dialog) {
        EXPECT_EQ(xdotool({"windowfocus", "--sync", std::to_string(dialog)}), 0) << title;
      }
      EXPECT_EQ(xdotool({"key", "Escape"}), 0);
      EXPECT_TRUE(gone(title, kPatience)) << title << " stayed open";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return main;
  }
  // Clicks the menu bar of the window at x and waits for the menu to open:
  // the new window wider than 100 pixels, 0 when none showed. A menu maps
  // before it has its place and its entries drawn: on a loaded machine a
  // click at first sight fell where no entry was yet and picked nothing, so
  // the menu counts as open once it stands still, showing its entries' text.
  unsigned long open_menu(unsigned long window, int x, int *width) {
    std::string before = run_tool({"xdotool", "search", "--onlyvisible", "--name", ".*"}, kToolSeconds, nullptr).out;
    click(window, 11, x);
    std::string opened, placed;
    for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;) {
      std::istringstream ids(run_tool({"xdotool", "search", "--onlyvisible", "--name", ".*"}, kToolSeconds, nullptr).out);
      for (std::string id; opened.empty() && std::getline(ids, id);) {
        if (before.find(id) != std::string::npos) continue;
        ToolResult g = run_tool({"xdotool", "getwindowgeometry", "--shell", id}, kToolSeconds, nullptr);
        const char *w = std::strstr(g.out.c_str(), "WIDTH=");
        if (w && std::atoi(w + 6) > 100) opened = id;
      }
      if (!opened.empty()) {
        const std::string geometry =
            run_tool({"xdotool", "getwindowgeometry", "--shell", opened}, kToolSeconds, nullptr).out;
        const Pixels shot = snap(std::stoul(opened), "menu-opened");
        if (geometry == placed && shot.width > 100 && shot.count(0x000000) > 20) {
          *width = shot.width;
          return std::stoul(opened);
        }
        placed = geometry;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(opened.empty() ? 50 : 150));
    }
    return 0;
  }
  // A screenshot of the window, read back.
  Pixels snap(unsigned long window, const std::string &name) {
    shoot(window, name);
    return read_png(shots_dir() + "/" + name + ".png");
  }
  // Waits for a window to go away; true when it did.
  bool gone(const std::string &title, double seconds) {
    auto t0 = std::chrono::steady_clock::now();
    while (seconds_since(t0) < seconds) {
      if (run_tool({"xdotool", "search", "--onlyvisible", "--name", title}, kToolSeconds, nullptr).status != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(ProgramDisplay, StartsShowsItsWindowStoresAStationIdlesAndClosesWithStatusZero) {
  double mapped = 0;
  unsigned long main = start_to_main_window(&mapped);
  ASSERT_NE(main, 0u) << "the main window did not show";
  std::printf("time from start to the first mapped window: %.2f s\n", mapped);
  // The figure is printed (scripts/display-figures measures it on a quiet
  // machine); a start that waits for something fails the wait above.
  ASSERT_FALSE(HasFailure());

  // The screen shows the model's pixels: the panel below the menu bar.
  std::string shot = shots_dir() + "/main-window.png";
  ASSERT_EQ(run_tool({"import", "-window", std::to_string(main), shot}, kToolSeconds, nullptr).status, 0);
  // The model's picture of the main panel: as wide as the window, and the
  // tallest such (the menu bar takes the rest of the window).
  ToolResult geo = run_tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(main)}, kToolSeconds, nullptr);
  const char *w = std::strstr(geo.out.c_str(), "WIDTH="), *h = std::strstr(geo.out.c_str(), "HEIGHT=");
  ASSERT_TRUE(w && h) << geo.out;
  fs::path model;
  PngDiff size;
  for (const auto &entry : fs::directory_iterator(folder / "model")) {
    PngDiff s = compare_png(entry.path().string(), entry.path().string());
    if (s.width == std::atoi(w + 6) && s.height <= std::atoi(h + 7) && s.height > size.height) model = entry.path(), size = s;
  }
  ASSERT_FALSE(model.empty()) << "the display wrote no model picture of the main panel";
  int menuHeight = std::atoi(h + 7) - size.height;
  PngDiff d = compare_png(shot, model.string(), menuHeight, 0);
  ASSERT_TRUE(d.loaded);
  std::string names;
  for (const std::string &n : d.named) names += "\n  " + n;
  EXPECT_LE(d.differing, static_cast<long>(d.width) * d.height / 1000)
      << d.differing << " pixels of " << model.filename() << " differ:" << names;

  // Options > Stations ...: the items of the open menu are rows of equal
  // height; "Stations ..." is the 4th of them.
  int menuWidth = 0;
  unsigned long menu = open_menu(main, 442, &menuWidth);
  ASSERT_NE(menu, 0u) << "the Options menu did not open";
  click(menu, 8 + 30 * 3 + 15, menuWidth / 2);
  unsigned long stations = find_window("^Stations$", kPatience, nullptr);
  ASSERT_NE(stations, 0u) << "the station list did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  shoot(stations, "station-list");
  click(stations, 240 + 8, 60);  // the name field
  ASSERT_EQ(xdotool({"type", "--delay", "20", "Substation North"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  click(stations, 390 + 12, 10 + 40);   // "New"
  click(stations, 430 + 12, 410 + 40);  // "OK"
  ASSERT_TRUE(gone("^Stations$", kPatience)) << "the station list stayed open";
  EXPECT_NE(read_file(folder / "station.ini").find("Substation North"), std::string::npos) << read_file(folder / "station.ini");

  // Idle: the main window open, nothing happening, for 10 s.
  double cpu0 = cpu_seconds(program);
  auto idle0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  double share = (cpu_seconds(program) - cpu0) / seconds_since(idle0);
  std::printf("idle CPU over 10 s: %.2f %% of a core\n", share * 100);
  // The tool tips' timers sleep while the mouse rests, so only the remote
  // mailbox's 1 s timer wakes it (scripts/display-figures measures the
  // figure); the bound, loose for a loaded machine, catches a loop that
  // polls instead of waiting.
  EXPECT_LT(share, 0.05);

  // The close box of the main window ends the program.
  ASSERT_EQ(run_tool({PQ_XCLOSE_TOOL, std::to_string(main)}, kToolSeconds, nullptr).status, 0);
  int status = -1;
  auto closing = std::chrono::steady_clock::now();
  while (seconds_since(closing) < kPatience && waitpid(program, &status, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(WIFEXITED(status)) << "the program did not end after its window closed";
  program = 0;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string log = read_file(folder / "stderr.txt");
  EXPECT_EQ(log.find("was left open"), std::string::npos) << log;
}

// The program on a 1024 x 768 desktop with a window manager (openbox).
class ProgramOnADesktop : public ProgramDisplay {
 protected:
  ProgramOnADesktop() {
    screenWidth = 1024;
    screenHeight = 768;
    desktop = true;
  }
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The client area of a window on the screen.
  Box box(unsigned long window) {
    ToolResult g = run_tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, kToolSeconds, nullptr);
    auto field = [&](const char *name) {
      const char *at = std::strstr(g.out.c_str(), name);
      return at ? std::atoi(at + std::strlen(name)) : -1;
    };
    return Box{field("X="), field("Y="), field("WIDTH="), field("HEIGHT=")};
  }
  // The size of the main panel in the model, as the display last drew it.
  Box model_size() {
    PngDiff s = compare_png((folder / "model" / "PANEL.png").string(), (folder / "model" / "PANEL.png").string());
    return Box{0, 0, s.width, s.height};
  }
  // Waits until the program has laid its panels out for the window's width:
  // the child-panel area (white) spans the window but for its frames.
  bool area_spans(unsigned long window, const std::string &shot) {
    for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;) {
      Pixels px = snap(window, shot);
      if (px.width > 0 && px.count(0xFFFFFF, px.height / 2, 0, px.height / 2 + 1) >= px.width - 12) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Waits until the model's main panel is as wide (and, given one, as high)
  // as asked: a window manager's resize may reach the panel in steps.
  bool model_width_becomes(int width, int height = -1) {
    for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;) {
      Box size = model_size();
      if (size.width == width && (height < 0 || size.height == height)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Closes the main window with the window manager: the program's status.
  int close_by_window_manager(unsigned long main) {
    EXPECT_EQ(run_tool({PQ_XCLOSE_TOOL, "--wm", std::to_string(main)}, kToolSeconds, nullptr).status, 0);
    int status = -1;
    for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;)
      if (waitpid(program, &status, WNOHANG) == program) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    program = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string ini_value(const std::string &key) {
    std::string ini = read_file(folder / "program.ini");
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return ini.substr(at, ini.find_first_of("\r\n", at) - at);
  }
};

// The main window opens maximised on the first start, and at its panel's
// size once kept restored; it follows the window manager's resizing and
// maximising with the model's size (so the program draws the whole window),
// keeps size and state across starts (a place outside the screen brought
// back) and ends with status 0 and its panel places written when the window
// manager closes it.
TEST_F(ProgramOnADesktop, TheMainWindowFitsResizesMaximisesIsKeptAndClosesByTheWindowManager) {
  unsigned long main = start_to_main_window();
  ASSERT_NE(main, 0u) << "the main window did not show";
  ASSERT_TRUE(model_width_becomes(screenWidth)) << "the model has " << model_size().width << " pixels";
  shoot(main, "desktop-first-start");
  EXPECT_EQ(close_by_window_manager(main), 0);
  EXPECT_EQ(ini_value("PANEL_AttrWindowZoom"), "2");

  // Kept restored: the panel's own size, on the screen.
  std::string kept = read_file(folder / "program.ini");
  const std::string maximised = "PANEL_AttrWindowZoom=2";
  kept.replace(kept.find(maximised), maximised.size(), "PANEL_AttrWindowZoom=0");
  std::ofstream(folder / "program.ini", std::ios::binary) << kept;
  main = start_to_main_window();
  ASSERT_NE(main, 0u) << "the main window did not show restored";
  ASSERT_TRUE(model_width_becomes(800, 600)) << "the model has " << model_size().width << " pixels";
  Box first = box(main);
  shoot(main, "desktop-restored");
  EXPECT_GE(first.x, 0);
  EXPECT_GE(first.y, 0);
  EXPECT_LE(first.x + first.width, screenWidth);
  EXPECT_LE(first.y + first.height, screenHeight);
  const int menuBar = first.height - model_size().height;
  EXPECT_GT(menuBar, 0);
  EXPECT_LT(menuBar, 60);

  // Resized by the window manager: the model's panel takes the new size
  // below the menu bar.
  ASSERT_EQ(xdotool({"windowsize", std::to_string(main), "900", "680"}), 0);
  ASSERT_TRUE(model_width_becomes(900, 680 - menuBar))
      << "the model has " << model_size().width << " x " << model_size().height << " pixels";
  EXPECT_EQ(box(main).height, 680);
  EXPECT_TRUE(area_spans(main, "desktop-resized")) << "the panels kept their old layout";
  EXPECT_EQ(close_by_window_manager(main), 0);
  EXPECT_EQ(ini_value("PANEL_AttrWindowZoom"), "0");
  std::string log = read_file(folder / "stderr.txt");
  EXPECT_EQ(log.find("X Window System error"), std::string::npos) << log;

  // Started again with its place moved off the screen: the size is kept,
  // the window lies on the screen.
  std::string ini = read_file(folder / "program.ini");
  const std::string left = "PANEL_PanelPosition_Left=" + ini_value("PANEL_PanelPosition_Left");
  ini.replace(ini.find(left), left.size(), "PANEL_PanelPosition_Left=5000");
  std::ofstream(folder / "program.ini", std::ios::binary) << ini;
  main = start_to_main_window();
  ASSERT_NE(main, 0u) << "the main window did not show again";
  ASSERT_TRUE(model_width_becomes(900, 680 - menuBar))
      << "the model has " << model_size().width << " x " << model_size().height << " pixels";
  Box again = box(main);
  EXPECT_LE(again.x + again.width, screenWidth);
  EXPECT_GE(again.x, 0);

  // Maximised by the window manager: the model's panel fills the screen's width.
  ASSERT_EQ(run_tool({PQ_XCLOSE_TOOL, "--maximize", std::to_string(main)}, kToolSeconds, nullptr).status, 0);
  ASSERT_TRUE(model_width_becomes(screenWidth)) << "the model kept " << model_size().width << " pixels";
  EXPECT_TRUE(area_spans(main, "desktop-maximised")) << "the panels kept their old layout";
  EXPECT_EQ(close_by_window_manager(main), 0);
  EXPECT_EQ(ini_value("PANEL_AttrWindowZoom"), "2");

  // And opens maximised next time.
  main = start_to_main_window();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(model_width_becomes(screenWidth)) << "the model has " << model_size().width << " pixels";
  EXPECT_EQ(close_by_window_manager(main), 0);
}

// The player on the desktop plays through the X server, and says so first:
// its menu picks open the settings editor (File > New definition) and close
// it again (Window > Close all windows, named as the window menu now names
// them), and a click on a control no person can see fails, naming the
// panel, the control and why.
TEST_F(ProgramOnADesktop, ThePlayerClicksThroughTheScreenAndNamesAControlNoPersonCanReach) {
  std::ofstream(folder / "steps.play") << "click DEFDEF OK\nwait\nclick STARTUP CANCEL\nwait\n"
                                          "menu File \"New definition\"\nwait\nlist\n"
                                          "menu Window \"Close all windows\"\nwait\nlist\n"
                                          "click PANEL TV_EXPAND\n";
  setenv("RUN_PACE", "0.2", 1);
  ToolResult played;
  {
    const std::string here = fs::current_path();
    fs::current_path(folder);
    played = run_tool({(folder / "velmora_player").string(), "steps.play"}, 240, nullptr);
    fs::current_path(here);
  }
  unsetenv("RUN_PACE");
  EXPECT_EQ(played.status, 1) << played.out;
  EXPECT_EQ(played.out.rfind("velmora_player: plays steps.play by the X server on DISPLAY " + std::string(getenv("DISPLAY")) +
                                 ", window manager Openbox\n",
                             0),
            0u)
      << played.out;
  EXPECT_NE(played.out.find("steps.play: line 11: click: panel \"PANEL\" control \"TV_EXPAND\" is hidden"),
            std::string::npos)
      << played.out;
  // The editor showed after the menu pick, and went with the window menu's command.
  const size_t second = played.out.find("menu \"File\"", played.out.find("panel SETTING"));
  EXPECT_NE(played.out.find("panel SETTING"), std::string::npos) << played.out;
  EXPECT_NE(second, std::string::npos) << played.out;
  if (second != std::string::npos) { EXPECT_EQ(played.out.find("panel SETTING", second), std::string::npos) << played.out; }
  EXPECT_NE(played.out.find("\"1. Settings - ["), std::string::npos) << "the window menu names the editor by its title";
}

// The main tool bar shows the pictures the program ships, and a mouse that
// rests on a button shows that button's tip below it (a light yellow box).
TEST_F(ProgramDisplay, ToolBarButtonsShowTheirPicturesAndTips) {
  unsigned long main = start_to_main_window();
  ASSERT_NE(main, 0u) << "the main window did not show";
  const unsigned kFolderYellow = 0xFFD650, kSliderBlue = 0x1E50C8, kTip = 0xFFFFCC;
  Pixels shot = snap(main, "tool-bar");
  ASSERT_GT(shot.width, 0);
  // The tool bar lies in the top 100 rows: the open button's folder and the
  // settings button's sliders are there (the dimmed buttons are grey).
  EXPECT_GT(shot.count(kFolderYellow, 0, 0, 100), 20) << "the open button's picture";
  EXPECT_GT(shot.count(kSliderBlue, 0, 0, 100), 10) << "the settings button's picture";
  EXPECT_EQ(shot.count(kTip), 0) << "no tip before the mouse rests";
  int fx = -1, fy = -1;
  for (int y = 0; y < 100 && fx < 0; y++)
    for (int x = 0; x < shot.width && fx < 0; x++)
      if (shot.at(x, y) == kFolderYellow) fx = x, fy = y;
  ASSERT_GE(fx, 0);
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(main), std::to_string(fx), std::to_string(fy)}), 0);
  // The tip shows after half a second of rest; it stands below the button.
  long tip = 0;
  auto t0 = std::chrono::steady_clock::now();
  while (tip < 200 && seconds_since(t0) < kPatience) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shot = snap(main, "tool-bar-tip");
    tip = shot.count(kTip, fy, 0);
  }
  EXPECT_GE(tip, 200) << "no tip below the open button";
  EXPECT_EQ(shot.count(kTip, 0, 0, fy), 0) << "the tip stands below the button";
  // The mouse leaves the tool bar: the tip goes.
  ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(main), "400", "400"}), 0);
  t0 = std::chrono::steady_clock::now();
  while (tip > 0 && seconds_since(t0) < kPatience) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tip = snap(main, "tool-bar-after").count(kTip);
  }
  EXPECT_EQ(tip, 0) << "the tip stayed after the mouse left";
}

// The first horizontal run of at least `least` pixels of one colour, row by
// row from the top: false when there is none.
// Pixels of the rectangle dark enough to be text (anti-aliased, so not all black).
long dark_pixels(const Pixels &px, int top, int left, int bottom, int right) {
  long n = 0;
  for (int y = std::max(0, top); y < std::min(px.height, bottom); y++)
    for (int x = std::max(0, left); x < std::min(px.width, right); x++) {
      unsigned c = px.at(x, y);
      n += ((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80;
    }
  return n;
}

bool find_run(const Pixels &px, unsigned colour, int least, int *x, int *y, int *length) {
  for (int row = 0; row < px.height; row++)
    for (int col = 0; col < px.width;) {
      int end = col;
      while (end < px.width && px.at(end, row) == colour) end++;
      if (end - col >= least) {
        *x = col, *y = row, *length = end - col;
        return true;
      }
      col = end + 1;
    }
  return false;
}

// File > New definition: the default definition the installation ships
// ("vdf_31/euro.vdf") opens in the settings editor, a child window inside
// the main window. Its picture is checked against the panel file: 560 x 470
// ("vlm695.uir" panel 14) below a 22-pixel navy title bar, the buttons
// (25 pixels high, black outlines) and the description table where the file
// places them, the definition's description in the table.
TEST_F(ProgramDisplay, NewDefinitionOpensTheSettingsEditorOnTheShippedDefaultDefinition) {
  const unsigned kTitleBar = 0x000080, kPanel = 0xC0C0C0, kTrack = 0xE0E0E0, kBlack = 0x000000, kWhite = 0xFFFFFF;
  unsigned long main = start_to_main_window();
  ASSERT_NE(main, 0u) << "the main window did not show";
  int menuWidth = 0;
  unsigned long menu = open_menu(main, 20, &menuWidth);
  ASSERT_NE(menu, 0u) << "the File menu did not open";
  click(menu, 8 + 15, menuWidth / 2);  // "New definition", its first item

  Pixels shot;
  int x = 0, y = 0, length = 0;
  bool shown = false;
  for (auto t0 = std::chrono::steady_clock::now(); !shown && seconds_since(t0) < kPatience;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shot = snap(main, "settings-editor");
    shown = shot.width > 0 && find_run(shot, kTitleBar, 400, &x, &y, &length);
  }
  ASSERT_TRUE(shown) << "no settings editor in the main window; " << read_file(folder / "stderr.txt");
  EXPECT_EQ(length, 560) << "the title bar spans the panel's width";
  const int left = x, top = y + 22;  // the editor's client area in the window
  ASSERT_LE(left + 560, shot.width);
  ASSERT_LE(top + 470, shot.height);
  EXPECT_GT(shot.count(kWhite, y, left, top, left + 560), 30) << "the title's text";
  // An empty part of the panel, right of the second column of settings
  // buttons: its background only.
  EXPECT_EQ(shot.count(kPanel, top + 30, left + 400, top + 150, left + 540), 140 * 120);

  // Buttons with their labels: Initialise (left 20), Print (300), Close (440), 100 wide, at top 420.
  // Initialise is dimmed (this folder holds no firmware version file), so its
  // label is grey: a label is whatever differs from the button's face.
  for (int buttonLeft : {20, 300, 440}) {
    EXPECT_GE(shot.count(kBlack, top + 420, left + buttonLeft, top + 421, left + buttonLeft + 100), 98) << buttonLeft;
    EXPECT_GE(shot.count(kBlack, top + 444, left + buttonLeft, top + 445, left + buttonLeft + 100), 98) << buttonLeft;
    const int face = shot.count(kPanel, top + 422, left + buttonLeft + 2, top + 443, left + buttonLeft + 98);
    EXPECT_GT(21 * 96 - face, 40) << "the label of the button at " << buttonLeft;
  }
  EXPECT_GT(dark_pixels(shot, top + 422, left + 442, top + 443, left + 538), 40) << "Close's label is not dimmed";
  // The settings buttons down the left: Hardware at top 130, 130 wide.
  EXPECT_GE(shot.count(kBlack, top + 130, left + 20, top + 131, left + 150), 128);

  // The description table (top 240, left 20, 520 x 170): ten rows of 20
  // pixels below 20 pixels of column labels, of which 133 pixels show six,
  // so its vertical bar (x 523 .. 539, 153 pixels) holds a thumb 6/10 of it
  // long at the top, and the rest is track.
  EXPECT_GT(shot.count(kPanel, top + 245, left + 527, top + 325, left + 536), 9 * 70) << "the thumb at the top";
  EXPECT_GT(shot.count(kTrack, top + 340, left + 527, top + 390, left + 536), 9 * 45) << "the track below it";
  EXPECT_EQ(shot.count(kPanel, top + 340, left + 527, top + 390, left + 536), 0);
  // The definition's description: labels in the item column (to x 210) of
  // rows 1 to 5, the remark's text beside the fifth; row 1 has no text.
  EXPECT_GT(dark_pixels(shot, top + 260 + 80, left + 60, top + 260 + 100, left + 140), 40) << "the label Remark";
  EXPECT_GT(dark_pixels(shot, top + 260 + 80, left + 214, top + 260 + 100, left + 400), 40) << "the remark's text";
  EXPECT_EQ(dark_pixels(shot, top + 262, left + 214, top + 278, left + 400), 0) << "no location given";
}

// The evaluation choice on a desktop of each size: the 30-pixel bar at the
// left of the main window shows its buttons' pictures whole, and a click on
// the EN 50160 picture where a person sees it shows the EN 50160 panel (the
// panel choosing the EN file type showed), after a click on the events
// picture had shown the events panel in its place. A recorded EN 50160 week
// (EN and event files) is opened from the command line.
class EvaluationChoiceOnADesktop : public ProgramDisplay, public ::testing::WithParamInterface<const char *> {
 protected:
  EvaluationChoiceOnADesktop() {
    std::sscanf(GetParam(), "%dx%d", &screenWidth, &screenHeight);
    desktop = true;
  }
};

// The pixels of one colour in a rectangle: how many, and their middle.
struct Spot {
  long count = 0;
  int x = 0, y = 0, left = 1 << 30, right = -1;
};
Spot spot(const Pixels &px, unsigned colour, int top, int left, int bottom, int right) {
  Spot s;
  long sx = 0, sy = 0;
  for (int y = std::max(0, top); y < std::min(px.height, bottom); y++)
    for (int x = std::max(0, left); x < std::min(px.width, right); x++)
      if (px.at(x, y) == colour) {
        s.count++, sx += x, sy += y;
        s.left = std::min(s.left, x), s.right = std::max(s.right, x);
      }
  if (s.count) s.x = static_cast<int>(sx / s.count), s.y = static_cast<int>(sy / s.count);
  return s;
}

// The rows above the evaluation panel right of the left bar: the tool-bar
// rows where the evaluation-set panel shows.
bool same_band(const Pixels &a, const Pixels &b, int bottom) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < bottom; y++)
    for (int x = 40; x < a.width; x++)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

TEST_P(EvaluationChoiceOnADesktop, EveryChoiceShowsWholeAndTheEn50160PictureOpensItsPanel) {
  const unsigned kTitleBar = 0x000080, kCheckGreen = 0x149628, kBoltYellow = 0xFFD650;
  const std::string size = GetParam();
  fs::create_directory(folder / "recorded");
  for (const auto &entry : fs::directory_iterator(VELMORA_RECORDED_DIR))
    fs::copy_file(entry.path(), folder / "recorded" / entry.path().filename());
  unsigned long main = start_to_main_window(nullptr, {(folder / "recorded" / "enweek.def").string()});
  ASSERT_NE(main, 0u) << "the main window did not show";

  // The evaluation panel: its title bar, the first navy run across it; its
  // file-type buttons 22 pixels apart, EN the first and the events fifth.
  Pixels shot;
  int x = 0, y = 0, length = 0;
  for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;) {
    shot = snap(main, "choice-" + size + "-start");
    if (shot.width > 0 && find_run(shot, kTitleBar, 400, &x, &y, &length)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_GT(length, 0) << "no evaluation panel; " << read_file(folder / "stderr.txt");
  const int panelTop = y + 22, panelLeft = x, bandBottom = y;
  // The first button's top: its outline, the first dark pixel down its
  // middle (the chooser lines the buttons up with the graph's bands).
  const int buttonX = panelLeft + 10 + 68;
  int firstTop = panelTop + 10;
  for (int row = panelTop; row < panelTop + 80 && row < shot.height; row++) {
    unsigned c = shot.at(buttonX, row);
    if (((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80) {
      firstTop = row;
      break;
    }
  }
  auto fileType = [&](int row) { click(main, firstTop + 22 * row + 10, buttonX); };
  // A band that stops changing and differs from `from`: what a click showed.
  auto shown_after = [&](const Pixels &from, const std::string &name) {
    Pixels now;
    for (auto t0 = std::chrono::steady_clock::now(); seconds_since(t0) < kPatience;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      now = snap(main, name);
      if (!same_band(now, from, bandBottom)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Pixels again = snap(main, name);
        if (same_band(now, again, bandBottom)) return again;
      }
    }
    return now;
  };
  fileType(4);
  Pixels events = shown_after(shot, "choice-" + size + "-events-file-type");
  fileType(0);
  Pixels en = shown_after(events, "choice-" + size + "-en-file-type");
  ASSERT_FALSE(same_band(en, events, bandBottom)) << "choosing the EN file type showed no other panel";

  // The pictures in the bar (below the main tool bar, whose open button also
  // shows yellow and green): each whole inside the bar's 30 pixels.
  const int below = 150;
  Spot check = spot(en, kCheckGreen, below, 0, en.height, 40), bolt = spot(en, kBoltYellow, below, 0, en.height, 40);
  EXPECT_GT(check.count, 10) << "no EN 50160 picture in the bar";
  EXPECT_GT(bolt.count, 10) << "no events picture in the bar";
  EXPECT_EQ(spot(en, kCheckGreen, below, 0, en.height, en.width).count, check.count) << "the check mark spills over";
  EXPECT_GE(check.left, 1);
  EXPECT_LE(check.right, 31);
  EXPECT_GE(bolt.left, 1);
  EXPECT_LE(bolt.right, 31);
  ASSERT_TRUE(check.count && bolt.count);

  // The events picture shows the events panel; the EN 50160 picture the
  // EN 50160 panel again, as its file type showed it.
  click(main, bolt.y, bolt.x);
  Pixels eventsPanel = shown_after(en, "choice-" + size + "-events-picture");
  EXPECT_FALSE(same_band(eventsPanel, en, bandBottom)) << "the events picture showed nothing";
  click(main, check.y, check.x);
  Pixels back;
  bool shown = false;
  for (auto t0 = std::chrono::steady_clock::now(); !shown && seconds_since(t0) < kPatience;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    back = snap(main, "choice-" + size + "-en50160-picture");
    shown = same_band(back, en, bandBottom);
  }
  EXPECT_TRUE(shown) << "the click on the EN 50160 picture did not show the EN 50160 panel";
}

INSTANTIATE_TEST_SUITE_P(Screens, EvaluationChoiceOnADesktop, ::testing::Values("1024x768", "1920x1080"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param).replace(4, 1, "_");
                         });

}  // namespace
