/* "/dev/pq_transient": one process holds the board at a time (its pid in
 * "transient.owner" of the simulator's directory, taken over when that
 * process has died); the registers, status and time go to
 * the board model.
 * Impulses injected by tests live in the shared state ("transient.impulses"
 * counts them, "transient.impulse.N" holds channel, board time in ns, peak,
 * duration and shape), so the process that holds the board sees them; the
 * level register written last is kept there as "transient.level". */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sstream>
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

/* The holder's pid, 0 when the file is absent or empty. */
long read_owner()
{
    int fd = open(owner_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    return strtol(text, nullptr, 10);
}

/* Written straight (no temporary file and rename) under the directory lock,
 * which every reader takes too, and removed at the release. A get_status
 * opens the board once per request: the file system's part is most of it. */
int write_owner(const std::string &text)
{
    int fd = open(owner_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0)
        return -1;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ok = close(fd) == 0 && ok;
    return ok ? 0 : -1;
}

bool owned_by_other()
{
    long pid = read_owner();
    if (pid <= 0 || pid == (long)getpid())
        return false;
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

constexpr size_t kBoardOpsKept = 4096;

void log_op(unsigned long req, uint32_t value)
{
    std::vector<pqdev_board_op_t> &ops = recorder().board_ops;
    if (ops.size() >= kBoardOpsKept)
        ops.erase(ops.begin());
    ops.push_back(pqdev_board_op_t{(uint32_t)req, value, clock_internal_ns() + clock_offset_ns()});
}

} // namespace

void board_sync_injected()
{
    recorder_t &r = recorder();
    unsigned long gen = state_generation();
    if (gen == r.impulses_generation)
        return;
    r.impulses_generation = gen;
    ensure_stream();
    int64_t origin = r.stream.origin_ns() + clock_offset_ns();
    std::vector<impulse_t> list;
    long long n = state_get_int("transient.impulses", 0);
    for (long long i = 0; i < n; ++i) {
        std::istringstream in(state_get("transient.impulse." + std::to_string(i), ""));
        impulse_t p{};
        long long start_ns = 0;
        int square = 0;
        if (in >> p.channel >> start_ns >> p.peak >> p.duration >> square) {
            p.start = (double)(start_ns - origin) * 1e-9;
            p.square = square != 0;
            list.push_back(p);
        }
    }
    r.board.set_injected(std::move(list), now_s());
}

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
            if (write_owner(std::to_string(getpid()) + "\n") != 0)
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
    if (read_owner() == (long)getpid())
        unlink(owner_path().c_str());
}

int transient_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    board_t &b = recorder().board;
    board_sync_injected();
    uint32_t w;
    switch (req) {
    case PQ_TN_IOC_RESET:
        log_op(req, 0);
        b.reset();
        return 0;
    case PQ_TN_IOC_WRITE_LEVEL:
        if (in_word(arg, w) != 0)
            return -1;
        log_op(req, w);
        /* Other processes (tests) see what the board triggers on. */
        state_set("transient.level", std::to_string(w & 0xFFFF));
        return b.write_level(w, now_s());
    case PQ_TN_IOC_WRITE_RATE:
        if (in_word(arg, w) != 0)
            return -1;
        log_op(req, w);
        return b.write_rate(w, now_s());
    case PQ_TN_IOC_WRITE_POST:
        if (in_word(arg, w) != 0)
            return -1;
        log_op(req, w);
        return b.write_post(w);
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

using namespace pqsim;

extern "C" size_t pqdev_sim_board_ops(pqdev_board_op_t *ops, size_t max)
{
    recorder_t &r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    size_t n = std::min(max, r.board_ops.size());
    if (ops != nullptr && n > 0)
        memcpy(ops, r.board_ops.data(), n * sizeof *ops);
    return r.board_ops.size();
}

extern "C" void pqdev_sim_board_ops_clear(void)
{
    recorder_t &r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.board_ops.clear();
}

extern "C" int pqdev_sim_board_impulse(int ch, int64_t start_ns, double peak, double duration_s, int square)
{
    if (ch < 0 || ch >= PQ_TN_CHANNELS || !std::isfinite(peak) || !std::isfinite(duration_s) || duration_s <= 0) {
        errno = EINVAL;
        return -1;
    }
    if (sim_dir().empty())
        return -1;
    /* The line first, then the count that makes it visible. */
    dir_lock_t lock;
    long long n = state_get_int("transient.impulses", 0);
    std::ostringstream line;
    line.precision(17);
    line << ch << ' ' << start_ns << ' ' << peak << ' ' << duration_s << ' ' << (square ? 1 : 0);
    if (state_set_locked("transient.impulse." + std::to_string(n), line.str()) != 0 ||
        state_set_locked("transient.impulses", std::to_string(n + 1)) != 0)
        return -1;
    return 0;
}
