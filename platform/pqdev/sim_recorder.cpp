/* The simulated recorder's devices: every request is told apart by its
 * number and checked as the driver would (bad argument EINVAL, unknown
 * request ENOTTY). Settings other processes must see go to the shared state
 * file; the stream, the board and the offset measurements belong to this
 * process. Lock order: recorder lock, then the directory lock. */
#include "sim_recorder.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pq_adcraw.h"
#include "pq_control.h"
#include "pq_eeprom.h"
#include "pq_hwinit.h"
#include "pq_parport.h"
#include "pq_root.h"
#include "pq_transient.h"
#include "sim_board.h"
#include "sim_clock.h"
#include "sim_state.h"
#include "sim_stream.h"

namespace pqsim {

namespace {

/* Max speed hands out the stream in bursts: a reader that has taken one
 * sees at most this little pending and pauses, and the next burst opens at
 * its pause (or 1 ms later), so the other threads get the lock in between. */
constexpr long kBurstBytes = 16 * PQ_ADCRAW_READ_MAX;
constexpr long kPassLimit = 12288;
constexpr int64_t kBurstReopenNs = 1000000;
constexpr int64_t kOffsetMeasurementNs = 500000000;

struct offsets_t {
    offset_data_t rec[kMaxInputs];
    uint32_t pending = 0;
    int64_t done_at = 0;
};

struct recorder_t {
    std::mutex mutex;
    stream_t stream;
    board_t board;
    offsets_t offsets;
    int adcraw_open = 0;
    int board_open = 0;
    pid_t board_pid = 0; /* process the count belongs to (a fork starts at 0) */
    long burst_left = kBurstBytes;
    uint64_t burst_pauses = 0;
    int64_t burst_low_since = 0;
    unsigned long ctx_generation = 0;
    read_ctx_t ctx{};
    bool attached = false;
};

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

/* Called with the recorder lock held. */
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
    return *sc;
}

void ensure_stream()
{
    if (!g_rec->stream.started())
        g_rec->stream.start(clock_internal_ns());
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

/* ---- /dev/pq_adcraw ---- */

long max_available_bytes()
{
    recorder_t &r = *g_rec;
    uint64_t pauses = clock_reader_pauses();
    int64_t now = mono_ns();
    if (pauses != r.burst_pauses ||
        (r.burst_low_since != 0 && now - r.burst_low_since >= kBurstReopenNs)) {
        r.burst_pauses = pauses;
        r.burst_left = kBurstBytes;
        r.burst_low_since = 0;
    }
    if (r.burst_left <= kPassLimit && r.burst_low_since == 0)
        r.burst_low_since = now;
    return r.burst_left;
}

int adcraw_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    recorder_t &r = *g_rec;
    uint32_t w;
    switch (req) {
    case PQ_ADCRAW_IOC_GET_AVAIL: {
        clock_mark_reader();
        ensure_stream();
        const read_ctx_t &ctx = read_ctx(sc);
        long long bytes;
        if (clock_is_max())
            bytes = max_available_bytes();
        else
            bytes = (long long)r.stream.available(clock_internal_ns()) *
                    PQ_ADCRAW_RECORD_SIZE(__builtin_popcount(ctx.selected));
        return out_int(arg, bytes > INT_MAX ? INT_MAX : bytes);
    }
    case PQ_ADCRAW_IOC_READ_NS24_PER_TICK: {
        uint32_t ns24 = (uint32_t)state_get_int("ns24_per_tick", PQ_ADCRAW_NS24_DEFAULT);
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(arg, &ns24, sizeof ns24);
        return 0;
    }
    case PQ_ADCRAW_IOC_SET_NS24_PER_TICK:
        if (in_word(arg, w) != 0)
            return -1;
        if ((int32_t)w <= 0)
            return fail(EINVAL);
        return state_set_int("ns24_per_tick", (long long)w);
    case PQ_ADCRAW_IOC_SET_GPS_TIMEOUT:
        if (in_word(arg, w) != 0)
            return -1;
        return state_set_int("gps_timeout", (int32_t)w);
    case PQ_ADCRAW_IOC_GET_GPS_TIMEOUT:
        return out_int(arg, state_get_int("gps_timeout", 0));
    case PQ_ADCRAW_IOC_START_OFFSET: {
        uint32_t mask;
        if (arg == nullptr)
            return fail(EFAULT);
        if (!hex_mask(static_cast<const char *>(arg), (size_t)mask_len(sc.inputs), sc.inputs, mask))
            return fail(EINVAL);
        r.offsets.pending = mask;
        r.offsets.done_at = clock_internal_ns() + clock_offset_ns() + kOffsetMeasurementNs;
        return 0;
    }
    case PQ_ADCRAW_IOC_READ_OFFSET: {
        offset_data_t rec;
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(&rec, arg, sizeof rec);
        if (rec.ch < 0 || rec.ch >= sc.inputs)
            return fail(EINVAL);
        offsets_t &o = r.offsets;
        if (o.done_at != 0 && clock_internal_ns() + clock_offset_ns() >= o.done_at) {
            /* Input 0's stamp moves on every measurement: that is how a
             * new result is recognised. */
            int64_t t = o.done_at;
            int64_t last = (int64_t)o.rec[0].timestamp.sec * 1000000000LL + o.rec[0].timestamp.ns;
            if (t <= last)
                t = last + 1;
            pq_drvtime_t ts{(int32_t)(t / 1000000000LL), (uint32_t)(t % 1000000000LL)};
            for (int b = 0; b < sc.inputs; ++b)
                if (b == 0 || (o.pending & (1u << b))) {
                    o.rec[b].timestamp = ts;
                    o.rec[b].offset = (int32_t)std::lround(sc.input[b].dc * sc.input[b].scale);
                }
            o.pending = 0;
            o.done_at = 0;
        }
        memcpy(arg, &o.rec[rec.ch], sizeof rec);
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}

ssize_t adcraw_read(const scenario_t &sc, void *buf, size_t count)
{
    recorder_t &r = *g_rec;
    if (buf == nullptr)
        return fail(EFAULT);
    clock_mark_reader();
    ensure_stream();
    const read_ctx_t &ctx = read_ctx(sc);
    bool max = clock_is_max();
    long limit = max ? LONG_MAX : r.stream.available(clock_internal_ns());
    size_t n = r.stream.read(static_cast<uint8_t *>(buf), count, limit, ctx);
    if (n > 0 && max) {
        int fs256 = r.stream.fs256_now();
        clock_push(r.stream.next_ns() + stream_t::latency_ns(fs256) -
                   (int64_t)(256e9 / fs256));
        r.burst_left -= (long)n;
        if (r.burst_left < 0)
            r.burst_left = 0;
    }
    size_t shortest = PQ_ADCRAW_HEADER_SIZE + (size_t)PQ_ADCRAW_RECORD_SIZE(__builtin_popcount(ctx.selected));
    if (n == 0 && count < shortest)
        return fail(EINVAL);
    return (ssize_t)n;
}

/* ---- /dev/pq_control ---- */

int control_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    recorder_t &r = *g_rec;
    uint32_t w;
    if (req == PQ_CONTROL_IOC_GET_FS) {
        return out_int(arg, r.stream.fs256_now());
    }
    if (req == PQ_CONTROL_IOC_GET_SLOPE)
        return out_int(arg, state_get_int("gps_slope", 0));
    if (req == PQ_CONTROL_IOC_SET_LED) {
        pq_led_t led;
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(&led, arg, sizeof led);
        if (led.led < 0 || led.led >= LED_COUNT)
            return fail(EINVAL);
        char v[16];
        snprintf(v, sizeof v, "0x%08x", led.pattern);
        return state_set("led." + std::to_string(led.led), v);
    }
    switch (req) {
    case PQ_CONTROL_IOC_SET_FS:
    case PQ_CONTROL_IOC_SET_PLL:
    case PQ_CONTROL_IOC_SET_COUPLING:
    case PQ_CONTROL_IOC_SWITCH_INPUT:
    case PQ_CONTROL_IOC_SET_PROBE_RANGE:
    case PQ_CONTROL_IOC_SET_SLOPE:
        if (in_word(arg, w) != 0)
            return -1;
        break;
    default:
        return fail(ENOTTY);
    }
    int input = (int)(w & 0xFFFF);
    unsigned high = w >> 16;
    switch (req) {
    case PQ_CONTROL_IOC_SET_FS:
        if ((int32_t)w < PQ_CONTROL_FS_CENTRE / 2 || (int32_t)w > PQ_CONTROL_FS_CENTRE * 2)
            return fail(EINVAL);
        r.stream.set_fs((int)w);
        return state_set_int("fs", (int32_t)w);
    case PQ_CONTROL_IOC_SET_PLL:
        if (high > PQ_CONTROL_PLL_60HZ || input >= sc.inputs)
            return fail(EINVAL);
        r.stream.set_pll((int)high, input);
        state_set_int("pll.mode", high);
        return state_set_int("pll.input", input);
    case PQ_CONTROL_IOC_SET_COUPLING:
        if (high > 1 || input >= sc.inputs)
            return fail(EINVAL);
        return state_set("coupling." + std::to_string(input), high ? "dc" : "ac");
    case PQ_CONTROL_IOC_SWITCH_INPUT:
        if (high > 1 || input >= sc.inputs)
            return fail(EINVAL);
        return state_set("input." + std::to_string(input), high ? "on" : "off");
    case PQ_CONTROL_IOC_SET_PROBE_RANGE:
        if (high > 1 || input >= sc.inputs)
            return fail(EINVAL);
        return state_set_int("probe_range." + std::to_string(input), high);
    case PQ_CONTROL_IOC_SET_SLOPE:
        if (w > 1)
            return fail(EINVAL);
        return state_set_int("gps_slope", w);
    default:
        return fail(ENOTTY);
    }
}

/* ---- /dev/pq_hwinit ---- */

int hwinit_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    switch (req) {
    case PQ_HWINIT_IOC_GET_INPUTS:
        return out_int(arg, sc.inputs);
    case PQ_HWINIT_IOC_GET_MASK_LEN:
        return out_int(arg, mask_len(sc.inputs));
    case PQ_HWINIT_IOC_SET_MASK: {
        uint32_t mask;
        const char *text = static_cast<const char *>(arg);
        if (text == nullptr)
            return fail(EFAULT);
        if (!hex_mask(text, (size_t)mask_len(sc.inputs), sc.inputs, mask) || mask == 0 ||
            strlen(text) != (size_t)mask_len(sc.inputs))
            return fail(EINVAL);
        return state_set("mask", text);
    }
    default:
        return fail(ENOTTY);
    }
}

/* ---- /dev/pq_transient ---- */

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

int board_open()
{
    recorder_t &r = *g_rec;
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
    recorder_t &r = *g_rec;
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
    board_t &b = g_rec->board;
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
            int64_t ns = g_rec->stream.origin_ns() + (int64_t)std::llround(t * 1e9) + clock_offset_ns();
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

/* ---- /dev/pq_parport ---- */

int parport_ioctl(unsigned long req, void *arg)
{
    uint32_t w;
    if (req != PQ_PARPORT_IOC_ALARM)
        return fail(ENOTTY);
    if (in_word(arg, w) != 0)
        return -1;
    unsigned output = w & 0xFFFF;
    if ((w & 0xFFFF0000u) != PQ_PARPORT_SET || output >= PQ_PARPORT_OUTPUTS)
        return fail(EINVAL);
    dir_lock_t lock;
    std::string key = "alarm." + std::to_string(output);
    return state_set_locked(key, std::to_string(state_get_int(key, 0) + 1));
}

/* ---- /dev/pq_eeprom ---- */

bool eeprom_area(const scenario_t &sc, int32_t sel, int &size)
{
    auto it = sc.eeprom_sizes.find(sel);
    bool named = it != sc.eeprom_sizes.end() || sc.eeprom_text.count(sel) != 0;
    bool builtin = sel >= 0 && sel < sc.inputs; /* module 0, one per input */
    if (!named && !builtin)
        return false;
    size = it == sc.eeprom_sizes.end() ? sc.eeprom_size : it->second;
    return true;
}

std::string eeprom_path(int32_t sel)
{
    return sim_dir() + "/eeprom." + std::to_string(sel / 65536) + "." + std::to_string(sel % 65536);
}

/* The area's bytes, exactly size long; created from the scenario. Called
 * with the directory lock held. */
std::string eeprom_load(const scenario_t &sc, int32_t sel, int size)
{
    std::ifstream in(eeprom_path(sel), std::ios::binary);
    std::string data;
    if (in) {
        std::stringstream s;
        s << in.rdbuf();
        data = s.str();
    } else {
        auto it = sc.eeprom_text.find(sel);
        if (it != sc.eeprom_text.end())
            data = it->second + std::string((size_t)size - it->second.size(), '\0');
        write_file_atomic(eeprom_path(sel), data.size() == (size_t)size ? data : std::string((size_t)size, '\xFF'));
    }
    data.resize((size_t)size, '\xFF');
    return data;
}

int eeprom_ioctl(const scenario_t &sc, sim_fd_t &f, unsigned long req, void *arg)
{
    int size = 0;
    if (req == PQ_EEPROM_IOC_SELECT) {
        int32_t sel;
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(&sel, arg, sizeof sel);
        if (!eeprom_area(sc, sel, size))
            return fail(ENXIO);
        f.selector = sel;
        f.selected = true;
        return 0;
    }
    if (req != PQ_EEPROM_IOC_GET_SIZE && req != PQ_EEPROM_IOC_READ && req != PQ_EEPROM_IOC_WRITE)
        return fail(ENOTTY);
    if (!f.selected || !eeprom_area(sc, f.selector, size))
        return fail(EINVAL);
    if (arg == nullptr)
        return fail(EFAULT);
    if (req == PQ_EEPROM_IOC_GET_SIZE)
        return out_int(arg, size);
    if (sim_dir().empty())
        return fail(EIO);
    dir_lock_t lock;
    if (req == PQ_EEPROM_IOC_READ) {
        std::string data = eeprom_load(sc, f.selector, size);
        memcpy(arg, data.data(), (size_t)size);
        return 0;
    }
    return write_file_atomic(eeprom_path(f.selector),
                             std::string(static_cast<const char *>(arg), (size_t)size));
}

} // namespace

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

void recorder_reset()
{
    {
        std::lock_guard<std::mutex> lock(g_rec->mutex);
        recorder_t &r = *g_rec;
        r.stream = stream_t{};
        r.board = board_t{};
        r.offsets = offsets_t{};
        r.adcraw_open = r.board_open = 0;
        r.board_pid = 0;
        r.burst_left = kBurstBytes;
        r.burst_pauses = 0;
        r.burst_low_since = 0;
        r.ctx_generation = 0;
        r.ctx = read_ctx_t{};
        r.attached = false;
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
        if (g_rec->adcraw_open++ == 0 && g_rec->stream.started())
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
