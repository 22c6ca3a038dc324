/* Scenario files: "[section]" headers and "key = value" lines, "#" starts a
 * comment (except in [eeprom] texts, which run to the end of the line).
 * Every error names the file, the line and the reason; nothing is guessed. */
#include "sim_scenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace pqsim {

namespace {

constexpr double kDeg = M_PI / 180.0;

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string tok;
    while (in >> tok)
        out.push_back(tok);
    return out;
}

bool ends_with(const std::string &s, const char *suffix, std::string &stem)
{
    size_t n = strlen(suffix);
    if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0)
        return false;
    stem = s.substr(0, s.size() - n);
    return true;
}

bool number(const std::string &s, double &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(s.c_str(), &end);
    if (errno != 0 || end == s.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool unsigned_number(const std::string &s, uint64_t &out)
{
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

/* "10s", "100ms", "50us", "2min", "1h" or plain seconds. */
bool seconds(const std::string &s, double &out)
{
    static const struct {
        const char *suffix;
        double factor;
    } units[] = {{"ms", 1e-3}, {"us", 1e-6}, {"min", 60}, {"h", 3600}, {"s", 1}};
    std::string stem;
    for (const auto &u : units)
        if (ends_with(s, u.suffix, stem)) {
            double v;
            if (!number(stem, v))
                return false;
            out = v * u.factor;
            return true;
        }
    return number(s, out);
}

bool percent(const std::string &s, double &fraction)
{
    std::string stem;
    double v;
    if (!ends_with(s, "%", stem) || !number(stem, v))
        return false;
    fraction = v / 100.0;
    return true;
}

bool degrees(const std::string &s, double &rad)
{
    std::string stem = s;
    ends_with(s, "deg", stem);
    double v;
    if (!number(stem, v))
        return false;
    rad = v * kDeg;
    return true;
}

bool hertz(const std::string &s, double &hz)
{
    std::string stem = s;
    ends_with(s, "Hz", stem);
    return number(stem, hz) && hz > 0;
}

bool yes_no(const std::string &s, bool &out)
{
    if (s == "yes" || s == "1" || s == "true") {
        out = true;
        return true;
    }
    if (s == "no" || s == "0" || s == "false") {
        out = false;
        return true;
    }
    return false;
}

bool utc_time(const std::string &s, int64_t &ns)
{
    struct tm tm {};
    int y, mo, d, h, mi, sec;
    char z = 0;
    if (sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &z) != 7 ||
        z != 'Z' || s.size() != 20)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
        return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    time_t t = timegm(&tm);
    if (t == (time_t)-1 || t < 0 || t > INT32_MAX)
        return false;
    ns = (int64_t)t * 1000000000LL;
    return true;
}

/* "3" (module 0) or "1.3" (module 1, channel 3). */
bool selector(const std::string &s, int32_t &out)
{
    size_t dot = s.find('.');
    uint64_t m = 0, c;
    if (dot == std::string::npos) {
        if (!unsigned_number(s, c) || c > 0xFFFF)
            return false;
    } else if (!unsigned_number(s.substr(0, dot), m) || m > 0x7FFF ||
               !unsigned_number(s.substr(dot + 1), c) || c > 0xFFFF)
        return false;
    out = (int32_t)(m * 65536 + c);
    return true;
}

struct pending_harmonic_t {
    int input;
    size_t index;
    double fraction;
    int line;
};

class parser_t {
public:
    parser_t(const std::string &name, scenario_t &sc) : name_(name), sc_(sc) {}

    int run(const std::string &text, std::string &err);

private:
    int fail(const std::string &why)
    {
        err_ = name_ + ":" + std::to_string(line_) + ": " + why;
        return -1;
    }
    int line_recorder(const std::string &key, const std::vector<std::string> &v);
    int line_input(input_t &in, const std::string &key, const std::vector<std::string> &v);
    int line_transient(const std::string &key, const std::vector<std::string> &v);
    int line_eeprom(const std::string &key, const std::string &value);
    int status_line(const std::vector<std::string> &v);
    int event_line(input_t &in, envelope_kind_t kind, const std::vector<std::string> &v);
    int frequency_line(input_t &in, const std::vector<std::string> &v);
    int finish();

    std::string name_;
    scenario_t &sc_;
    std::string err_;
    int line_ = 0;
    enum { SEC_NONE, SEC_RECORDER, SEC_INPUT, SEC_TRANSIENT, SEC_EEPROM } section_ = SEC_NONE;
    int input_ = 0;
    int max_input_ = -1, max_input_line_ = 0;
    std::vector<pending_harmonic_t> relative_;
    std::map<int32_t, int> eeprom_line_; /* area -> line of its text */
    int repeat_line_[kMaxInputs] = {};    /* input -> line of its repeat */
};

int parser_t::run(const std::string &text, std::string &err)
{
    std::istringstream in(text);
    std::string raw;
    int rc = 0;
    while (rc == 0 && std::getline(in, raw)) {
        ++line_;
        std::string body = trim(raw);
        if (body.empty() || body[0] == '#')
            continue;
        if (body[0] == '[') {
            std::string stem;
            if (!ends_with(body, "]", stem)) {
                rc = fail("section header without ']'");
                break;
            }
            std::vector<std::string> w = split(stem.substr(1));
            uint64_t n;
            if (w.size() == 1 && w[0] == "recorder")
                section_ = SEC_RECORDER;
            else if (w.size() == 1 && w[0] == "transient")
                section_ = SEC_TRANSIENT;
            else if (w.size() == 1 && w[0] == "eeprom")
                section_ = SEC_EEPROM;
            else if (w.size() == 2 && w[0] == "input" && unsigned_number(w[1], n) &&
                     n < (uint64_t)kMaxInputs) {
                section_ = SEC_INPUT;
                input_ = (int)n;
                if (input_ > max_input_) {
                    max_input_ = input_;
                    max_input_line_ = line_;
                }
            } else
                rc = fail("unknown section '" + body + "' (inputs count from 0 to " +
                          std::to_string(kMaxInputs - 1) + ")");
            continue;
        }
        size_t eq = body.find('=');
        if (eq == std::string::npos) {
            rc = fail("expected 'key = value'");
            break;
        }
        std::string key = trim(body.substr(0, eq));
        std::string value = trim(body.substr(eq + 1));
        if (section_ == SEC_EEPROM) {
            rc = line_eeprom(key, value);
            continue;
        }
        size_t hash = value.find('#');
        if (hash != std::string::npos)
            value = trim(value.substr(0, hash));
        std::vector<std::string> v = split(value);
        if (v.empty()) {
            rc = fail("no value for '" + key + "'");
            break;
        }
        switch (section_) {
        case SEC_NONE:
            rc = fail("'" + key + "' before the first section");
            break;
        case SEC_RECORDER:
            rc = line_recorder(key, v);
            break;
        case SEC_INPUT:
            rc = line_input(sc_.input[input_], key, v);
            break;
        case SEC_TRANSIENT:
            rc = line_transient(key, v);
            break;
        case SEC_EEPROM:
            break;
        }
    }
    if (rc == 0)
        rc = finish();
    if (rc != 0)
        err = err_;
    return rc;
}

int parser_t::line_recorder(const std::string &key, const std::vector<std::string> &v)
{
    uint64_t n;
    if (key == "status")
        return status_line(v);
    if (v.size() != 1)
        return fail("'" + key + "' takes one value");
    if (key == "inputs") {
        if (!unsigned_number(v[0], n) || n < 1 || n > (uint64_t)kMaxInputs)
            return fail("inputs must be 1 to " + std::to_string(kMaxInputs));
        sc_.inputs = (int)n;
    } else if (key == "speed") {
        if (scenario_parse_speed(v[0], sc_.speed, sc_.factor) != 0)
            return fail("speed must be realtime, max or a positive factor");
    } else if (key == "start") {
        if (v[0] == "now")
            sc_.start_given = false;
        else if (!utc_time(v[0], sc_.start_ns))
            return fail("start must be YYYY-MM-DDThh:mm:ssZ or now");
        else
            sc_.start_given = true;
    } else if (key == "seed") {
        if (!unsigned_number(v[0], n))
            return fail("seed must be an unsigned number");
        sc_.seed = n;
    } else if (key == "ticks") {
        if (!unsigned_number(v[0], n) || n > 0xFFFFFFFFull)
            return fail("ticks must be a 32-bit unsigned number");
        sc_.ticks = (uint32_t)n;
    } else if (key == "pll_lock") {
        double s;
        if (v[0] == "never")
            sc_.pll_lock = -1;
        else if (!seconds(v[0], s) || s < 0)
            return fail("pll_lock must be a time or never");
        else
            sc_.pll_lock = s;
    } else
        return fail("unknown key '" + key + "' in [recorder]");
    return 0;
}

int parser_t::status_line(const std::vector<std::string> &v)
{
    uint64_t bits;
    status_span_t s;
    if (v.size() != 3 || !unsigned_number(v[0], bits) || bits == 0 || bits > 0xFFFF ||
        !seconds(v[1], s.start) || s.start < 0 || !seconds(v[2], s.duration) || s.duration <= 0)
        return fail("status takes bits (1..0xffff), start and duration");
    s.bits = (uint32_t)bits;
    sc_.status.push_back(s);
    return 0;
}

int parser_t::frequency_line(input_t &in, const std::vector<std::string> &v)
{
    size_t dots = v[0].find("..");
    if (dots == std::string::npos) {
        if (v.size() != 1 || !hertz(v[0], in.f0))
            return fail("frequency must be a positive number of Hz or 'f0..f1 over T [at T0]'");
        in.f1 = in.f0;
        in.ramp_duration = 0;
        return 0;
    }
    double at = 0, dur;
    if (!hertz(v[0].substr(0, dots), in.f0) || !hertz(v[0].substr(dots + 2), in.f1) ||
        !(v.size() == 3 || v.size() == 5) || v[1] != "over" || !seconds(v[2], dur) || dur <= 0 ||
        (v.size() == 5 && (v[3] != "at" || !seconds(v[4], at) || at < 0)))
        return fail("frequency ramp must read 'f0..f1 over T [at T0]'");
    in.ramp_at = at;
    in.ramp_duration = dur;
    return 0;
}

int parser_t::event_line(input_t &in, envelope_kind_t kind, const std::vector<std::string> &v)
{
    envelope_t e{kind, 0, 0, 0};
    const char *what = kind == ENV_DIP ? "dip" : kind == ENV_SWELL ? "swell" : "interruption";
    bool ok = (v.size() == 3 || (kind == ENV_INTERRUPTION && v.size() == 2)) &&
              seconds(v[0], e.start) && e.start >= 0 && seconds(v[1], e.duration) && e.duration > 0;
    if (ok && v.size() == 3)
        ok = percent(v[2], e.residual);
    if (ok && kind == ENV_DIP)
        ok = e.residual >= 0 && e.residual < 1;
    if (ok && kind == ENV_SWELL)
        ok = e.residual > 1;
    if (ok && kind == ENV_INTERRUPTION)
        ok = e.residual >= 0 && e.residual < 1;
    if (!ok)
        return fail(std::string(what) + " takes start, duration and residual voltage in % " +
                    (kind == ENV_DIP ? "(below 100%)"
                     : kind == ENV_SWELL ? "(above 100%)"
                                         : "(optional, below 100%)"));
    // One may begin where another ends: times in ms or s are not exact in
    // binary, so a nanosecond of touch is no overlap.
    const double touch = 1e-9;
    for (const envelope_t &o : in.envelopes)
        if (e.start < o.start + o.duration - touch && o.start < e.start + e.duration - touch)
            return fail(std::string(what) + " overlaps an earlier dip, swell or interruption of this input");
    in.envelopes.push_back(e);
    std::sort(in.envelopes.begin(), in.envelopes.end(),
              [](const envelope_t &a, const envelope_t &b) { return a.start < b.start; });
    return 0;
}

int parser_t::line_input(input_t &in, const std::string &key, const std::vector<std::string> &v)
{
    double x;
    if (key == "frequency")
        return frequency_line(in, v);
    if (key == "status")
        return status_line(v);
    if (key == "dip")
        return event_line(in, ENV_DIP, v);
    if (key == "swell")
        return event_line(in, ENV_SWELL, v);
    if (key == "interruption")
        return event_line(in, ENV_INTERRUPTION, v);
    if (key == "harmonic") {
        harmonic_t h{};
        double fraction;
        bool relative = v.size() == 3 && percent(v[1], fraction);
        if (v.size() != 3 || !number(v[0], h.order) || h.order <= 0 ||
            !(relative || (number(v[1], h.rms) && h.rms >= 0)) || (relative && fraction < 0) ||
            !degrees(v[2], h.phase_rad))
            return fail("harmonic takes order, amplitude (% of the fundamental or RMS) and phase");
        in.harmonics.push_back(h);
        if (relative)
            relative_.push_back({(int)(&in - sc_.input), in.harmonics.size() - 1, fraction, line_});
        return 0;
    }
    if (key == "interharmonic") {
        interharmonic_t ih{};
        if (v.size() != 2 || !hertz(v[0], ih.frequency) || !number(v[1], ih.rms) || ih.rms < 0)
            return fail("interharmonic takes frequency in Hz and RMS");
        in.interharmonics.push_back(ih);
        return 0;
    }
    if (key == "flicker") {
        flicker_t f;
        f.present = true;
        if (v.size() >= 1 && (v[0] == "sine" || v[0] == "square"))
            f.square = v[0] == "square";
        else
            return fail("flicker takes sine or square, modulation Hz, dV/V and optionally 'at T'");
        bool ok = (v.size() == 3 || v.size() == 5) && hertz(v[1], f.modulation_hz) &&
                  (percent(v[2], f.dvv) || number(v[2], f.dvv)) && f.dvv > 0 && f.dvv < 2;
        if (ok && v.size() == 5)
            ok = v[3] == "at" && seconds(v[4], f.at) && f.at >= 0;
        if (!ok)
            return fail("flicker takes sine or square, modulation Hz, dV/V and optionally 'at T'");
        in.flicker = f;
        return 0;
    }
    if (key == "phasejump") {
        phasejump_t j{};
        if (v.size() != 2 || !seconds(v[0], j.at) || j.at < 0 || !degrees(v[1], j.rad))
            return fail("phasejump takes a time and an angle");
        in.jumps.push_back(j);
        std::sort(in.jumps.begin(), in.jumps.end(),
                  [](const phasejump_t &a, const phasejump_t &b) { return a.at < b.at; });
        return 0;
    }
    if (key == "dc_step") {
        offset_step_t o{};
        if (v.size() != 2 || !seconds(v[0], o.at) || o.at < 0 || !number(v[1], o.dc))
            return fail("dc_step takes a time and the zero offset from then on");
        in.dc_steps.push_back(o);
        std::stable_sort(in.dc_steps.begin(), in.dc_steps.end(),
                         [](const offset_step_t &a, const offset_step_t &b) { return a.at < b.at; });
        return 0;
    }
    if (key == "ripple") {
        ripple_t r{};
        if (v.size() != 4 || !hertz(v[0], r.frequency) || !number(v[1], r.rms) || r.rms < 0 ||
            !seconds(v[2], r.start) || r.start < 0 || !seconds(v[3], r.duration) || r.duration <= 0)
            return fail("ripple takes frequency in Hz, RMS, start and duration");
        for (const ripple_t &o : in.ripples)
            if (r.start < o.start + o.duration && o.start < r.start + r.duration)
                return fail("ripple burst overlaps an earlier one of this input");
        in.ripples.push_back(r);
        std::sort(in.ripples.begin(), in.ripples.end(),
                  [](const ripple_t &a, const ripple_t &b) { return a.start < b.start; });
        return 0;
    }
    if (v.size() != 1)
        return fail("'" + key + "' takes one value");
    if (key == "scale") {
        if (!number(v[0], x) || x <= 0)
            return fail("scale must be a positive number of counts per unit");
        in.scale = x;
    } else if (key == "rms") {
        if (!number(v[0], x) || x < 0)
            return fail("rms must be a number of at least 0");
        in.rms = x;
    } else if (key == "phase") {
        if (!degrees(v[0], in.phase_rad))
            return fail("phase must be a number of degrees");
    } else if (key == "dc") {
        if (!number(v[0], in.dc))
            return fail("dc must be a number");
    } else if (key == "dc_component") {
        if (!number(v[0], in.dc_component))
            return fail("dc_component must be a number");
    } else if (key == "noise") {
        if (!number(v[0], x) || x < 0)
            return fail("noise must be a number of at least 0");
        in.noise = x;
    } else if (key == "repeat") {
        if (!seconds(v[0], x) || x <= 0)
            return fail("repeat must be a time above 0");
        in.repeat = x;
        repeat_line_[&in - sc_.input] = line_;
    } else
        return fail("unknown key '" + key + "' in [input]");
    return 0;
}

int parser_t::line_transient(const std::string &key, const std::vector<std::string> &v)
{
    if (key == "impulse") {
        impulse_t p{};
        double ch;
        if (v.size() != 4 || !seconds(v[0], p.start) || p.start < 0 || !number(v[1], p.peak) ||
            !seconds(v[2], p.duration) || p.duration <= 0 || !number(v[3], ch) || ch < 0 ||
            ch >= 4 || ch != std::floor(ch))
            return fail("impulse takes start, peak in board counts, duration and channel 0..3");
        p.channel = (int)ch;
        for (const impulse_t &o : sc_.impulses)
            if (o.channel == p.channel && p.start < o.start + o.duration &&
                o.start < p.start + p.duration)
                return fail("impulse overlaps an earlier one on this channel");
        sc_.impulses.push_back(p);
        return 0;
    }
    if (v.size() != 1)
        return fail("'" + key + "' takes one value");
    if (key == "board") {
        if (!yes_no(v[0], sc_.board))
            return fail("board must be yes or no");
    } else if (key == "gps") {
        if (!yes_no(v[0], sc_.board_gps))
            return fail("gps must be yes or no");
    } else if (key == "scale") {
        if (!number(v[0], sc_.board_scale) || sc_.board_scale < 0)
            return fail("scale must be a number of board counts per volt");
    } else if (key == "complete") {
        if (!yes_no(v[0], sc_.board_completes))
            return fail("complete must be yes or no");
    } else if (key == "instants") {
        double n;
        if (!number(v[0], n) || n < 0 || n > 4.0 * 65537 || n != std::floor(n))
            return fail("instants must be a whole number up to 262148");
        sc_.board_instants = (long)n;
    } else
        return fail("unknown key '" + key + "' in [transient]");
    return 0;
}

int parser_t::line_eeprom(const std::string &key, const std::string &value)
{
    std::vector<std::string> k = split(key);
    uint64_t n;
    int32_t sel;
    if (k.size() == 1 && k[0] == "size") {
        if (!unsigned_number(value, n) || n > 65536)
            return fail("size must be 0 to 65536 bytes");
        sc_.eeprom_size = (int)n;
        return 0;
    }
    if (k.size() == 2 && k[0] == "size") {
        if (!selector(k[1], sel))
            return fail("EEPROM areas are named 'channel' or 'module.channel'");
        if (!unsigned_number(value, n) || n > 65536)
            return fail("size must be 0 to 65536 bytes");
        sc_.eeprom_sizes[sel] = (int)n;
        return 0;
    }
    if (k.size() == 2 && k[0] == "area") {
        if (!selector(k[1], sel))
            return fail("EEPROM areas are named 'channel' or 'module.channel'");
        sc_.eeprom_text[sel] = value;
        eeprom_line_[sel] = line_;
        return 0;
    }
    return fail("unknown key '" + key + "' in [eeprom]");
}

int parser_t::finish()
{
    if (max_input_ >= sc_.inputs) {
        line_ = max_input_line_;
        return fail("input " + std::to_string(max_input_) + " is not below inputs = " +
                    std::to_string(sc_.inputs));
    }
    // A repeated event must end before its next turn, or it would overlap it.
    const double touch = 1e-9;
    for (int i = 0; i < kMaxInputs; i++) {
        const input_t &in = sc_.input[i];
        for (const envelope_t &e : in.envelopes)
            if (in.repeat > 0 && e.start + e.duration > in.repeat + touch) {
                line_ = repeat_line_[i];
                char at[32];
                std::snprintf(at, sizeof at, "%gs", e.start);
                return fail(std::string("the dip, swell or interruption at ") + at +
                            " does not end within the repeat period");
            }
    }
    for (const pending_harmonic_t &p : relative_)
        sc_.input[p.input].harmonics[p.index].rms = p.fraction * sc_.input[p.input].rms;
    /* Ascending orders let the waveform build each from the one below. */
    for (input_t &in : sc_.input) {
        std::stable_sort(in.harmonics.begin(), in.harmonics.end(),
                         [](const harmonic_t &a, const harmonic_t &b) { return a.order < b.order; });
        for (harmonic_t &h : in.harmonics) {
            h.cos_phase = std::cos(h.phase_rad);
            h.sin_phase = std::sin(h.phase_rad);
        }
    }
    for (const auto &[sel, text] : sc_.eeprom_text) {
        auto it = sc_.eeprom_sizes.find(sel);
        int size = it == sc_.eeprom_sizes.end() ? sc_.eeprom_size : it->second;
        if ((int)text.size() > size) {
            line_ = eeprom_line_[sel];
            return fail("EEPROM area " + std::to_string(sel) + " text is longer than its " +
                        std::to_string(size) + " bytes");
        }
    }
    return 0;
}

} // namespace

int scenario_parse_speed(const std::string &text, speed_t &speed, double &factor)
{
    double f;
    if (text == "realtime") {
        speed = SPEED_REALTIME;
        factor = 1;
    } else if (text == "max") {
        speed = SPEED_MAX;
        factor = 1;
    } else if (number(text, f) && f > 0) {
        speed = f == 1 ? SPEED_REALTIME : SPEED_FACTOR;
        factor = f;
    } else
        return -1;
    return 0;
}

int scenario_parse(const std::string &name, const std::string &text, scenario_t &out,
                   std::string &err)
{
    scenario_t sc;
    sc.name = name;
    parser_t p(name, sc);
    if (p.run(text, err) != 0)
        return -1;
    out = std::move(sc);
    return 0;
}

scenario_t scenario_default()
{
    /* L1-L3 on inputs 0-2, their currents (lagging by 30 degrees) on 4-6. */
    static const char text[] = "[recorder]\n"
                               "inputs = 8\n"
                               "[input 0]\nrms = 230\nphase = 0\nharmonic = 3 0.5% 0\n"
                               "harmonic = 5 3% 0\nharmonic = 7 2% 0\nnoise = 0.05\n"
                               "[input 1]\nrms = 230\nphase = -120\nharmonic = 3 0.5% 0\n"
                               "harmonic = 5 3% 0\nharmonic = 7 2% 0\nnoise = 0.05\n"
                               "[input 2]\nrms = 230\nphase = 120\nharmonic = 3 0.5% 0\n"
                               "harmonic = 5 3% 0\nharmonic = 7 2% 0\nnoise = 0.05\n"
                               "[input 4]\nscale = 200\nrms = 40\nphase = -30\n"
                               "harmonic = 5 8% 0\nharmonic = 7 5% 0\n"
                               "[input 5]\nscale = 200\nrms = 40\nphase = -150\n"
                               "harmonic = 5 8% 0\nharmonic = 7 5% 0\n"
                               "[input 6]\nscale = 200\nrms = 40\nphase = 90\n"
                               "harmonic = 5 8% 0\nharmonic = 7 5% 0\n";
    scenario_t sc;
    std::string err;
    scenario_parse("(built-in)", text, sc, err);
    return sc;
}

void scenario_delay(scenario_t &sc, double seconds)
{
    for (input_t &in : sc.input) {
        in.ramp_at += seconds;
        in.flicker.at += seconds;
        for (offset_step_t &o : in.dc_steps)
            o.at += seconds;
        for (envelope_t &e : in.envelopes)
            e.start += seconds;
        in.repeat_from += seconds;
        for (phasejump_t &j : in.jumps)
            j.at += seconds;
        for (ripple_t &r : in.ripples)
            r.start += seconds;
    }
    for (status_span_t &s : sc.status)
        s.start += seconds;
    for (impulse_t &p : sc.impulses)
        p.start += seconds;
}

int scenario_load_env(scenario_t &out, std::string &err)
{
    const char *path = getenv("PQ_SIM");
    scenario_t sc;
    if (path != nullptr && path[0] != '\0') {
        std::ifstream in(path);
        if (!in) {
            err = std::string(path) + ":0: cannot read the scenario file";
            return -1;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (scenario_parse(path, text.str(), sc, err) != 0)
            return -1;
    } else
        sc = scenario_default();
    const char *speed = getenv("PQ_SIM_SPEED");
    if (speed != nullptr && speed[0] != '\0' &&
        scenario_parse_speed(speed, sc.speed, sc.factor) != 0) {
        err = std::string("PQ_SIM_SPEED: speed must be realtime, max or a positive factor, not '") +
              speed + "'";
        return -1;
    }
    out = std::move(sc);
    return 0;
}

} // namespace pqsim
