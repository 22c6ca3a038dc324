/* "/dev/pq_control", "/dev/pq_hwinit" and "/dev/pq_parport": sampling rate
 * and PLL (this process's stream), and the settings every process must see
 * (inputs, coupling, probe ranges, LEDs, GPS slope, input mask, alarms), kept
 * in the shared state file. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pq_control.h"
#include "pq_hwinit.h"
#include "pq_parport.h"
#include "sim_devices.h"
#include "sim_state.h"

namespace pqsim {

// Carries out the settings requests of three devices, checking each argument before anything
// changes. The sampling rate and PLL act on this process's stream and are also noted in the shared
// state, while the other settings go to the shared state alone. Requests that keep a count hold
// the directory lock from reading the old number to writing the new one, so that processes
// counting at the same time lose nothing.
int control_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    recorder_t &r = recorder();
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
        /* A pattern the LED already shows costs no rewrite of the shared
         * state: the recorder's triggers may repeat it many times a second. */
        const std::string key = "led." + std::to_string(led.led);
        if (state_get(key, "") == v)
            return 0;
        return state_set(key, v);
    }
    // Lets through only the requests that carry a word, so w is filled before the code below uses
    // it and an unknown request fails without its argument being read.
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
    // The low half names the input and the high half the setting: 0x00010003 is setting 1 for
    // input 3. The mask rules out a negative input, so the checks below need only an upper bound.
    // The rate and slope requests use the whole word instead.
    int input = (int)(w & 0xFFFF);
    unsigned high = w >> 16;
    switch (req) {
    case PQ_CONTROL_IOC_SET_FS:
        // Both ends are accepted, from half to twice the centre; a word with the top bit set
        // counts as negative and fails the lower bound.
        if ((int32_t)w < PQ_CONTROL_FS_CENTRE / 2 || (int32_t)w > PQ_CONTROL_FS_CENTRE * 2)
            return fail(EINVAL);
    {
        r.stream.set_fs((int)w);
        /* Counted, so that a test sees every write, not only the last. */
        dir_lock_t lock;
        // Rate and count go in one call under the lock taken above.
        return state_set_locked({{"fs.writes", std::to_string(state_get_int("fs.writes", 0) + 1)},
                                 {"fs", std::to_string((int32_t)w)}});
    }
    case PQ_CONTROL_IOC_SET_PLL:
        if (high > PQ_CONTROL_PLL_60HZ || input >= sc.inputs)
            return fail(EINVAL);
    {
        r.stream.set_pll((int)high, input);
        dir_lock_t lock;
        // Counts requests with a non-zero mode, including repeats while the PLL is already on;
        // mode 0 leaves the count alone.
        if (high != 0)
            state_set_locked("pll.switch_ons", std::to_string(state_get_int("pll.switch_ons", 0) + 1));
        state_set_locked("pll.mode", std::to_string(high));
        return state_set_locked("pll.input", std::to_string(input));
    }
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
        // Tests the whole word, so 0x00010000 is refused too, although its low half is 0.
        if (w > 1)
            return fail(EINVAL);
        return state_set_int("gps_slope", w);
    default:
        return fail(ENOTTY);
    }
}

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
        // The text must be exactly mask_len characters long and select at least one input. The
        // parsed mask serves only this check; the state keeps the text as it was given.
        if (!hex_mask(text, (size_t)mask_len(sc.inputs), sc.inputs, mask) || mask == 0 ||
            strlen(text) != (size_t)mask_len(sc.inputs))
            return fail(EINVAL);
        return state_set("mask", text);
    }
    default:
        return fail(ENOTTY);
    }
}

int parport_ioctl(unsigned long req, void *arg)
{
    uint32_t w;
    if (req != PQ_PARPORT_IOC_ALARM)
        return fail(ENOTTY);
    if (in_word(arg, w) != 0)
        return -1;
    unsigned output = w & 0xFFFF;
    // The upper half is compared in place, not shifted down, so PQ_PARPORT_SET must itself sit in
    // the upper 16 bits.
    if ((w & 0xFFFF0000u) != PQ_PARPORT_SET || output >= PQ_PARPORT_OUTPUTS)
        return fail(EINVAL);
    dir_lock_t lock;
    std::string key = "alarm." + std::to_string(output);
    // Each request adds one to its output's count; a missing key reads as 0, so the first request
    // stores 1.
    return state_set_locked(key, std::to_string(state_get_int(key, 0) + 1));
}

} // namespace pqsim
