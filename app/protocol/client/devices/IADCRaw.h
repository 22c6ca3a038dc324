// The two settings the application makes on the raw-sample device: the
// driver's GPS time-out and the real-time clock's nanoseconds per tick.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_IADCRAW_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_IADCRAW_H

class IADCRaw {
public:
    virtual ~IADCRaw() = default;
    virtual bool SetGpsTimeout(int value) = 0;
    virtual bool GetGpsTimeout(int &value) = 0;
    virtual bool SetNsPerTick(int value) = 0;
    virtual bool GetNsPerTick(int &value) = 0;
};

#endif
