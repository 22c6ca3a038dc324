// The default document viewer: the program the platform settings name, else
// PQ_DOCUMENT_VIEWER's, else, on a screen, the desktop's "xdg-open".
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "cvi_display.h"
#include "cvi_model.h"
#include "cvi_settings.h"
#include "cvi_utility.h"

extern char **environ;

std::string cvi::document_viewer(void) {
  std::string viewer = setting("Viewer", "Command");
  if (!viewer.empty()) return viewer;
  const char *fromEnvironment = std::getenv("PQ_DOCUMENT_VIEWER");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  // Without a screen nothing could be shown: the headless program and its tests open nothing.
  return display() ? "xdg-open" : "";
}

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
    cvi::log_line("document viewer \"%s\" could not be started: %s", viewer.c_str(), std::strerror(r));
    return UTIL_NOT_FOUND;
  }
  // The program goes on at once; the viewer's end is collected in the background.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}
