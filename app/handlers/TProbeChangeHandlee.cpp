/*
 * Compares the probes plugged in with those seen last and, on a change, turns them into settings
 * for the daemon, the probe ranges and the LEDs. ClassifyProbes runs first: it fills the channel
 * states, the used flags and the probe factors, which both send steps then multiply into the
 * calibration record's offsets and scales. The interconnection table goes out before the transient
 * configuration, and the LEDs are set only once the daemon has taken the table. A channel that is
 * off stays in its place with zeros, so indexes match throughout.
 */
#include "handlers/TProbeChangeHandlee.h"

#include <cmath>
#include <sstream>

#include "configuration/TConfiguration.h"
#include "core/ListPrinters.h"
#include "core/TLog.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/devices/ILED.h"
#include "protocol/client/devices/TControl.h"

namespace {

const char *const Logger = "cv2app.handlers.probe_change_handlee";
const char *const TransientPartName = "UTN";
const char *const AutoProbeType = "AUTO";
const char *const OffProbeType = "OFF";
// The period of the 20 MHz transient clock, in seconds.
const double TransientClockPeriod = 5e-8;
// The clock is divided by the entry plus one, so these stand for 10, 5, 2 and 1 MHz and 500, 200
// and 100 kHz. They must stay in rising order for a tie to go to the smaller one.
const int TransientDividers[] = {1, 3, 9, 19, 39, 99, 199};

// A missing entry reads 0.0: a request shorter than the physical channels
// measures nothing on the rest.
double At(const std::vector<double> &values, size_t index)
{
    return index < values.size() ? values[index] : 0.0;
}

// The daemon never gets a value that is not a number.
double Sendable(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A kind this turns down skips the matching of types in ClassifyProbes, so its channel ends up
// Invalid unless it is switched off.
bool IsStandardProbeKind(const std::string &kind)
{
    return kind.find("ZANTO") == std::string::npos;
}

const char *StateText(int state)
{
    return state == 0 ? "\033[0;39mOFF" : state == 1 ? "\033[32mVALID" : "\033[31mINVALID";
}

template <class Build> void Log(TLog::Level level, Build &&build)
{
    TLog::To(Logger, level, build);
}

}  // namespace

TProbeChangeHandlee::TProbeChangeHandlee(const THardwareConfigurationData &configuration)
    : HardwareConfiguration(configuration)
{
    // ClassifyProbes knows only the literal AUTO, so an empty type is rewritten once here.
    for (std::string &type : HardwareConfiguration.ProbeTypes)
        if (type.empty())
            type = AutoProbeType;
    ProbeFactors.assign(HardwareConfiguration.Scales.size(), 1.0);
    ProbeTransientFactors.assign(HardwareConfiguration.TransientScales.size(), 1.0);
    IECDaemon = TConfiguration::Instance()->CreateIECDaemon();
    Led = TConfiguration::Instance()->GetLED();
}

TProbeChangeHandlee::~TProbeChangeHandlee()
{
    // The daemon client is owned and deleted; the LED object is only released.
    delete IECDaemon;
    IECDaemon = nullptr;
    if (Led != nullptr)
        Led->Release();
}

bool TProbeChangeHandlee::Active(IHandlee *)
{
    Log(TLog::ERROR,
        [](std::ostream &text) { text << "Probe handlee is active why the hell you try to add another one?!"; });
    return false;
}

bool TProbeChangeHandlee::Action(short)
{
    // With unchanged probes nothing is sent to the daemon, and the handlee carries on.
    return ProbesChanged() ? ApplyConfiguration() : true;
}

bool TProbeChangeHandlee::ProbesChanged()
{
    TProbeContainer fresh;
    const bool changed = !(fresh == Probes);
    Probes = fresh;
    return changed;
}

bool TProbeChangeHandlee::ApplyConfiguration()
{
    ClassifyProbes();
    if (SendInterconnectionTable()) {
        if (Led != nullptr)
            for (size_t i = 0; i < ChannelStates.size(); ++i)
                Led->SetState(static_cast<unsigned>(i), ChannelStates[i], true);
    } else {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Setting of standard configuration failed."; });
    }
    if (!SendTransientConfiguration()) {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Setting of transient configuration failed."; });
        return false;
    }
    return true;
}

void TProbeChangeHandlee::ClassifyProbes()
{
    TControl control;
    const unsigned count = Probes.GetCount();
    // The states are rebuilt on each run, while the vectors below only grow and keep their values
    // between runs. A matrix row beyond the probe count has no used flag, reads 0.0 through At and
    // is sent as zeros.
    ChannelStates.assign(count, Off);
    if (ChannelUsed.size() < count)
        ChannelUsed.resize(count, 0.0);
    if (ProbeFactors.size() < count)
        ProbeFactors.resize(count, 0.0);
    if (ProbeTransientFactors.size() < count)
        ProbeTransientFactors.resize(count, 0.0);
    const std::vector<std::string> &types = HardwareConfiguration.ProbeTypes;
    for (unsigned i = 0; i < count; ++i) {
        std::string optional;
        std::string kind;
        const bool hasOptional = Probes.GetOptionalText(i, optional);
        Probes.GetProbeKind(i, kind);
        // The results of the two factor calls are not checked, so 1.0 is the neutral start value.
        double optionalFactor = 1.0;
        double factor = 1.0;
        Probes.GetOptionalFactor(i, optionalFactor);
        Probes.GetFactor(i, factor);
        const bool present = Probes.IsProbePresent(i);
        const std::string user = i < types.size() ? types[i] : std::string();

        int state = Invalid;
        if (IsStandardProbeKind(kind)) {
            ProbeTransientFactors[i] = 1.0;
            if (hasOptional) {
                // A transient part changes only the transient scale; it never makes the channel
                // Valid or selects range 0.
                if (optional == TransientPartName) {
                    ProbeTransientFactors[i] = optionalFactor;
                } else if (user == optional) {
                    state = Valid;
                    control.SetProbeRange(0, static_cast<int>(i));
                    ProbeFactors[i] = optionalFactor;
                }
            }
            // After the optional part: a type naming both parts takes the
            // mandatory range.
            if (user == kind || user == AutoProbeType) {
                state = Valid;
                control.SetProbeRange(1, static_cast<int>(i));
                ProbeFactors[i] = factor;
            }
        }
        // Must come after the matching above: AUTO without a probe was just marked Valid and is
        // turned Off here. It also clears Invalid for a channel set to OFF, so the fallback below
        // leaves its range alone.
        if (user == OffProbeType || (user == AutoProbeType && !present)) {
            state = Off;
            ChannelUsed[i] = 0.0;
        } else {
            ChannelUsed[i] = 1.0;
        }
        if (state == Invalid) {
            // A probe that does not fit is measured in its main range with its
            // own factor; the LED shows it does not fit.
            control.SetProbeRange(1, static_cast<int>(i));
            ProbeFactors[i] = factor;
        }
        ChannelStates[i] = state;
        Log(TLog::DEBUG, [&](std::ostream &text) {
            text << "Probe [" << i << "] (user/detected/used/LED): \033[34m" << user << "\033[0;39m/\033[36m" << kind
                 << ":" << optional << "\033[0;39m/\033[31m" << ChannelUsed[i] << "\033[0;39m/" << StateText(state);
        });
    }
}

bool TProbeChangeHandlee::SendInterconnectionTable()
{
    const THardwareConfigurationData &c = HardwareConfiguration;
    // Starts from an empty table, because the loops below append and would otherwise add to the
    // previous run's values.
    Table = TInterconnectionTableData();
    Table.ChannelMask = c.Mask;
    Table.DcMask = c.DcMask;
    Table.Channels = c.Channels;
    // The used flag is 1.0 or 0.0: an offset of 0.5 with a probe offset of 0.1 gives 0.6 on a used
    // channel and 0 on one that is off.
    for (size_t j = 0; j < c.Offsets.size(); ++j)
        Table.Offsets.push_back(Sendable((c.Offsets[j] + At(c.ProbeOffsets, j)) * At(ChannelUsed, j)));
    // Every row is Channels values, cut or padded, whatever the request gave.
    const size_t columns = c.Channels > 0 ? static_cast<size_t>(c.Channels) : 0;
    for (size_t r = 0; r < c.Matrix.size(); ++r) {
        // Scales are per row, that is per physical channel. With a scale of 2, a probe factor of
        // 10, a probe scale of 1 and the channel in use, a matrix value of 0.5 is sent as 10.
        const double rowScale = At(c.Scales, r) * At(ProbeFactors, r) * At(c.ProbeScales, r) * At(ChannelUsed, r);
        for (size_t column = 0; column < columns; ++column)
            Table.Matrix.push_back(Sendable(rowScale * At(c.Matrix[r], column)));
    }
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "Writting interconnection table \033[34m" << Table; });
    // Without a daemon client this counts as a failure too, logged with an empty error text.
    const bool ok = IECDaemon != nullptr && IECDaemon->WriteInterconnectionTable(Table);
    if (!ok) {
        const std::string error = IECDaemon != nullptr ? IECDaemon->GetErrorString() : std::string();
        Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to register interconnection table: " << error; });
    }
    return ok;
}

