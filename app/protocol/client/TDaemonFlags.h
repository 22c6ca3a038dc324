// The daemon's system flags (sys_config_t): bit value 1 run, 2 reset.
#ifndef CV2APP_PROTOCOL_CLIENT_TDAEMONFLAGS_H
#define CV2APP_PROTOCOL_CLIENT_TDAEMONFLAGS_H

#include <cstdint>

class TDaemonFlags {
public:
    static constexpr uint32_t Run = 1;
    static constexpr uint32_t Reset = 2;

    TDaemonFlags() = default;
    explicit TDaemonFlags(int32_t value) : Flags(value) {}

    void Set(uint32_t mask) { Flags = static_cast<int32_t>(static_cast<uint32_t>(Flags) | mask); }
    void Clear(uint32_t mask) { Flags = static_cast<int32_t>(static_cast<uint32_t>(Flags) & ~mask); }
    // The masked bits moved down to bit 0: 0 or 1 for a single-bit mask.
    uint32_t Get(uint32_t mask) const;
    int32_t GetValue() const { return Flags; }
    void SetValue(int32_t value) { Flags = value; }

private:
    int32_t Flags = 0;
};

#endif
