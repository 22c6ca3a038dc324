/* The simulated recorder's scenario: what each input carries, how fast the
 * simulator runs, the transient board and the initial EEPROM contents.
 * Times are seconds from the scenario's start, amplitudes RMS in volts (or
 * amperes), phases degrees with sin(wt + phase). */
#ifndef SIM_SCENARIO_H
#define SIM_SCENARIO_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pqsim {

constexpr int kMaxInputs = 16;

enum speed_t { SPEED_REALTIME, SPEED_MAX, SPEED_FACTOR };
enum envelope_kind_t { ENV_DIP, ENV_SWELL, ENV_INTERRUPTION };

struct harmonic_t {
    double order;
    double rms;       /* absolute RMS; relative ones are converted on load */
    double phase_rad; /* against order x the fundamental's angle */
    double cos_phase, sin_phase; /* of phase_rad, filled on load */
};

struct interharmonic_t {
    double frequency;
    double rms;
};

struct envelope_t {
    envelope_kind_t kind;
    double start, duration;
    double residual; /* fraction of the undisturbed amplitude */
};

struct phasejump_t {
    double at;
    double rad;
};

struct offset_step_t {
    double at;
    double dc; /* the zero offset from then on */
};

struct ripple_t {
    double frequency, rms, start, duration;
};

struct flicker_t {
    bool present = false;
    bool square = false;
    double modulation_hz = 0;
    double dvv = 0; /* peak-to-peak relative change */
    double at = 0;
};

struct status_span_t {
    uint32_t bits;
    double start, duration;
};

struct input_t {
    double scale = 50; /* ADC counts per volt */
    double f0 = 50, f1 = 50, ramp_at = 0, ramp_duration = 0;
    double rms = 0;
    double phase_rad = 0;
    double dc = 0;           /* the input's own zero offset, always in the samples */
    double dc_component = 0; /* DC of the measured quantity: passes only when DC-coupled */
    std::vector<offset_step_t> dc_steps; /* sorted by time */
    double noise = 0;
    std::vector<harmonic_t> harmonics;
    std::vector<interharmonic_t> interharmonics;
    flicker_t flicker;
    std::vector<envelope_t> envelopes; /* sorted by start, not overlapping */
    /* >0: the envelopes come again every so many seconds, counted from
     * repeat_from (the scenario's start, moved with its timed items); each
     * ends within the first period. */
    double repeat = 0;
    double repeat_from = 0;
    std::vector<phasejump_t> jumps;    /* sorted by time */
    std::vector<ripple_t> ripples;     /* sorted by start, not overlapping */
};

struct impulse_t {
    double start;
    double peak; /* raw board counts */
    double duration;
    int channel;
    bool square = false; /* rectangular pulse instead of a half sine */
};

struct scenario_t {
    std::string name = "(built-in)";
    int inputs = 8;
    speed_t speed = SPEED_REALTIME;
    double factor = 1;
    bool start_given = false;
    int64_t start_ns = 0;
    uint64_t seed = 1;
    uint32_t ticks = 0;         /* tick count of the sample at the start */
    double pll_lock = 0.5;      /* seconds from PLL switch-on to lock; <0 never */
    input_t input[kMaxInputs];
    std::vector<status_span_t> status;
    bool board = true;
    bool board_gps = false;
    double board_scale = 2; /* board counts per volt of inputs 0..3 */
    bool board_completes = true;     /* a triggered record becomes ready */
    long board_instants = 4L * 65537; /* sample instants a record delivers */
    std::vector<impulse_t> impulses;
    int eeprom_size = 64;
    std::map<int32_t, int> eeprom_sizes;       /* selector -> size */
    std::map<int32_t, std::string> eeprom_text; /* selector -> initial text */
};

/* Parses a scenario text. 0, or -1 with "name:line: reason" in err. */
int scenario_parse(const std::string &name, const std::string &text, scenario_t &out,
                   std::string &err);

/* The built-in healthy 230 V / 50 Hz three-phase system with loads. */
scenario_t scenario_default();

/* Loads the scenario named by PQ_SIM (built-in without) and applies
 * PQ_SIM_SPEED. 0, or -1 with the reason in err. */
int scenario_load_env(scenario_t &out, std::string &err);

/* Moves every timed item later by seconds (frequency ramps, zero-offset
 * steps, flicker, dips, swells and interruptions with their repetition,
 * phase jumps, ripples, status spans, board impulses), as if the scenario
 * started that much later;
 * the steady waveform stays as it was. */
void scenario_delay(scenario_t &sc, double seconds);

/* Parses a speed text: "realtime", "max" or a positive factor. */
int scenario_parse_speed(const std::string &text, speed_t &speed, double &factor);

} // namespace pqsim

#endif
