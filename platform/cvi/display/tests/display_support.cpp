#include "display_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

extern char **environ;

namespace display_test {
namespace {

pid_t g_server = 0, g_windowManager = 0;

// How long the server or the window manager may take to come up: a guard
// against one that hangs, far beyond what a loaded machine takes.
const double kStartGuard = 120;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether a program is found on PATH, as posix_spawnp looks for it.
bool on_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// How a child that ended said so: its status or the signal that ended it.
std::string ended(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

pid_t spawn(const std::vector<std::string> &argv, int outFd, int keepFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // A server left behind by a test that was killed must not hold the
  // test's output open (a reader of it would wait for ever).
  posix_spawn_file_actions_adddup2(&actions, outFd >= 0 ? outFd : devnull, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, devnull, STDERR_FILENO);
  (void)keepFd;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(devnull);
  return rc == 0 ? pid : 0;
}

}  // namespace

Started start_x_server(std::string *why, int width, int height) {
  if (!on_path("Xvfb")) return *why = "Xvfb is not installed (the package xvfb)", Started::Missing;
  int fds[2];
  if (pipe(fds) != 0) return *why = "no pipe for Xvfb to report its display on", Started::Failed;
  // The server writes the display number it took on the pipe once it listens.
  std::string fd = std::to_string(fds[1]);
  // No auto-repeat: on a loaded machine a key sent through XTest may stay
  // down longer than the repeat delay, and the server would type it twice;
  // a person's keys repeat only when held.
  g_server = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-nolisten", "tcp", "-noreset", "-r"},
                   -1, fds[1]);
  close(fds[1]);
  if (!g_server) {
    close(fds[0]);
    return *why = "Xvfb cannot be started", Started::Failed;
  }
  std::string number;
  const double began = now();
  *why = "";
  while (now() < began + kStartGuard) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) {
        *why = "Xvfb closed its display pipe without reporting a display";
        break;
      }
      number.append(buf, static_cast<size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    int status;
    if (waitpid(g_server, &status, WNOHANG) == g_server) {
      g_server = 0;
      *why = "Xvfb " + ended(status) + " before it reported its display";
      break;
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (!g_server || number.empty() || !why->empty()) {
    if (why->empty())
      *why = "Xvfb did not report its display within " + std::to_string(static_cast<int>(now() - began)) + " s";
    stop_x_server();
    return Started::Failed;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("PQ_HEADLESS");
  // No session bus on a bare server: settings stay in memory, no accessibility bus.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GTK_A11Y", "none", 1);
  return Started::Ready;
}

// True once a window manager announces itself on the root window (EWMH).
static bool window_manager_running() {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  bool running = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                    &after, &data) == Success &&
                 count == 1;
  if (data) XFree(data);
  XCloseDisplay(d);
  return running;
}

// Whether the window manager has taken a window of ours into its frame. It
// announces itself before it has started: a window shown meanwhile may be
// lost to it (openbox drops the map request as it starts), so a probe
// window is shown, again each second, until one is framed.
static bool manages_windows(double deadline) {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  bool framed = false;
  for (double shown = 0; !framed && now() < deadline;) {
    // A manager that ended frames nothing (its status is its starter's).
    siginfo_t info{};
    if (g_windowManager && waitid(P_PID, static_cast<id_t>(g_windowManager), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == g_windowManager)
      break;
    if (now() - shown > 1) {
      XUnmapWindow(d, probe);
      XMapWindow(d, probe);
      shown = now();
    }
    XSync(d, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    framed = XGetWindowProperty(d, probe, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
             data && count >= 1;
    if (data) XFree(data);
    if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XDestroyWindow(d, probe);
  XCloseDisplay(d);
  return framed;
}

Started start_window_manager(std::string *why) {
  if (!on_path("openbox")) return *why = "openbox is not installed (the package openbox)", Started::Missing;
  g_windowManager = spawn({"openbox", "--sm-disable"}, -1, -1);
  if (!g_windowManager) return *why = "openbox cannot be started", Started::Failed;
  const double began = now();
  while (now() < began + kStartGuard) {
    if (window_manager_running() && manages_windows(began + kStartGuard)) return Started::Ready;
    int status;
    if (waitpid(g_windowManager, &status, WNOHANG) == g_windowManager) {
      g_windowManager = 0;
      return *why = "openbox " + ended(status) + " before it managed windows", Started::Failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return *why = "openbox did not manage windows within " + std::to_string(static_cast<int>(now() - began)) + " s",
         Started::Failed;
}

Started require_tools(const std::vector<std::string> &tools, std::string *why) {
  for (const std::string &tool : tools)
    if (!on_path(tool)) return *why = tool + " is not installed", Started::Missing;
  return Started::Ready;
}

// Asks a process to end and waits for it; one that has not ended within a
// few seconds (a window manager caught mid-way in its own shutdown) is
// killed, so a test never outlives its last check waiting on it.
static void end_process(pid_t pid) {
  kill(pid, SIGTERM);
  int status;
  for (double deadline = now() + 10; now() < deadline;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "display test: process %d did not end within 10 s of SIGTERM; killed\n", static_cast<int>(pid));
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

void stop_window_manager() {
  if (g_windowManager > 0) end_process(g_windowManager);
  g_windowManager = 0;
}

void stop_x_server() {
  stop_window_manager();
  if (g_server > 0) end_process(g_server);
  g_server = 0;
}

ToolResult run_tool(const std::vector<std::string> &argv, double timeoutSeconds, const std::function<void()> &pump) {
  ToolResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = spawn(argv, fds[1], -1);
  close(fds[1]);
  if (!pid) {
    close(fds[0]);
    return result;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  double deadline = now() + timeoutSeconds;
  for (;;) {
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      break;
    }
    if (now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(fds[0]);
  return result;
}

// The screen's root window: xdotool's search lists it too, with an empty
// name, so a pattern that matches "" would find the root (whose coordinates
// are the window's only while the window lies at the screen's corner).
static unsigned long root_window() {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return 0;
  unsigned long root = DefaultRootWindow(d);
  XCloseDisplay(d);
  return root;
}

unsigned long find_window(const std::string &pattern, double timeoutSeconds, const std::function<void()> &pump) {
  double deadline = now() + timeoutSeconds;
  const unsigned long root = root_window();
  while (now() < deadline) {
    ToolResult r = run_tool({"xdotool", "search", "--onlyvisible", "--name", pattern}, 5, pump);
    std::istringstream ids(r.out);
    for (unsigned long id = 0; r.status == 0 && ids >> id;)
      if (id && id != root) return id;
    for (int i = 0; i < 25; i++) {
      if (pump) pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return 0;
}

PngDiff compare_png(const std::string &a, const std::string &b, int top, int left, int maxNamed) {
  PngDiff d;
  cairo_surface_t *sa = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t *sb = cairo_image_surface_create_from_png(b.c_str());
  if (cairo_surface_status(sa) == CAIRO_STATUS_SUCCESS && cairo_surface_status(sb) == CAIRO_STATUS_SUCCESS) {
    d.loaded = true;
    d.width = cairo_image_surface_get_width(sb);
    d.height = cairo_image_surface_get_height(sb);
    int wa = cairo_image_surface_get_width(sa), ha = cairo_image_surface_get_height(sa);
    const unsigned char *pa = cairo_image_surface_get_data(sa), *pb = cairo_image_surface_get_data(sb);
    int stA = cairo_image_surface_get_stride(sa), stB = cairo_image_surface_get_stride(sb);
    for (int y = 0; y < d.height; y++)
      for (int x = 0; x < d.width; x++) {
        unsigned cb = *reinterpret_cast<const unsigned *>(pb + y * stB + x * 4) & 0xFFFFFF;
        unsigned ca = 0xFFFFFFFF;
        if (y + top < ha && x + left < wa) ca = *reinterpret_cast<const unsigned *>(pa + (y + top) * stA + (x + left) * 4) & 0xFFFFFF;
        bool same = ca != 0xFFFFFFFF;
        for (int shift = 0; same && shift < 24; shift += 8)
          same = std::abs(static_cast<int>((ca >> shift) & 0xFF) - static_cast<int>((cb >> shift) & 0xFF)) <= 1;
        if (same) continue;
        d.differing++;
        if (static_cast<int>(d.named.size()) < maxNamed) {
          char line[80];
          std::snprintf(line, sizeof line, "%d,%d: #%06x vs #%06x", x, y, ca & 0xFFFFFF, cb);
          d.named.push_back(line);
        }
      }
  }
  cairo_surface_destroy(sa);
  cairo_surface_destroy(sb);
  return d;
}

Pixels read_png(const std::string &file) {
  Pixels p;
  cairo_surface_t *s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++) p.rgb.push_back(*reinterpret_cast<const unsigned *>(data + y * stride + x * 4) & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
  return p;
}

long Pixels::count(unsigned colour, int top, int left, int bottom, int right) const {
  long n = 0;
  for (int y = std::max(0, top); y < std::min(height, bottom); y++)
    for (int x = std::max(0, left); x < std::min(width, right); x++) n += at(x, y) == colour;
  return n;
}

bool grab_shows(const Pixels &grab, int top, int left, const Pixels &picture, int boxTop, int boxLeft, int boxHeight,
                int boxWidth, std::string *why) {
  long ink = 0, differing = 0;
  for (int y = boxTop; y < boxTop + boxHeight; y++)
    for (int x = boxLeft; x < boxLeft + boxWidth; x++) {
      const int gy = y + top, gx = x + left;
      if (y < 0 || x < 0 || y >= picture.height || x >= picture.width || gy < 0 || gx < 0 || gy >= grab.height ||
          gx >= grab.width) {
        *why = "the box lies outside the picture or the grab";
        return false;
      }
      const unsigned a = picture.at(x, y), b = grab.at(gx, gy);
      if (((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF) < 3 * 0x80) ink++;
      for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
          differing++;
          break;
        }
    }
  if (ink == 0) *why = "the renderer drew no ink there";
  else if (differing > 0) *why = std::to_string(differing) + " pixels of the box differ on the screen";
  return ink > 0 && differing == 0;
}

std::string shots_dir() {
  std::string dir = DISPLAY_SHOTS_DIR;
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string typed_path_folder(const std::string &name) {
  std::error_code failed;
  const std::filesystem::path parent = std::filesystem::current_path(failed) / "typed-paths";
  std::filesystem::create_directories(parent, failed);
  std::string pattern = (parent / (name + "_XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace display_test
