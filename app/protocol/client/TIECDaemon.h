// The application's client of the measurement daemon: one connection, one
// operation per daemon command. A request is built in the socket's buffer
// and leaves in one send; the reply's status word becomes the last status
// and its fields are read only after a status 0. Any failed exchange
// (send, time-out, short read, a reply that cannot be right) closes the
// connection: every later exchange then fails with the last status 1, and
// a late reply can never be taken for the next command's.
#ifndef CV2APP_PROTOCOL_CLIENT_TIECDAEMON_H
#define CV2APP_PROTOCOL_CLIENT_TIECDAEMON_H

#include <cstdint>
#include <map>
#include <string>

#include "core/TSocketException.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TIECDaemonSocket.h"

class TDeltaParameters;
class TSubject;

class TIECDaemon : public IIECDaemon {
public:
    // The client's own statuses next to the daemon's negative codes.
    static constexpr int StatusOk = 0;
    static constexpr int StatusConnectionFailed = 1;
    // A trigger or event reply whose data size does not fit its type; its
    // announced bytes were consumed, the connection stays usable.
    static constexpr int StatusReplySizeMismatch = -100;
    // The largest type-specific part of a trigger or event reply; a larger
    // (or negative) announced size closes the connection.
    static constexpr int MaxTypeSpecificSize = 65536;

    // "ZAVI": told 0 when a client has connected and 1 when one is destroyed.
    static TSubject &Subject;

    // A connected client, or the dummy client when the daemon cannot be
    // reached. The caller owns the result.
    static IIECDaemon *Create(const std::string &socketPath);
    // The text of a status: the daemon's codes, 1, and the client's own.
    static std::string StatusText(int status);

    // Throws TSocketException when the connection cannot be made.
    explicit TIECDaemon(const std::string &socketPath);
    ~TIECDaemon() override;
    TIECDaemon(const TIECDaemon &) = delete;
    TIECDaemon &operator=(const TIECDaemon &) = delete;

    bool WriteInterconnectionTable(const TInterconnectionTableData &table) override;
    bool RegisterCapability(const TCapabilityData &capability, int &handle) override;
    bool RequestRegisterCapability(const TCapabilityData &capability) override;
    bool FinishRegisterCapability(int &handle) override;
    bool ReadCapability(int handle, int access, TCapabilityData &capability) override;
    bool RegisterTrigger(const TTriggerData &trigger, int &handle) override;
    bool RequestRegisterTrigger(const TTriggerData &trigger) override;
    bool FinishRegisterTrigger(int &handle) override;
    bool ReadTrigger(int handle, int access, TTriggerData &trigger) override;
    bool ReleaseResource(int handle) override;
    bool RequestReleaseResource(int handle) override;
    bool FinishReleaseResource() override;
    bool ReadData(int handle, int access, int count, const TTimestamp &time, TReadData &block) override;
    bool ReadEvent(int access, int handle, const TTimestamp &time, TEventData &event, bool hold) override;
    bool ReadStatus(TIECDaemonStatus &status) override;
    bool WriteConfiguration(const TConfigureData &configuration) override;
    bool ReadConfiguration(TConfigureData &configuration) override;
    bool WriteTransientConfiguration(const TTransientConfigurationData &configuration) override;
    bool ReadTransientConfiguration(TTransientConfigurationData &configuration) override;
    std::string GetErrorString() override;
    int ReadEventNotification() override;
    void Close() override;
    int GetDescriptor() override;
    bool RequestReadData(int handle, int access, int count, const TTimestamp &time) override;
    bool FinishReadData(TReadData &block) override;
    bool ReadRawData(ASocket &destination, int count) override;
    bool ReadInteger(int &value) override;
    bool DumpEN50160() override;
    bool WriteSystemConfiguration(const TDaemonFlags &flags) override;
    bool ReadSystemConfiguration(TDaemonFlags &flags) override;
    bool ManualTrigger(int &handle) override;
    bool SetTimeouts(int receiveMs, int sendMs) override;

    // Appends one double to the request being built.
    void WriteDouble(double value);
    int GetLastStatus() const override { return LastStatus; }

    // The type-specific part of a trigger, by the record's trigger type.
    void WriteTriggerData(const TTriggerData &trigger);
    // False, with the last status StatusReplySizeMismatch, when the reply's
    // data size does not fit the type.
    bool ReadTriggerData(TTriggerData &trigger);

private:
    void WriteTriggerDSI(const TTriggerData &trigger);
    void WriteTriggerLevel(const TTriggerData &trigger);
    void WriteTriggerSignalForm(const TTriggerData &trigger);
    void WriteTriggerPhase(const TTriggerData &trigger);
    void WriteTriggerSlewRate(const TTriggerData &trigger);
    void WriteTriggerTimestamp(const TTriggerData &trigger);
    void WriteTriggerCompound(const TTriggerData &trigger);
    void WriteTriggerSignalFormChange(const TTriggerData &trigger);
    void WriteTriggerDigital(const TTriggerData &trigger);
    void WriteTriggerTransient(const TTriggerData &trigger);
    void WriteTriggerManual(const TTriggerData &trigger);
    // The four triggers of a change and a hold-off share one layout.
    void WriteTriggerDelta(const TDeltaParameters &delta);
    bool ReadTriggerDelta(TDeltaParameters &delta, const char *name);
    bool ReadTriggerDSI(TTriggerData &trigger);
    bool ReadTriggerLevel(TTriggerData &trigger);
    bool ReadTriggerSignalForm(TTriggerData &trigger);
    bool ReadTriggerPhase(TTriggerData &trigger);
    bool ReadTriggerSlewRate(TTriggerData &trigger);
    bool ReadTriggerTimestamp(TTriggerData &trigger);
    bool ReadTriggerCompound(TTriggerData &trigger);
    bool ReadTriggerSignalFormChange(TTriggerData &trigger);
    bool ReadTriggerDigital(TTriggerData &trigger);
    bool ReadTriggerTransient(TTriggerData &trigger);
    bool ReadTriggerManual(TTriggerData &trigger);
    // Reads the data size; true when it is the expected one, else logs the
    // size message with the type's name and consumes the announced bytes.
    bool ReadTriggerSize(int expected, const char *name);
    bool ReadEventData(TEventData &event);

    // Consumes an announced part that does not fit and fails the operation
    // with StatusReplySizeMismatch; an impossible size throws instead.
    bool RejectSize(int size);
    // Sends the request and reads the status into the last status.
    bool FlushAndReadStatus();
    bool ReadStatusWord();
    // Runs one exchange; a socket failure is logged, gives the last status 1
    // and closes the connection.
    template <class Exchange> bool Guarded(Exchange &&exchange);
    bool Failed(const TSocketException &failure);
    void LogError(const std::string &text);
    void LogDebug(const std::string &text);

    TIECDaemonSocket Socket;
    int LastStatus = StatusOk;
    // Sample count of each data request whose block is still to come, by
    // capability handle: a block must answer one and may not exceed it.
    std::map<int32_t, int32_t> OutstandingReads;
};

template <class Exchange> bool TIECDaemon::Guarded(Exchange &&exchange)
{
    try {
        return exchange();
    } catch (const TSocketException &failure) {
        return Failed(failure);
    }
}

#endif
