// One trigger of a request_trigger command, as registered with the daemon
// and stored in the data database. The parameters of every trigger type lie
// side by side; only those of the trigger's own type mean anything.
#ifndef CV2APP_PROTOCOL_CLIENT_TTRIGGERDATA_H
#define CV2APP_PROTOCOL_CLIENT_TTRIGGERDATA_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/client/TTimestamp.h"
#include "protocol/client/TTriggerActionData.h"

class IIECDaemon;

class TDsiParameters {
public:
    double Level = 0.0;
    double Hysteresis = 0.0;
    double Rated = 0.0;
    double Limit = 0.0;
    double Holdoff = 0.0;
};

class TLevelParameters {
public:
    int32_t Slope = 0;
    double Amount = 0.0;
    double Hysteresis = 0.0;
    double Holdoff = 0.0;
};

// Slew-rate, signal-form, signal-form-change and phase triggers: the change
// that fires them (for the phase trigger the phase difference) and the
// hold-off.
class TDeltaParameters {
public:
    double Delta = 0.0;
    double Holdoff = 0.0;
};

class TTimeParameters {
public:
    TTimestamp Start;
    TTimestamp Repetition;
};

class TCompoundParameters {
public:
    // Postfix expression: operation codes, each code 4 followed by the
    // handle of the trigger whose state it pushes.
    std::vector<int32_t> Operands;
    std::string Expression;
    bool IsReference = false;
    double Holdoff = 0.0;
};

class TTransientParameters {
public:
    double Level = 0.0;
    double Pretrigger = 0.0;
    double Holdoff = 0.0;
};

class TManualParameters {
public:
    double Holdoff = 0.0;
};

class TTriggerData {
public:
    enum Type {
        Dsi = 0, Level = 1, SignalForm = 2, Phase = 3, SlewRate = 4, Time = 5,
        Compound = 6, SignalFormChange = 7, Digital = 8, Transient = 9, Manual = 10
    };

    int32_t ErrorCode = 0;  // 0 success, else an id of the error table
    std::string ErrorText;
    int32_t TriggerHandle = 0;
    int32_t Type = 0;
    int32_t Channel = 0;
    int32_t Capability = 0;
    int32_t Action = 0;  // "/command/trigger/notify"
    int32_t Flags = 0;
    int32_t SubIndex0 = 0;
    int32_t SubIndex1 = 0;
    TTimestamp Begin;
    TTimestamp End;

    TDsiParameters DsiData;
    TLevelParameters LevelData;
    TDeltaParameters SlewRateData;
    TDeltaParameters PhaseData;
    TDeltaParameters SignalFormData;
    TDeltaParameters SignalFormChangeData;
    TTimeParameters TimeData;
    TCompoundParameters CompoundData;
    TTransientParameters TransientData;
    TManualParameters ManualData;

    std::vector<TTriggerActionData> Actions;
    bool DatabaseFlag = false;
    bool Store = true;
    std::string Collection;
    int32_t Entity = -1;
    int32_t TriggerId = 0;
    // The trigger's own connection, on which the daemon pushes its event ids.
    // Shared, so that copies of the record never close it twice.
    std::shared_ptr<IIECDaemon> Daemon;
};

#endif
