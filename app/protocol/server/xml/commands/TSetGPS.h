// set_gps: new GPS settings. With a receiver type other than "NON" the
// request is checked first (a known type, a terminal device for the port,
// a time-out above 0 and an initial time-out not negative); a refusal
// leaves the running GPS handlee and the stored settings alone. Then the
// old handlee is removed, the settings are stored, the pulse settings go to
// the drivers and a new handlee with its receiver is installed on "gps".
// At start-up the application applies the stored settings with it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETGPS_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETGPS_H

#include <string>

#include "protocol/client/devices/TGpsData.h"
#include "protocol/client/gps/IGlobalPositioningSystem.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TSetGPS : public ABaseFunctionHashCommand<TSetGPS> {
public:
    static const int CommandId = 45;
    // SIGNAL_RECEIVED_DURING_GPS_INITIALIZATION: the start-up ends on it.
    static constexpr int SignalReceived = 31;

    // On its own record (defaults: a request sets what it names).
    TSetGPS() : Data(&OwnData) {}
    // On the caller's record, which outlives the command.
    explicit TSetGPS(TGpsData *data) : Data(data) {}

    // The start-up form: the wait for the lock also ends on SIGUSR1, which
    // fails the command with 31.
    void SetWaitForLockAtStartUp() { WaitAtStartUp = true; }

    // The context is not used and may be null.
    bool Process(IExecutionContext *context, int &code, std::string &text) override;

    // A device path that names a terminal ("/dev/tty..." or "/dev/pts/N")
    // and opens as one.
    static bool IsTerminalDevice(const std::string &port);

    void SetReceiverType(const char *text, int length) { Data->ReceiverType.assign(text, length); }
    void SetPulseSlope(const char *text, int length);
    void SetPulseTime(const char *text, int length);
    void SetTimeZoneOffset(const char *text, int length);
    void SetSerialPort(const char *text, int length) { Data->SerialPort.assign(text, length); }
    void SetBaudRate(const char *text, int length);
    void SetTimeout(const char *text, int length);
    void SetInitialTimeout(const char *text, int length);
    void SetWaitForLock(const char *, int) { WaitForLock = true; }

protected:
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool CheckRequest(int &code);
    bool StoreSettings();
    bool SetKernelDriverSupport(int &code);
    bool ProcessGPSData(int &code);
    IGlobalPositioningSystem *CreateReceiver();
    bool InstallHandlee(IGlobalPositioningSystem *receiver, int &code);

    TGpsData *Data;
    TGpsData OwnData;
    bool WaitForLock = false;
    bool WaitAtStartUp = false;
};

template <> const TFunctionHashTable<TSetGPS>::TEntry TFunctionHashTable<TSetGPS>::Table[];

#endif
