// The recorder's clock as the daemon reads it, through the device layer on
// the daemon's root: what a test compares the recorder's time answers with.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "daemon_fixture.h"
#include "pqdev.h"
#include "pqdev_clock.h"

class RecorderClockView {
 public:
  // The daemon's scenario and speed: a clock of another setting would not
  // match the shared clock and would start it afresh under the daemon.
  explicit RecorderClockView(const DaemonProcess &daemon) {
    setenv("PQ_ROOT", daemon.dir().c_str(), 1);
    set_or_unset("PQ_SIM", daemon.scenario_path());
    set_or_unset("PQ_SIM_SPEED", daemon.speed());
    pqdev_sim_reset();
  }
  ~RecorderClockView() {
    pqdev_sim_reset();
    unsetenv("PQ_ROOT");
    unsetenv("PQ_SIM");
    unsetenv("PQ_SIM_SPEED");
  }
  RecorderClockView(const RecorderClockView &) = delete;
  RecorderClockView &operator=(const RecorderClockView &) = delete;

  double now() const {
    timespec now{};
    pqdev_clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
  }

 private:
  static void set_or_unset(const char *name, const std::string &value) {
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
};
