/* The simulated recorder of this process: its scenario, raw-sample stream,
 * transient board and offset measurements, behind one lock. The façade
 * (pqdev.cpp) hands each simulated descriptor's calls to the functions
 * here. */
#ifndef SIM_RECORDER_H
#define SIM_RECORDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "sim_scenario.h"

namespace pqsim {

enum device_t { DEV_NONE, DEV_ADCRAW, DEV_CONTROL, DEV_HWINIT, DEV_TRANSIENT, DEV_PARPORT,
                DEV_EEPROM, DEV_INFO };

/* The device a fixed path names (DEV_NONE for any other path). */
device_t device_of_path(const char *path);
const char *device_path(device_t dev);

/* True when the device (below PQ_ROOT) exists, so the kernel answers. */
bool device_present(device_t dev);

/* The loaded scenario (loading it on first use); nullptr if it is bad, with
 * the reason in err when given. */
const scenario_t *recorder_scenario(std::string *err = nullptr);
int recorder_load_text(const std::string &name, const std::string &text, std::string &err);
void recorder_reset();
/* Moves the scenario's start to the recorder's time now, or holds its timed
 * items back (hold), for every process of the recorder. 0, or -1 with errno
 * (ENODEV without a simulated clock). */
int recorder_start_scenario(bool hold);

/* What the clock takes from the scenario, copied under the scenario's lock:
 * a late thread may map the clock while a reset deletes the scenario. A bad
 * scenario (or none, after a reset) gives the built-in one's. */
struct clock_setting_t {
    speed_t speed = SPEED_REALTIME;
    double rate = 1.0; /* virtual seconds per real second */
    bool start_given = false;
    int64_t start_ns = 0;
};
clock_setting_t recorder_clock_setting();

/* Per-descriptor state of a simulated device. */
struct sim_fd_t {
    device_t dev = DEV_NONE;
    int32_t selector = 0; /* EEPROM area selected on this descriptor */
    bool selected = false;
    size_t info_pos = 0;
};

/* Each returns what the system call would (-1 with errno on failure). */
int recorder_open(sim_fd_t &f);
void recorder_close(sim_fd_t &f);
ssize_t recorder_read(sim_fd_t &f, void *buf, size_t count);
int recorder_ioctl(sim_fd_t &f, unsigned long request, void *arg);

} // namespace pqsim

#endif
