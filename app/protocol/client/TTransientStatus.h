// State of the transient board: present, busy and its state bits
// (1 power up, 2 armed, 4 triggered, 8 ready).
#ifndef CV2APP_PROTOCOL_CLIENT_TTRANSIENTSTATUS_H
#define CV2APP_PROTOCOL_CLIENT_TTRANSIENTSTATUS_H

#include <cstdint>
#include <string>

class TTransientStatus {
public:
    bool Present = false;
    bool Busy = false;
    int32_t State = 0;

    // Appends "power_up ", "armed ", "triggered ", "ready " for the bits set;
    // false when none is.
    bool GetStateText(std::string &text) const;
};

#endif
