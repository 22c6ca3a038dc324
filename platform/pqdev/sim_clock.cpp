/* The recorder's clock. On hardware and in realtime speed it is the system's
 * clock plus a settable offset; in max and factor speeds a virtual clock
 * kept in a shared page ("clock" in the simulator's directory), so every
 * process of one simulated recorder reads the same time:
 *   internal = v0 + (monotonic - r0) x rate + push
 * where push grows as the max-speed stream runs ahead, and the recorder's
 * clock adds the offset that clock_settime left. */
#include "sim_clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "pqdev_clock.h"
#include "sim_recorder.h"
#include "sim_state.h"

namespace pqsim {

namespace {

constexpr char kMagic[8] = {'P', 'Q', 'C', 'L', 'O', 'C', 'K', '1'};

struct clock_page_t {
    char magic[8];
    int32_t speed;
    int32_t start_given;
    double rate;
    int64_t start_ns;
    int64_t v0;
    int64_t r0;
    int64_t push;   /* atomic */
    int64_t offset; /* atomic */
};

enum mode_t { MODE_UNSET, MODE_HARDWARE, MODE_REALTIME, MODE_VIRTUAL };

/* A reset (tests switch simulators between cases) releases the page while
 * threads of this process may be half-way through a reading of it. Each
 * reading counts itself in g_readers before it takes the page; a release
 * unpublishes the page first and unmaps it only when it then finds no
 * reading in flight, else it keeps it in g_retired until a later release
 * or mapping finds none. With both sides sequentially consistent, a reader
 * either took the page before it was unpublished (and is counted when the
 * releaser looks) or finds no page at all and reads the host's clock. */
std::mutex g_mutex; /* guards mapping, release and g_retired */
std::atomic<int> g_mode{MODE_UNSET};
std::atomic<clock_page_t *> g_page{nullptr};
std::atomic<int> g_readers{0};
std::vector<clock_page_t *> g_retired;
std::atomic<void (*)()> g_read_hook{nullptr};
std::atomic<uint64_t> g_reader_pauses{0};
std::atomic<int> g_stream_open{0};
int g_user_fd = -1; /* the clock file, locked shared while this process uses it */
thread_local bool t_reader = false;

/* A sleeper's looks at the clock: every 2 ms while a max-speed reader pushes
 * it, at most 20 ms apart where one may start pushing (a later wake is one a
 * loaded machine gives as well), 100 ms at a factor speed. */
constexpr int64_t kFirstLookNs = 2000000;
constexpr int64_t kMaxLookPushedNs = 20000000;
constexpr int64_t kMaxLookNs = 100000000;

/* The page for one reading, null once the clock was released. */
class page_ref_t {
public:
    page_ref_t()
    {
        g_readers.fetch_add(1, std::memory_order_seq_cst);
        page_ = g_page.load(std::memory_order_seq_cst);
        if (page_ != nullptr)
            if (void (*hook)() = g_read_hook.load(std::memory_order_acquire))
                hook();
    }
    ~page_ref_t() { g_readers.fetch_sub(1, std::memory_order_seq_cst); }
    page_ref_t(const page_ref_t &) = delete;
    page_ref_t &operator=(const page_ref_t &) = delete;

