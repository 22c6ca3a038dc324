// Monotonic clock of the run-time, real or virtual.
#include "cvi_clock.h"

#include <chrono>
#include <thread>

// Both statics are plain globals with no lock around them.
static bool g_virtual = false;
static double g_virtualNow = 0.0;

static double real_now() {
  // The origin is fixed by the first call, so real time counts from the first reading of the
  // clock.
  static const auto origin = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

double cvi_clock_now(void) { return g_virtual ? g_virtualNow : real_now(); }

void cvi_clock_set_virtual(int on) {
  g_virtual = on != 0;
  // Switching either way resets the virtual time, so an earlier run's time never carries over.
  g_virtualNow = 0.0;
}

int cvi_clock_is_virtual(void) { return g_virtual ? 1 : 0; }

void cvi_clock_advance(double seconds) {
  // Zero and negative steps are ignored, which keeps virtual time from running backwards.
  if (g_virtual && seconds > 0) g_virtualNow += seconds;
}

double Timer(void) { return cvi_clock_now(); }

int Delay(double seconds) {
  if (seconds <= 0) return 0;
  if (g_virtual) {
    g_virtualNow += seconds;
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 0;
}

// The cast truncates: 1.2345 s gives 1234 ticks.
long cvi_clock(void) { return static_cast<long>(cvi_clock_now() * CVI_CLOCKS_PER_SEC); }
