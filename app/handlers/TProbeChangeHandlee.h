// The timeout handlee of "probe": keeps the daemon's interconnection table
// and transient configuration, the probe ranges and the channel LEDs in step
// with the probes plugged in. Initialize applies the hardware configuration
// once; every Action reads the probe EEPROMs again and applies it anew when
// they changed. A refused transient configuration ends the supervision; a
// refused interconnection table is only logged.
#ifndef CV2APP_HANDLERS_TPROBECHANGEHANDLEE_H
#define CV2APP_HANDLERS_TPROBECHANGEHANDLEE_H

#include <string>
#include <vector>

#include "handlers/IHandlee.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/client/devices/THardwareConfigurationData.h"
#include "protocol/client/devices/TProbeContainer.h"

class IIECDaemon;
class ILED;

class TProbeChangeHandlee : public IHandlee {
public:
    enum TChannelState { Off = 0, Valid = 1, Invalid = 2 };

    explicit TProbeChangeHandlee(const THardwareConfigurationData &configuration);
    ~TProbeChangeHandlee() override;
    TProbeChangeHandlee(const TProbeChangeHandlee &) = delete;
    TProbeChangeHandlee &operator=(const TProbeChangeHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override { return -1; }
    short GetWatchedEvents() override { return 0; }
    int GetId(int) override { return 0; }
    bool Active(IHandlee *other) override;
    bool Initialize() override { return ApplyConfiguration(); }

    // The transient clock's divider nearest to the requested rate (samples
    // per second); on a tie, or for a rate that gives no target, the smaller.
    static int ChooseTransientDivider(double sampleRate);
    // A transient input's offset at the effective sample rate, interpolated
    // between the two calibration points; the low point's offset when the
    // two rates are equal or not numbers.
    static double TransientOffset(double low, double high, double frequencyLow, double frequencyHigh,
                                  double sampleRate);

    // What the last application computed (for the supervision's log and
    // tests).
    const std::vector<int> &GetChannelStates() const { return ChannelStates; }
    const TInterconnectionTableData &GetInterconnectionTable() const { return Table; }
    const TTransientConfigurationData &GetTransientConfiguration() const { return TransientConfiguration; }
    const THardwareConfigurationData &GetHardwareConfiguration() const { return HardwareConfiguration; }

private:
    bool ProbesChanged();
    bool ApplyConfiguration();
    void ClassifyProbes();
    bool SendInterconnectionTable();
    bool SendTransientConfiguration();

    THardwareConfigurationData HardwareConfiguration;
    TProbeContainer Probes;
    IIECDaemon *IECDaemon = nullptr;
    ILED *Led = nullptr;
    std::vector<int> ChannelStates;
    std::vector<double> ChannelUsed;
    // The plugged probes' own factors per channel, apart from the
    // instrument's calibration factors of the record.
    std::vector<double> ProbeFactors;
    std::vector<double> ProbeTransientFactors;
    TInterconnectionTableData Table;
    TTransientConfigurationData TransientConfiguration;
};

#endif
