// A client of the measurement daemon's socket: one operation per daemon
// command. Each object is one connection of one user; the configuration
// registry hands out a new one to every caller, who owns and deletes it.
// Operations answer true or false; GetErrorString gives the reason of the
// last false. Handles are the daemon's (1 and up).
#ifndef CV2APP_PROTOCOL_CLIENT_IIECDAEMON_H
#define CV2APP_PROTOCOL_CLIENT_IIECDAEMON_H

#include <string>

class ASocket;
class TCapabilityData;
class TConfigureData;
class TDaemonFlags;
class TEventData;
class TIECDaemonStatus;
class TInterconnectionTableData;
class TReadData;
class TTimestamp;
class TTransientConfigurationData;
class TTriggerData;

class IIECDaemon {
public:
    virtual ~IIECDaemon() = default;

    virtual bool WriteInterconnectionTable(const TInterconnectionTableData &table) = 0;
    virtual bool RegisterCapability(const TCapabilityData &capability, int &handle) = 0;
    // The request and reply halves let a caller keep several registrations
    // in flight and collect the replies in request order.
    virtual bool RequestRegisterCapability(const TCapabilityData &capability) = 0;
    virtual bool FinishRegisterCapability(int &handle) = 0;
    // Access 1 first, 3 next after this connection's cursor, 4 by handle.
    virtual bool ReadCapability(int handle, int access, TCapabilityData &capability) = 0;
    virtual bool RegisterTrigger(const TTriggerData &trigger, int &handle) = 0;
    virtual bool RequestRegisterTrigger(const TTriggerData &trigger) = 0;
    virtual bool FinishRegisterTrigger(int &handle) = 0;
    virtual bool ReadTrigger(int handle, int access, TTriggerData &trigger) = 0;
    virtual bool ReleaseResource(int handle) = 0;
    virtual bool RequestReleaseResource(int handle) = 0;
    virtual bool FinishReleaseResource() = 0;
    virtual bool ReadData(int handle, int access, int count, const TTimestamp &time, TReadData &block) = 0;
    virtual bool ReadEvent(int access, int handle, const TTimestamp &time, TEventData &event, bool hold) = 0;
    virtual bool ReadStatus(TIECDaemonStatus &status) = 0;
    virtual bool WriteConfiguration(const TConfigureData &configuration) = 0;
    virtual bool ReadConfiguration(TConfigureData &configuration) = 0;
    virtual bool WriteTransientConfiguration(const TTransientConfigurationData &configuration) = 0;
    virtual bool ReadTransientConfiguration(TTransientConfigurationData &configuration) = 0;
    virtual std::string GetErrorString() = 0;
    // The status of the last exchange: 0 success, 1 the connection failed
    // (every later call fails too), otherwise the daemon's negative status.
    virtual int GetLastStatus() const = 0;
    // One event id the daemon pushed on this (the registering) connection.
    // Throws TSocketException when none can be read.
    virtual int ReadEventNotification() = 0;
    virtual void Close() = 0;
    virtual int GetDescriptor() = 0;
    virtual bool RequestReadData(int handle, int access, int count, const TTimestamp &time) = 0;
    // Consumes one status word or one data block, whichever comes next.
    virtual bool FinishReadData(TReadData &block) = 0;
    // Copies bytes of a data reply unchanged to another socket.
    virtual bool ReadRawData(ASocket &destination, int count) = 0;
    virtual bool ReadInteger(int &value) = 0;
    virtual bool DumpEN50160() = 0;
    virtual bool WriteSystemConfiguration(const TDaemonFlags &flags) = 0;
    virtual bool ReadSystemConfiguration(TDaemonFlags &flags) = 0;
    virtual bool ManualTrigger(int &handle) = 0;
    virtual bool SetTimeouts(int receiveMs, int sendMs) = 0;
};

#endif
