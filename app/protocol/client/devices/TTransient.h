// A short-lived client of the transient board: opened on construction,
// closed on destruction. The measurement daemon drives the board itself, so
// while this object holds it the daemon's own open is refused with EBUSY;
// keep it no longer than one query.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TTRANSIENT_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TTRANSIENT_H

#include <string>

#include "protocol/client/devices/ITransient.h"

class TTransient : public ITransient {
public:
    TTransient();
    ~TTransient() override;
    TTransient(const TTransient &) = delete;
    TTransient &operator=(const TTransient &) = delete;

    bool GetStatus(TTransientStatus *status) override;

    bool Open(const std::string &path, int &descriptor, bool &present, bool &busy);
    bool Close(int &descriptor);
    bool Control(int descriptor, unsigned long request, void *argument);

protected:
    // The device request itself; tests replace it to make a query fail.
    virtual int Request(int descriptor, unsigned long request, void *argument);

private:
    std::string Path;
    int Descriptor = -1;
    bool Present = false;
    bool Busy = false;
};

#endif
