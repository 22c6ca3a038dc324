// The recorder's clock as the daemon reads it, through the device layer on
// the daemon's root: what a test compares the recorder's time answers with.
#pragma once

#include <cstdlib>
#include <ctime>

#include "daemon_fixture.h"
#include "pqdev.h"
#include "pqdev_clock.h"

class RecorderClockView {
 public:
  explicit RecorderClockView(const DaemonProcess &daemon) {
    setenv("PQ_ROOT", daemon.dir().c_str(), 1);
    unsetenv("PQ_SIM");
    unsetenv("PQ_SIM_SPEED");
    pqdev_sim_reset();
  }
  ~RecorderClockView() {
    pqdev_sim_reset();
    unsetenv("PQ_ROOT");
  }
  RecorderClockView(const RecorderClockView &) = delete;
  RecorderClockView &operator=(const RecorderClockView &) = delete;

  double now() const {
    timespec now{};
    pqdev_clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
  }
};