int TProbeChangeHandlee::ChooseTransientDivider(double sampleRate)
{
    // Solves rate = 1 / (divider + 1) / period for the divider. For 3 MHz the target is about
    // 5.67; 3 is 2.67 away and 9 is 3.33 away, so 3 is chosen and the effective rate is 5 MHz.
    const double target = 1.0 / sampleRate / TransientClockPeriod - 1.0;
    int best = TransientDividers[0];
    double bestDistance = std::fabs(best - target);
    for (int divider : TransientDividers) {
        const double distance = std::fabs(divider - target);
        // The strict comparison keeps the earlier entry on a tie. With an infinite or undefined
        // target it is never true, so the first divider stays.
        if (distance < bestDistance) {
            best = divider;
            bestDistance = distance;
        }
    }
    return best;
}

double TProbeChangeHandlee::TransientOffset(double low, double high, double frequencyLow, double frequencyHigh,
                                            double sampleRate)
{
    const double span = frequencyHigh - frequencyLow;
    if (span == 0.0 || !std::isfinite(span))
        return low;
    // With offsets 1.0 at 100 kHz and 3.0 at 1.1 MHz, a rate of 500 kHz gives 1.0 + 2.0 / 1 MHz *
    // 400 kHz = 1.8. Rates outside the two points are extrapolated, not clamped.
    return low + (high - low) / span * (sampleRate - frequencyLow);
}

