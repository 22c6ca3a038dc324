// pq_desktop: a private desktop for the tests that are not C++ (the
// scripts' and the program's runs on the screen), started as the display
// tests start theirs: Xvfb of the size asked with a window manager managing
// windows. Prints "DISPLAY=:N" once the desktop is there and keeps it until
// its standard input closes (the test ended, or died); prints "SKIP: why"
// and exits 77 when the machine lacks Xvfb or the window manager, "FAIL:
// why" and exits 1 when one is installed and does not come up.
//
// usage: pq_desktop WIDTHxHEIGHT
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display_support.h"

namespace {

const int kSkipped = 77;

void stop_on_signal(int) {
  display_test::stop_x_server();
  _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  int width = 0, height = 0;
  if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: pq_desktop WIDTHxHEIGHT\n");
    return 2;
  }
  std::string why;
  using display_test::Started;
  Started started = display_test::start_x_server(&why, width, height);
  if (started == Started::Ready) started = display_test::start_window_manager(&why);
  if (started != Started::Ready) {
    display_test::stop_x_server();
    std::printf("%s: %s\n", started == Started::Missing ? "SKIP" : "FAIL", why.c_str());
    return started == Started::Missing ? kSkipped : 1;
  }
  std::signal(SIGTERM, stop_on_signal);
  std::signal(SIGINT, stop_on_signal);
  std::printf("DISPLAY=%s\n", std::getenv("DISPLAY"));
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  display_test::stop_x_server();
  return 0;
}
