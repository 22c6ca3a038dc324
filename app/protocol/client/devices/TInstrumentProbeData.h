// The corrections of one measuring channel's instrument probe, kept in the
// security database's Data rows under a name plus the channel number
// (InstrumentProbeScale2). The transient board's values exist for channels
// 0 to 3 only. Each value carries whether it was given (by a request or a
// load) and the outcome of its last load or store.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TINSTRUMENTPROBEDATA_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TINSTRUMENTPROBEDATA_H

#include <cstdint>
#include <ostream>
#include <string>

class ISecurityDatabase;

class TInstrumentProbeData {
public:
    class TValue {
    public:
        explicit TValue(double initial = 0.0) : Value(initial) {}
        double Value;
        bool Success = false;
        std::string Message;
        bool Given = false;
    };

    static constexpr const char *OffsetName = "InstrumentProbeOffset";
    static constexpr const char *ScaleName = "InstrumentProbeScale";
    static constexpr const char *TransientOffsetName = "InstrumentProbeTransientOffsetLo";
    static constexpr const char *TransientScaleName = "InstrumentProbeTransientScale";
    static constexpr int TransientChannelCount = 4;

    int32_t Module = 0;
    int32_t Channel = 0;
    TValue Offset{0.0};
    TValue Scale{1.0};
    TValue TransientOffset{0.0};
    TValue TransientScale{1.0};

    // Every value is tried whatever happened to the ones before; true when
    // all of them succeeded.
    bool Load(ISecurityDatabase &database);
    // Writes only the given values, with 16 significant digits.
    bool Store(ISecurityDatabase &database);

    bool HasTransientValues() const;

private:
    std::string DataName(const char *name) const;
    bool LoadValue(ISecurityDatabase &database, const char *name, TValue &value);
    bool StoreValue(ISecurityDatabase &database, const char *name, TValue &value);
};

// Debug text: each field as a short label with its value in parentheses.
std::ostream &operator<<(std::ostream &out, const TInstrumentProbeData &data);

#endif