    explicit operator bool() const { return page_ != nullptr; }
    const clock_page_t &operator*() const { return *page_; }
    const clock_page_t *operator->() const { return page_; }
    clock_page_t *get() const { return page_; }

private:
    clock_page_t *page_;
};

/* Called with g_mutex held. */
void unmap_retired()
{
    if (g_retired.empty() || g_readers.load(std::memory_order_seq_cst) != 0)
        return;
    for (clock_page_t *page : g_retired)
        munmap(page, 4096);
    g_retired.clear();
}

int64_t mono_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int64_t real_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void page_init(clock_page_t &p, const clock_setting_t &cs)
{
    memset(&p, 0, sizeof p);
    memcpy(p.magic, kMagic, sizeof kMagic);
    p.speed = cs.speed;
    p.start_given = cs.start_given;
    p.rate = cs.rate;
    p.start_ns = cs.start_ns;
    /* The scenario starts here. Realtime runs on the host's clock, where
     * the scenario's start time cannot be, so it starts now. */
    p.v0 = cs.start_given && cs.speed != SPEED_REALTIME ? cs.start_ns : real_ns();
    p.r0 = mono_ns();
}

/* A page of this boot. */
bool page_valid(const clock_page_t &p)
{
    return memcmp(p.magic, kMagic, sizeof kMagic) == 0 && p.r0 <= mono_ns();
}

bool page_matches(const clock_page_t &p, const clock_setting_t &cs)
{
    return page_valid(p) && p.speed == cs.speed && p.start_given == (int)cs.start_given && p.rate == cs.rate &&
           (!cs.start_given || p.start_ns == cs.start_ns);
}

/* Maps the shared page, creating or renewing it when it belongs to another
 * scenario or an earlier boot. Falls back to a private page. */
clock_page_t *map_page(const clock_setting_t &cs)
{
    const std::string dir = sim_dir();
    if (!dir.empty()) {
        dir_lock_t lock;
        int fd = open((dir + "/clock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (fd >= 0) {
            /* Every process using the clock holds a shared lock on it. In
             * realtime the page only says where the scenario started, so a
             * scenario no process uses any more starts afresh. A clock in
             * use is never renewed, whatever this process's own setting:
             * its users have mapped the page, and a page rewritten under
             * them would move their clock (a pause begun on the old one
             * could then outlast any wait). A recorder has one clock, and
             * a later process joins the one that runs. */
            bool unused = flock(fd, LOCK_EX | LOCK_NB) == 0;
            clock_page_t cur{};
            bool got = pread(fd, &cur, sizeof cur, 0) == (ssize_t)sizeof cur;
            bool ok = got && (unused ? page_matches(cur, cs) && cs.speed != SPEED_REALTIME : page_valid(cur));
            if (!ok) {
                page_init(cur, cs);
                ok = ftruncate(fd, 4096) == 0 && pwrite(fd, &cur, sizeof cur, 0) == (ssize_t)sizeof cur;
            }
            void *m = ok ? mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
            if (m != MAP_FAILED && flock(fd, LOCK_SH) == 0) {
                if (g_user_fd >= 0)
                    close(g_user_fd);
                g_user_fd = fd;
            } else
                close(fd);
            if (m != MAP_FAILED)
                return static_cast<clock_page_t *>(m);
        }
    }
    void *m = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    page_init(*static_cast<clock_page_t *>(m), cs);
    return static_cast<clock_page_t *>(m);
}

int mode()
{
    int m = g_mode.load(std::memory_order_acquire);
    if (m != MODE_UNSET)
        return m;
    std::lock_guard<std::mutex> lock(g_mutex);
    m = g_mode.load(std::memory_order_relaxed);
    if (m != MODE_UNSET)
        return m;
    unmap_retired();
    if (device_present(DEV_ADCRAW))
        m = MODE_HARDWARE;
    else {
        const clock_setting_t cs = recorder_clock_setting();
        clock_page_t *page = map_page(cs);
        g_page.store(page, std::memory_order_seq_cst);
        if (page == nullptr)
            m = MODE_HARDWARE;
        else /* the page's speed: a joined clock may run at another */
            m = page->speed == SPEED_REALTIME ? MODE_REALTIME : MODE_VIRTUAL;
    }
    g_mode.store(m, std::memory_order_release);
    return m;
}

int64_t load(const int64_t *p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

/* The page's own speed tells whether it runs a virtual clock: the mode read
 * before the page was taken may belong to a clock released since. */
bool is_virtual(const clock_page_t &p)
{
    return p.speed != SPEED_REALTIME;
}

/* Virtual clock without offset, and the monotonic reading it came from. */
int64_t virtual_internal(const clock_page_t &p, int64_t mono)
{
    return p.v0 + (int64_t)std::llround((double)(mono - p.r0) * p.rate) + load(&p.push);
}

int64_t virtual_monotonic(const clock_page_t &p, int64_t mono)
{
    return p.r0 + (int64_t)std::llround((double)(mono - p.r0) * p.rate) + load(&p.push);
}

int64_t internal_ns(const clock_page_t &p)
{
    return is_virtual(p) ? virtual_internal(p, mono_ns()) : real_ns();
}

void to_timespec(int64_t ns, struct timespec *ts)
{
    int64_t s = ns / 1000000000LL, r = ns % 1000000000LL;
    if (r < 0) {
        r += 1000000000LL;
        s -= 1;
    }
    ts->tv_sec = (time_t)s;
    ts->tv_nsec = (long)r;
}

void real_pause(int64_t ns)
{
    struct timespec ts;
    to_timespec(ns, &ts);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

int64_t clock_internal_ns()
{
    if (mode() != MODE_VIRTUAL)
        return real_ns();
    page_ref_t page;
    return page ? internal_ns(*page) : real_ns();
}

int64_t clock_offset_ns()
{
    if (mode() == MODE_HARDWARE)
        return 0;
    page_ref_t page;
    return page ? load(&page->offset) : 0;
}

bool clock_scenario_start_ns(int64_t &internal_ns)
{
    if (mode() == MODE_HARDWARE)
        return false;
    page_ref_t page;
    if (!page)
        return false;
    internal_ns = page->v0;
    return true;
}

bool clock_max_unpushed()
{
    if (mode() != MODE_VIRTUAL)
        return false;
    page_ref_t page;
    return page && page->speed == SPEED_MAX && load(&page->push) == 0;
}

void clock_push(int64_t internal_ns)
{
    if (mode() != MODE_VIRTUAL)
        return;
    page_ref_t page;
    if (!page || !is_virtual(*page))
        return;
    for (;;) {
        int64_t old = load(&page->push);
        int64_t now = virtual_internal(*page, mono_ns());
        if (internal_ns <= now)
            return;
        int64_t want = old + (internal_ns - now);
        if (__atomic_compare_exchange_n(&page.get()->push, &old, want, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return;
    }
}

uint64_t clock_reader_pauses()
{
    return g_reader_pauses.load(std::memory_order_acquire);
}

void clock_mark_reader()
{
    t_reader = true;
}

void clock_stream_open(int delta)
{
    g_stream_open.fetch_add(delta, std::memory_order_acq_rel);
}

bool clock_is_max()
{
    if (mode() != MODE_VIRTUAL)
        return false;
    page_ref_t page;
    return page && page->speed == SPEED_MAX;
}

void clock_forget()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mode.store(MODE_UNSET, std::memory_order_release);
    if (clock_page_t *page = g_page.exchange(nullptr, std::memory_order_seq_cst))
        g_retired.push_back(page);
    unmap_retired();
    g_stream_open.store(0, std::memory_order_release);
    if (g_user_fd >= 0) {
        close(g_user_fd);
        g_user_fd = -1;
    }
}

void clock_set_read_hook(void (*hook)())
{
    g_read_hook.store(hook, std::memory_order_release);
}

} // namespace pqsim

using namespace pqsim;

extern "C" int pqdev_clock_gettime(clockid_t clock, struct timespec *ts)
{
    if (ts == nullptr) {
        errno = EFAULT;
        return -1;
    }
    switch (clock) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE: {
        if (mode() == MODE_HARDWARE)
            return clock_gettime(clock, ts);
        page_ref_t page;
        if (!page)
            return clock_gettime(clock, ts); /* released under this reading */
        to_timespec(internal_ns(*page) + load(&page->offset), ts);
        return 0;
    }
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_MONOTONIC_RAW: {
        if (mode() != MODE_VIRTUAL)
            return clock_gettime(clock, ts);
        page_ref_t page;
        if (!page || !is_virtual(*page))
            return clock_gettime(clock, ts);
        to_timespec(virtual_monotonic(*page, mono_ns()), ts);
        return 0;
    }
    default:
        return clock_gettime(clock, ts);
    }
}

extern "C" int pqdev_clock_settime(clockid_t clock, const struct timespec *ts)
{
    if (ts == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (mode() == MODE_HARDWARE)
        return clock_settime(clock, ts);
    if (clock != CLOCK_REALTIME || ts->tv_nsec < 0 || ts->tv_nsec >= 1000000000L) {
        errno = EINVAL;
        return -1;
    }
    page_ref_t page;
    if (!page) {
        /* Released under this call: the time would be set on no clock. */
        errno = EAGAIN;
        return -1;
    }
    int64_t want = (int64_t)ts->tv_sec * 1000000000LL + ts->tv_nsec;
    __atomic_store_n(&page.get()->offset, want - internal_ns(*page), __ATOMIC_RELEASE);
    return 0;
}

extern "C" int pqdev_gettimeofday(struct timeval *tv)
{
    struct timespec ts;
    if (tv == nullptr) {
        errno = EFAULT;
        return -1;
    }
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

extern "C" time_t pqdev_time(time_t *t)
{
    struct timespec ts;
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    if (t != nullptr)
        *t = ts.tv_sec;
    return ts.tv_sec;
}

extern "C" int pqdev_nanosleep(const struct timespec *req, struct timespec *rem)
{
    if (req == nullptr || req->tv_nsec < 0 || req->tv_nsec >= 1000000000L || req->tv_sec < 0) {
        errno = EINVAL;
        return -1;
    }
    if (mode() != MODE_VIRTUAL)
        return nanosleep(req, rem);
    int64_t d = (int64_t)req->tv_sec * 1000000000LL + req->tv_nsec;
    int64_t target, now;
    double rate;
    {
        page_ref_t page;
        if (!page || !is_virtual(*page))
            return nanosleep(req, rem);
        if (t_reader && page->speed == SPEED_MAX && g_stream_open.load(std::memory_order_acquire) > 0) {
            /* The reader makes the clock move: waiting for it would wait for
             * itself. A short real pause lets the other threads in. */
            real_pause(std::min<int64_t>(d, 100000));
            g_reader_pauses.fetch_add(1, std::memory_order_acq_rel);
            if (rem != nullptr)
                rem->tv_sec = rem->tv_nsec = 0;
            return 0;
        }
        rate = page->rate;
        now = virtual_monotonic(*page, mono_ns());
        target = now + d;
    }
    /* The page is held for one look at a time, never across a real pause,
     * so a release never waits on a sleeper. The clock runs ahead of its
     * rate only where a max-speed reader pushes it: while the push moves the
     * sleeper looks every 2 ms, while it stands still (no reader, or a
     * factor speed, where the pause is exact) the looks grow further apart,
     * so that an idle program's waits do not wake it 500 times a second. */
    int64_t look = kFirstLookNs / 2, last_push = 0;
    bool first = true;
    for (;;) {
        int64_t push;
        bool max;
        {
            page_ref_t page;
            if (!page) {
                /* Released meanwhile: the rest at the rate it ran. */
                real_pause((int64_t)((double)(target - now) / rate));
                break;
            }
            now = virtual_monotonic(*page, mono_ns());
            push = load(&page->push);
            max = page->speed == SPEED_MAX;
        }
        if (now >= target)
            break;
        if (!first && push != last_push)
            look = kFirstLookNs;
        else
            look = std::min<int64_t>(2 * look, max ? kMaxLookPushedNs : kMaxLookNs);
        first = false;
        last_push = push;
        double real = (double)(target - now) / rate;
        real_pause(std::max<int64_t>(20000, std::min<int64_t>((int64_t)real, look)));
    }
    if (t_reader)
        g_reader_pauses.fetch_add(1, std::memory_order_acq_rel);
    if (rem != nullptr)
        rem->tv_sec = rem->tv_nsec = 0;
    return 0;
}

extern "C" int pqdev_usleep(unsigned long usec)
{
    struct timespec ts;
    ts.tv_sec = (time_t)(usec / 1000000UL);
    ts.tv_nsec = (long)(usec % 1000000UL) * 1000L;
    return pqdev_nanosleep(&ts, nullptr);
}

extern "C" unsigned pqdev_sleep(unsigned sec)
{
    struct timespec ts;
    ts.tv_sec = sec;
    ts.tv_nsec = 0;
    pqdev_nanosleep(&ts, nullptr);
    return 0;
}

extern "C" void pqdev_delay_ms(int ms)
{
    if (ms > 0)
        pqdev_usleep((unsigned long)ms * 1000UL);
}

extern "C" int pqdev_clock_is_virtual(void)
{
    return mode() == MODE_VIRTUAL;
}
