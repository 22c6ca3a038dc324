// The client handed out when the daemon cannot be reached: every operation
// fails at once and touches none of its arguments.
#ifndef CV2APP_PROTOCOL_CLIENT_TDUMMYIECDAEMON_H
#define CV2APP_PROTOCOL_CLIENT_TDUMMYIECDAEMON_H

#include "protocol/client/IIECDaemon.h"

// Stands in for a real connection so that callers need no null check: they call it like any client
// and take the ordinary failure path. It holds no state, so the answers never change, and an
// object of this class does not connect later; a new client has to be obtained for that.
class TDummyIECDaemon : public IIECDaemon {
public:
    bool WriteInterconnectionTable(const TInterconnectionTableData &) override { return false; }
    // The handle keeps the caller's value, so it means nothing unless the result was checked
    // first. The same holds for the other calls that fill an argument.
    bool RegisterCapability(const TCapabilityData &, int &) override { return false; }
    bool RequestRegisterCapability(const TCapabilityData &) override { return false; }
    bool FinishRegisterCapability(int &) override { return false; }
    bool ReadCapability(int, int, TCapabilityData &) override { return false; }
    bool RegisterTrigger(const TTriggerData &, int &) override { return false; }
    bool RequestRegisterTrigger(const TTriggerData &) override { return false; }
    bool FinishRegisterTrigger(int &) override { return false; }
    bool ReadTrigger(int, int, TTriggerData &) override { return false; }
    bool ReleaseResource(int) override { return false; }
    bool RequestReleaseResource(int) override { return false; }
    bool FinishReleaseResource() override { return false; }
    bool ReadData(int, int, int, const TTimestamp &, TReadData &) override { return false; }
    bool ReadEvent(int, int, const TTimestamp &, TEventData &, bool) override { return false; }
    bool ReadStatus(TIECDaemonStatus &) override { return false; }
    bool WriteConfiguration(const TConfigureData &) override { return false; }
    bool ReadConfiguration(TConfigureData &) override { return false; }
    bool WriteTransientConfiguration(const TTransientConfigurationData &) override { return false; }
    bool ReadTransientConfiguration(TTransientConfigurationData &) override { return false; }
    // The same text after any call, even before the first one.
    std::string GetErrorString() override { return "Exception: unable to read/write from IEC Daemon."; }
    // Returns -1 instead of throwing as the interface describes, so a caller that relies on the
    // exception alone would take -1 for an event id.
    int ReadEventNotification() override { return -1; }
    // Nothing is open, so it may be called repeatedly.
    void Close() override {}
    // Not a valid descriptor; it must not be handed to a wait on sockets as if it were one.
    int GetDescriptor() override { return -1; }
    // Never connected: the connection failed.
    int GetLastStatus() const override { return 1; }
    bool RequestReadData(int, int, int, const TTimestamp &) override { return false; }
    bool FinishReadData(TReadData &) override { return false; }
    bool ReadRawData(ASocket &, int) override { return false; }
    bool ReadInteger(int &) override { return false; }
    bool DumpEN50160() override { return false; }
    bool WriteSystemConfiguration(const TDaemonFlags &) override { return false; }
    bool ReadSystemConfiguration(TDaemonFlags &) override { return false; }
    bool ManualTrigger(int &) override { return false; }
    bool SetTimeouts(int, int) override { return false; }
};

#endif
