// The execution context of a start that no request carries (the power-up
// restart): a user, no secret, the measurement, no response and no binary
// data channel, and the time window the start command set may leave.
#ifndef CV2APP_MEASUREMENT_TEXECUTIONCONTEXT_H
#define CV2APP_MEASUREMENT_TEXECUTIONCONTEXT_H

#include <string>

#include "protocol/server/xml/IExecutionContext.h"

class TExecutionContext : public IExecutionContext {
public:
    TExecutionContext(const char *user, const char *secret, const char *name, const char *version);

    const char *GetUser() override { return User.c_str(); }
    const char *GetSecret() override { return Secret.c_str(); }
    const char *GetMeasurementName() override { return Name.c_str(); }
    const char *GetMeasurementVersion() override { return Version.c_str(); }
    // No binary data channel.
    TSpooledBytes *GetBinaryDataObject() override { return nullptr; }
    IResponse *GetResponseInterface() override { return nullptr; }
    void GetTimeWindow(TTimeWindowData &window) override { window = TimeWindow; }
    void SetTimeWindow(const TTimeWindowData &window) override { TimeWindow = window; }
    // Not from a TCP peer.
    const char *GetPeerAddress() override { return ""; }
    // The user recorded with a run is vouched for by the manager.
    bool IsUserTrusted() override { return true; }

private:
    std::string User;
    std::string Secret;
    std::string Name;
    std::string Version;
    TTimeWindowData TimeWindow;
};

#endif
