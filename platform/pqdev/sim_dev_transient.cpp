/* "/dev/pq_transient": one process holds the board at a time (its pid in
 * "transient.owner" of the simulator's directory, taken over when that
 * process has died); the registers, status and time go to the board model. */
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <unistd.h>

#include "pq_transient.h"
#include "sim_clock.h"
#include "sim_devices.h"
#include "sim_state.h"

namespace pqsim {

namespace {

std::string owner_path()
{
    return sim_dir() + "/transient.owner";
}

bool owned_by_other()
{
    std::ifstream in(owner_path());
    long pid = 0;
    if (!(in >> pid) || pid <= 0 || pid == (long)getpid())
        return false;
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

} // namespace

int board_open()
{
    recorder_t &r = recorder();
    if (r.board_pid != getpid())
        r.board_open = 0;
    if (r.board_open == 0) {
        r.board_pid = getpid();
        if (!sim_dir().empty()) {
            dir_lock_t lock;
            if (owned_by_other())
                return fail(EBUSY);
            if (write_file_atomic(owner_path(), std::to_string(getpid()) + "\n") != 0)
                return -1;
        }
    }
    ++r.board_open;
    return 0;
}

void board_close()
{
    recorder_t &r = recorder();
    if (r.board_pid != getpid() || --r.board_open > 0 || sim_dir().empty())
        return;
    dir_lock_t lock;
    std::ifstream in(owner_path());
    long pid = 0;
    if ((in >> pid) && pid == (long)getpid())
        unlink(owner_path().c_str());
}

int transient_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    board_t &b = recorder().board;
    uint32_t w;
    switch (req) {
    case PQ_TN_IOC_RESET:
        b.reset();
        return 0;
    case PQ_TN_IOC_WRITE_LEVEL:
        return in_word(arg, w) != 0 ? -1 : b.write_level(w, now_s());
    case PQ_TN_IOC_WRITE_RATE:
        return in_word(arg, w) != 0 ? -1 : b.write_rate(w, now_s());
    case PQ_TN_IOC_WRITE_POST:
        return in_word(arg, w) != 0 ? -1 : b.write_post(w);
    case PQ_TN_IOC_READ_STATUS: {
        if (arg == nullptr)
            return fail(EFAULT);
        uint32_t st = b.status(now_s());
        memcpy(arg, &st, sizeof st);
        return 0;
    }
    case PQ_TN_IOC_READ_TIME: {
        if (arg == nullptr)
            return fail(EFAULT);
        time_info_t info{};
        double t;
        if (b.trigger_time(now_s(), t)) {
            int64_t ns = recorder().stream.origin_ns() + (int64_t)std::llround(t * 1e9) + clock_offset_ns();
            info.time.sec = (int32_t)(ns / 1000000000LL);
            info.time.ns = (uint32_t)(ns % 1000000000LL);
            info.gps_sync = sc.board_gps ? INFO_GPS_SYNC : INFO_GPS_NOSYNC;
        } else
            info.gps_sync = INFO_INVAL;
        memcpy(arg, &info, sizeof info);
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}

} // namespace pqsim
