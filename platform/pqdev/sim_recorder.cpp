/* The simulated recorder of this process: the scenario, the recorder record
 * and the dispatch of each descriptor's calls to its device (sim_dev_*.cpp).
 * Requests are told apart by their number and checked as a driver would
 * (bad argument EINVAL, unknown request ENOTTY). Lock order: recorder lock,
 * then the directory lock. */
#include "sim_recorder.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <time.h>

#include "pq_control.h"
#include "pq_eeprom.h"
#include "pq_hwinit.h"
#include "pq_parport.h"
#include "pq_root.h"
#include "pq_transient.h"
#include "sim_clock.h"
#include "sim_devices.h"
#include "sim_state.h"

namespace pqsim {

namespace {

std::mutex g_scenario_mutex;
scenario_t *g_scenario = nullptr;
std::string g_scenario_err;
bool g_scenario_tried = false;

recorder_t *g_rec = new recorder_t; /* never freed: used until exit */

const struct {
    device_t dev;
    const char *path;
} kPaths[] = {{DEV_ADCRAW, PQ_ADCRAW_PATH},     {DEV_CONTROL, PQ_CONTROL_PATH},
              {DEV_HWINIT, PQ_HWINIT_PATH},     {DEV_TRANSIENT, PQ_TRANSIENT_PATH},
              {DEV_PARPORT, PQ_PARPORT_PATH},   {DEV_EEPROM, PQ_EEPROM_PATH},
              {DEV_INFO, PQ_INFO_PATH}};

/* A held scenario's timed items lie this far beyond its start: past any run. */
constexpr double kHeldSeconds = 1e12;

/* The scenario as the stream and the board play it: the loaded one, or,
 * once a script moved its start ("scenario.start" in the shared state: the
 * internal time it starts at, or "held"), a copy with the timed items moved
 * by as much. Every process of the recorder takes a move up at its next
 * call; a start before this clock's own (a state file left from an earlier
 * scenario) moves nothing. */
const scenario_t &played(const scenario_t &loaded)
{
    recorder_t &r = *g_rec;
    unsigned long gen = state_generation();
    if (gen != r.moved_generation) {
        r.moved_generation = gen;
        std::string start = state_get("scenario.start", "");
        if (start != r.moved_start) {
            r.moved_start = start;
            double delay = 0;
            int64_t origin = 0, at = 0;
            if (start == "held")
                delay = kHeldSeconds;
            else if (sscanf(start.c_str(), "%" SCNd64, &at) == 1 && clock_scenario_start_ns(origin) &&
                     at > origin)
                delay = (double)(at - origin) * 1e-9;
            r.moved.reset();
            if (delay > 0) {
                r.moved = std::make_unique<scenario_t>(loaded);
                scenario_delay(*r.moved, delay);
            }
            const scenario_t *now = r.moved ? r.moved.get() : &loaded;
            r.stream.replay(now);
            r.board.attach(now);
        }
    }
    return r.moved ? *r.moved : loaded;
}

const scenario_t &scenario_locked()
{
    const scenario_t *sc = recorder_scenario();
    if (!g_rec->attached) {
        g_rec->stream.attach(sc);
        g_rec->board.attach(sc);
        for (int i = 0; i < kMaxInputs; ++i) {
            memset(&g_rec->offsets.rec[i], 0, sizeof(offset_data_t));
            g_rec->offsets.rec[i].ch = i;
        }
        g_rec->attached = true;
    }
    return played(*sc);
}

} // namespace

recorder_t &recorder()
{
    return *g_rec;
}

int64_t mono_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int fail(int e)
{
    errno = e;
    return -1;
}

bool hex_mask(const char *text, size_t max_len, int inputs, uint32_t &mask)
{
    size_t len = strnlen(text, max_len + 1);
    if (len == 0 || len > max_len)
        return false;
    mask = 0;
    for (size_t i = 0; i < len; ++i) {
        char c = text[len - 1 - i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        for (int bit = 0; bit < 4; ++bit)
            if (v & (1 << bit)) {
                int input = (int)i * 4 + bit;
                if (input >= inputs)
                    return false;
                mask |= 1u << input;
            }
    }
    return true;
}

int mask_len(int inputs)
{
    return (inputs + 3) / 4;
}

/* Called with the recorder lock held. The converter has run since the
 * scenario's start, so that a scenario time is a time on the recorder's
 * clock; a process reads it from the first record converted once it asks
 * (as a driver hands out what comes after its device is opened), on the
 * sample grid that began at the scenario's start. At max speed the clock
 * follows the stream: until a stream has moved it (it ran at real pace),
 * a reader takes the stream from the start and catches up at once. */
void ensure_stream()
{
    if (g_rec->stream.started())
        return;
    int64_t now = clock_internal_ns();
    int64_t start = now;
    if (!clock_scenario_start_ns(start) || start > now)
        start = now;
    g_rec->stream.start(start);
    if (clock_max_unpushed() && now - start <= kMaxCatchUpNs)
        return;
    uint32_t ns24 = (uint32_t)state_get_int("ns24_per_tick", PQ_ADCRAW_NS24_DEFAULT);
    g_rec->stream.skip_to(now, ns24 != 0 ? ns24 : PQ_ADCRAW_NS24_DEFAULT);
}

double now_s()
{
    ensure_stream();
    return (double)(clock_internal_ns() - g_rec->stream.origin_ns()) * 1e-9;
}

const read_ctx_t &read_ctx(const scenario_t &sc)
{
    unsigned long gen = state_generation();
    if (gen != g_rec->ctx_generation || g_rec->ctx.ns24 == 0) {
        read_ctx_t c{};
        uint32_t all = sc.inputs >= 32 ? 0xFFFFFFFFu : (1u << sc.inputs) - 1;
        std::string mask = state_get("mask", "");
        if (mask.empty() || !hex_mask(mask.c_str(), (size_t)mask_len(sc.inputs), sc.inputs, c.selected))
            c.selected = all;
        for (int b = 0; b < sc.inputs; ++b)
            if (state_get("input." + std::to_string(b), "off") == "on")
                c.on |= 1u << b;
        for (int b = 0; b < sc.inputs; ++b)
            if (state_get("coupling." + std::to_string(b), "ac") == "dc")
                c.dc_coupled |= 1u << b;
        c.ns24 = (uint32_t)state_get_int("ns24_per_tick", PQ_ADCRAW_NS24_DEFAULT);
        if (c.ns24 == 0)
            c.ns24 = PQ_ADCRAW_NS24_DEFAULT;
        g_rec->ctx = c;
        g_rec->ctx_generation = gen;
    }
    g_rec->ctx.offset_ns = clock_offset_ns();
    return g_rec->ctx;
}

int out_int(void *arg, long long v)
{
    if (arg == nullptr)
        return fail(EFAULT);
    int32_t x = (int32_t)v;
    memcpy(arg, &x, sizeof x);
    return 0;
}

int in_word(const void *arg, uint32_t &v)
{
    if (arg == nullptr)
        return fail(EFAULT);
    memcpy(&v, arg, sizeof v);
    return 0;
}

device_t device_of_path(const char *path)
{
    if (path == nullptr)
        return DEV_NONE;
    for (const auto &p : kPaths)
        if (strcmp(path, p.path) == 0)
            return p.dev;
    return DEV_NONE;
}

const char *device_path(device_t dev)
{
    for (const auto &p : kPaths)
        if (p.dev == dev)
            return p.path;
    return "";
}

bool device_present(device_t dev)
{
    char buf[4096];
    struct stat st;
    if (pq_root_path(device_path(dev), buf, sizeof buf) != 0 || stat(buf, &st) != 0)
        return false;
    return dev == DEV_INFO ? S_ISREG(st.st_mode) : S_ISCHR(st.st_mode);
}

const scenario_t *recorder_scenario(std::string *err)
{
    std::lock_guard<std::mutex> lock(g_scenario_mutex);
    if (!g_scenario_tried) {
        g_scenario_tried = true;
        scenario_t sc;
        if (scenario_load_env(sc, g_scenario_err) == 0)
            g_scenario = new scenario_t(std::move(sc));
        else
            fprintf(stderr, "pqdev: %s\n", g_scenario_err.c_str());
    }
    if (g_scenario == nullptr && err != nullptr)
        *err = g_scenario_err;
    return g_scenario;
}

clock_setting_t recorder_clock_setting()
{
    recorder_scenario(); /* loads it on first use and reports a bad one */
    std::lock_guard<std::mutex> lock(g_scenario_mutex);
    clock_setting_t setting;
    if (g_scenario != nullptr) {
        setting.speed = g_scenario->speed;
        setting.rate = g_scenario->speed == SPEED_FACTOR ? g_scenario->factor : 1.0;
        setting.start_given = g_scenario->start_given;
        setting.start_ns = g_scenario->start_ns;
    }
    return setting;
}

int recorder_load_text(const std::string &name, const std::string &text, std::string &err)
{
    scenario_t sc;
    if (scenario_parse(name, text, sc, err) != 0)
        return -1;
    recorder_reset();
    std::lock_guard<std::mutex> lock(g_scenario_mutex);
    g_scenario = new scenario_t(std::move(sc));
    g_scenario_tried = true;
    return 0;
}

int recorder_start_scenario(bool hold)
{
    int64_t origin = 0;
    if (!clock_scenario_start_ns(origin))
        return fail(ENODEV);
    if (hold)
        return state_set("scenario.start", "held");
    /* On the next whole second from the clock's start: a waveform of whole
     * hertz is in the same phase there, so every timed item keeps its place
     * in the cycle the scenario gave it (a dip at 5 s on a zero crossing). */
    const int64_t second = 1000000000LL;
    int64_t since = clock_internal_ns() - origin;
    int64_t start = origin + (since <= 0 ? 0 : (since + second - 1) / second * second);
    return state_set("scenario.start", std::to_string(start));
}

void recorder_reset()
{
    {
        std::lock_guard<std::mutex> lock(g_rec->mutex);
        recorder_t &r = *g_rec;
        r.stream = stream_t{};
        r.board = board_t{};
        r.offsets = offsets_t{};
        r.adcraw_open = r.board_open = 0;
        r.adcraw_read = false;
        r.board_pid = 0;
        r.burst_left = kBurstBytes;
        r.burst_pauses = 0;
        r.burst_low_since = 0;
        r.ctx_generation = 0;
        r.ctx = read_ctx_t{};
        r.attached = false;
        r.board_ops.clear();
        r.impulses_generation = 0;
        r.moved.reset();
        r.moved_start.clear();
        r.moved_generation = 0;
    }
    clock_forget();
    state_forget();
    std::lock_guard<std::mutex> lock(g_scenario_mutex);
    delete g_scenario; /* no descriptor may be open, so nothing refers to it */
    g_scenario = nullptr;
    g_scenario_tried = false;
    g_scenario_err.clear();
}

int recorder_open(sim_fd_t &f)
{
    std::lock_guard<std::mutex> lock(g_rec->mutex);
    if (recorder_scenario() == nullptr)
        return fail(EINVAL);
    const scenario_t &sc = scenario_locked();
    switch (f.dev) {
    case DEV_TRANSIENT:
        if (!sc.board)
            return fail(ENODEV);
        return board_open();
    case DEV_ADCRAW:
        /* A reader that stayed away finds no records of the time between. */
        if (g_rec->adcraw_open++ == 0 && g_rec->adcraw_read)
            g_rec->stream.skip_to(clock_internal_ns(), read_ctx(sc).ns24);
        clock_stream_open(1);
        return 0;
    default:
        return 0;
    }
}

void recorder_close(sim_fd_t &f)
{
    std::lock_guard<std::mutex> lock(g_rec->mutex);
    if (f.dev == DEV_TRANSIENT)
        board_close();
    else if (f.dev == DEV_ADCRAW) {
        --g_rec->adcraw_open;
        clock_stream_open(-1);
    }
}

ssize_t recorder_read(sim_fd_t &f, void *buf, size_t count)
{
    std::lock_guard<std::mutex> lock(g_rec->mutex);
    const scenario_t &sc = scenario_locked();
    switch (f.dev) {
    case DEV_ADCRAW:
        return adcraw_read(sc, buf, count);
    case DEV_TRANSIENT:
        if (buf == nullptr)
            return fail(EFAULT);
        board_sync_injected();
        return g_rec->board.read(static_cast<uint8_t *>(buf), count, now_s());
    case DEV_INFO: {
        std::string text = "channels " + std::to_string(sc.inputs) + "\n";
        if (f.info_pos >= text.size())
            return 0;
        size_t n = std::min(count, text.size() - f.info_pos);
        memcpy(buf, text.data() + f.info_pos, n);
        f.info_pos += n;
        return (ssize_t)n;
    }
    default:
        return fail(EINVAL);
    }
}

int recorder_ioctl(sim_fd_t &f, unsigned long request, void *arg)
{
    std::lock_guard<std::mutex> lock(g_rec->mutex);
    const scenario_t &sc = scenario_locked();
    switch (f.dev) {
    case DEV_ADCRAW:
        return adcraw_ioctl(sc, request, arg);
    case DEV_CONTROL:
        return control_ioctl(sc, request, arg);
    case DEV_HWINIT:
        return hwinit_ioctl(sc, request, arg);
    case DEV_TRANSIENT:
        return transient_ioctl(sc, request, arg);
    case DEV_PARPORT:
        return parport_ioctl(request, arg);
    case DEV_EEPROM:
        return eeprom_ioctl(sc, f, request, arg);
    default:
        return fail(ENOTTY);
    }
}

} // namespace pqsim
