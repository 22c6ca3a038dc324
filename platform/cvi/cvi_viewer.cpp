// The default document viewer: the program the platform settings name, else
// PQ_DOCUMENT_VIEWER's, else, on a screen, the desktop's "xdg-open". A viewer
// that cannot be started, or that ends in a failure (the desktop's opener
// finding no program for the file), is told to the program's function, in
// the user-interface thread, so that the person learns where the file is.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

#include "cvi_display.h"
#include "cvi_model.h"
#include "cvi_settings.h"
#include "cvi_utility.h"

extern char **environ;

namespace {

void (*g_onFailed)(const char *document, const char *why) = nullptr;
// Failures the viewers' watchers found, for the user-interface thread; never
// destroyed, as a watcher may still run while the program ends.
std::mutex &g_failedLock = *new std::mutex;
std::vector<std::pair<std::string, std::string>> &g_failed = *new std::vector<std::pair<std::string, std::string>>;

void tell(const std::string &document, const std::string &why) {
  cvi::log_line("\"%s\" is not shown: %s", document.c_str(), why.c_str());
  if (g_onFailed) g_onFailed(document.c_str(), why.c_str());
}

std::string ending_of(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string cvi::document_viewer(void) {
  std::string viewer = setting("Viewer", "Command");
  if (!viewer.empty()) return viewer;
  const char *fromEnvironment = std::getenv("PQ_DOCUMENT_VIEWER");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  // Without a screen nothing could be shown: the headless program and its tests open nothing.
  return display() ? "xdg-open" : "";
}

void cvi::deliver_viewer_failures(void) {
  std::vector<std::pair<std::string, std::string>> failed;
  {
    std::lock_guard<std::mutex> hold(g_failedLock);
    failed.swap(g_failed);
  }
  for (const auto &f : failed) tell(f.first, f.second);
}

void SetDocumentViewerFailedCallback(void (*failed)(const char *document, const char *why)) { g_onFailed = failed; }

int OpenDocumentInDefaultViewer(const char *path, int) {
  std::string document = path ? path : "";
  std::string viewer = cvi::document_viewer();
  if (viewer.empty()) {
    cvi::log_line("no document viewer configured; \"%s\" is not shown", document.c_str());
    return UTIL_NOT_FOUND;
  }
  if (document.empty()) return UTIL_BAD_PATH;
  cvi::log_line("showing \"%s\" with \"%s\"", document.c_str(), viewer.c_str());
  // The path is one argument of its own: no shell ever reads it.
  char *argv[] = {viewer.data(), document.data(), nullptr};
  pid_t pid = 0;
  int r = posix_spawnp(&pid, viewer.c_str(), nullptr, nullptr, argv, environ);
  if (r != 0) {
    tell(document, "the viewer \"" + viewer + "\" cannot be started (" + std::strerror(r) + ")");
    return UTIL_NOT_FOUND;
  }
  // The program goes on at once; the viewer's end is collected in the
  // background, and a failure wakes the loop that tells it.
  const cvi::DisplayHooks *screen = cvi::display();
  void (*wake)(void) = screen ? screen->wake : nullptr;
  std::thread([pid, document, viewer, wake] {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
    {
      std::lock_guard<std::mutex> hold(g_failedLock);
      g_failed.push_back({document, "the viewer \"" + viewer + "\" " + ending_of(status)});
    }
    if (wake) wake();
  }).detach();
  return 0;
}