bool TProbeChangeHandlee::SendTransientConfiguration()
{
    const THardwareConfigurationData &c = HardwareConfiguration;
    const int divider = ChooseTransientDivider(c.TransientSampleRate);
    // The rate the divider really yields, not the one requested, because the offsets must fit the
    // rate measured at: divider 39 gives 500 kHz.
    const double sampleRate = 1.0 / (divider + 1) / TransientClockPeriod;
    TransientConfiguration = TTransientConfigurationData();
    // This field carries the divider, not a rate in samples per second.
    TransientConfiguration.SampleRate = divider;
    for (size_t j = 0; j < c.TransientOffsetsLow.size(); ++j) {
        const double low = c.TransientOffsetsLow[j];
        double offset = TransientOffset(low, At(c.TransientOffsetsHigh, j), c.TransientFrequencyLow,
                                        c.TransientFrequencyHigh, sampleRate);
        // Catches a high point that is not a number; the low point's offset is then used alone.
        if (!std::isfinite(offset))
            offset = low;
        TransientConfiguration.Offsets.push_back(Sendable(offset * At(ChannelUsed, j)));
    }
    Log(TLog::DEBUG, [&](std::ostream &text) {
        text << "Resulting TransientOffset vector: " << TransientConfiguration.Offsets;
    });
    // The channel's standard scale counts here as well, but the probe enters through its transient
    // factor instead of ProbeFactors.
    for (size_t j = 0; j < c.TransientScales.size(); ++j)
        TransientConfiguration.Scales.push_back(Sendable(c.TransientScales[j] * At(c.Scales, j) *
                                                         At(ProbeTransientFactors, j) * At(ChannelUsed, j)));
    const bool ok = IECDaemon != nullptr && IECDaemon->WriteTransientConfiguration(TransientConfiguration);
    if (!ok) {
        const std::string error = IECDaemon != nullptr ? IECDaemon->GetErrorString() : std::string();
        Log(TLog::WARN,
            [&](std::ostream &text) { text << "Unable to register transient configuration: " << error; });
    }
    return ok;
}
