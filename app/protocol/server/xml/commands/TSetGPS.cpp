/*
 * Replaces the running GPS receiver with the one a request describes and remembers its settings.
 * The table's setters fill Data, then Process checks it, has the "gps" handler drop its present
 * handlee, sets up the kernel drivers and finally creates and installs the new receiver. The
 * receiver type "NON" ends after the driver step, leaving no receiver installed. Settings go to
 * the security database after a successful removal and again after a successful installation. If a
 * wait was asked for, the thread stays in the command until the handlee lets it go.
 */
#include "protocol/server/xml/commands/TSetGPS.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TSerial.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "handlers/IHandler.h"
#include "handlers/TGpsHandlee.h"
#include "handlers/TSetTimeoutData.h"
#include "protocol/client/devices/TADCRaw.h"
#include "protocol/client/devices/TControl.h"
#include "protocol/client/gps/GpsColours.h"
#include "protocol/client/gps/TGpsHopf6021.h"
#include "protocol/client/gps/TGpsMeinbergStandard.h"
#include "protocol/client/gps/TGpsNMEA0183.h"

namespace {

const char *const Logger = "cv2app.protocol.server.xml.commands.set_gps";
const int UnableToSetupGps = 28;
const int UnableToSetGpsTimeout = 29;
const int UnableToSetGpsPulseSlope = 30;
const int UnknownReceiverType = 32;

void Error(const std::string &text)
{
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << text; });
}

void Debug(const std::string &text)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << text; });
}

// One receiver kind: its type text, the name in its creation line, its
// line settings and its construction. The one place to add a kind.
struct TReceiverKind {
    const char *Type;
    const char *Name;
    TSerialSettings (*LineSettings)(const std::string &device, int baudRate);
    IGlobalPositioningSystem *(*Create)(TSerial *port, IRecorderClock *clock);
};

// Gives every receiver class a plain function of the same signature, which the table can hold
// where a constructor could not be pointed to. The caller gets the new object and has to see to
// its release.
template <class Receiver> IGlobalPositioningSystem *Create(TSerial *port, IRecorderClock *clock)
{
    return new Receiver(port, clock);
}

const TReceiverKind Kinds[] = {
    {"NMEA0183", "NMEA0183", &TGpsNMEA0183::LineSettings, &Create<TGpsNMEA0183>},
    {"HOPF", "HOPF6021", &TGpsHopf6021::LineSettings, &Create<TGpsHopf6021>},
    {"MEINBERG", "MEINBERG_STANDARD", &TGpsMeinbergStandard::LineSettings, &Create<TGpsMeinbergStandard>},
};

// Matches the whole type text, case included. "NON" has no row and also gives null, so callers
// test IsNoReceiver to tell a request for no receiver from an unknown type.
const TReceiverKind *FindKind(const std::string &type)
{
    for (const TReceiverKind &kind : Kinds)
        if (type == kind.Type)
            return &kind;
    return nullptr;
}

bool IsNoReceiver(const TGpsData &data)
{
    return data.ReceiverType == "NON";
}

} // namespace

template <> const TFunctionHashTable<TSetGPS>::TEntry TFunctionHashTable<TSetGPS>::Table[] = {
    {"/command/description", &TSetGPS::SetDescription},
    {"/command/receiver_type", &TSetGPS::SetReceiverType},
    {"/command/pulse_slope", &TSetGPS::SetPulseSlope},
    {"/command/pulse_time", &TSetGPS::SetPulseTime},
    {"/command/tz_offset", &TSetGPS::SetTimeZoneOffset},
    {"/command/serial_port", &TSetGPS::SetSerialPort},
    {"/command/baud_rate", &TSetGPS::SetBaudRate},
    {"/command/timeout", &TSetGPS::SetTimeout},
    {"/command/initial_timeout", &TSetGPS::SetInitialTimeout},
    {"/command/wait_for_lock_or_timeout^", &TSetGPS::SetWaitForLock},
    {nullptr, nullptr},
};

// Stores 0 for rising and 1 for falling. Any other text is logged and taken as falling, so it does
// not make the command fail.
void TSetGPS::SetPulseSlope(const char *text, int length)
{
    const std::string slope(text, length);
    if (slope == "rising") {
        Data->PulseSlope = 0;
        return;
    }
    if (slope != "falling")
        Error("Invalid pulse slope specified: " + slope + ". Setting by default to falling.");
    Data->PulseSlope = 1;
}

void TSetGPS::SetPulseTime(const char *text, int length)
{
    // Read as unsigned but kept in a signed 32-bit value: 3000000000 is held as -1294967296, and
    // StoreSettings casts it back so that the database gets 3000000000 again. A text that does not
    // convert leaves the field unchanged.
    unsigned value = 0;
    if (TextToUnsigned(text, length, &value))
        Data->PulseTime = static_cast<int32_t>(value);
}

void TSetGPS::SetTimeZoneOffset(const char *text, int length)
{
    TextToInt(text, length, &Data->TimeZoneOffset);
}

void TSetGPS::SetBaudRate(const char *text, int length)
{
    TextToInt(text, length, &Data->BaudRate);
}

void TSetGPS::SetTimeout(const char *text, int length)
{
    TextToInt(text, length, &Data->Timeout);
}

void TSetGPS::SetInitialTimeout(const char *text, int length)
{
    TextToInt(text, length, &Data->InitialTimeout);
}

// Accepts a port by name first and opens it only then, so an arbitrary path from a request is
// never opened. "/dev/ttyS0" passes, "/dev/tty/../sda" fails on the further slash, and
// "/dev/pts/3" passes because only digits follow the prefix.
bool TSetGPS::IsTerminalDevice(const std::string &port)
{
    bool named = port.compare(0, 8, "/dev/tty") == 0 && port.find('/', 8) == std::string::npos;
    if (port.compare(0, 9, "/dev/pts/") == 0 && port.size() > 9)
        named = port.find_first_not_of("0123456789", 9) == std::string::npos;
    if (!named)
        return false;
    // O_NOCTTY keeps the port from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps the open from waiting for a carrier on a serial line.
    const int descriptor = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const bool terminal = isatty(descriptor) == 1;
    close(descriptor);
    return terminal;
}

// Runs before anything is changed, so a refused request leaves the installed receiver and the
// stored settings as they were. For "NON" the port and time-outs are not looked at, since nothing
// will use them. An initial time-out of 0 is allowed, a normal one of 0 is not.
bool TSetGPS::CheckRequest(int &code)
{
    if (IsNoReceiver(*Data))
        return true;
    if (FindKind(Data->ReceiverType) == nullptr) {
        Error("Unable to recognize GPS receiver type");
        Error("GPS receiver type " + Data->ReceiverType + " is unknown, no GPS monitor will be installed");
        code = UnknownReceiverType;
        return false;
    }
    if (!IsTerminalDevice(Data->SerialPort)) {
        Error("GPS serial port " + Data->SerialPort + " is not a terminal device");
        code = UnableToSetupGps;
        return false;
    }
    if (Data->Timeout <= 0 || Data->InitialTimeout < 0) {
        Error("GPS time-out must be above 0 and the initial time-out not negative");
        code = UnableToSetupGps;
        return false;
    }
    return true;
}

bool TSetGPS::Process(IExecutionContext *, int &code, std::string &)
{
    if (!CheckRequest(code))
        return false;
    IHandler *handler = TConfiguration::Instance()->GetHandler("gps");
    if (handler == nullptr) {
        Error("Unable to release GPS handlee");
        code = UnableToSetupGps;
        return false;
    }
    // A null handlee with -1 asks the handler to remove what it has; InstallHandlee sends the same
    // kind of command with a handlee and 1.
    TSetTimeoutData removal(nullptr, -1);
    bool ok = handler->ExecuteCommand(&removal);
    if (ok) {
        // For "NON" this is the only place the settings are stored, because InstallHandlee is not
        // reached.
        StoreSettings();
        Debug("GPS Handler removed");
    } else {
        Error("Unable to release GPS handlee");
    }
    // The drivers are set even if the removal failed, but ok then stays false and no new receiver
    // is installed.
    if (SetKernelDriverSupport(code)) {
        Debug("Set gps kernel driver support succeeded");
    } else {
        Debug("Failed to set gps kernel driver support");
        ok = false;
    }
    if (ok && !IsNoReceiver(*Data)) {
        ok = ProcessGPSData(code);
        Debug(ok ? "ProcessGPSData succeeded" : "ProcessGPSData failed");
    }
    return ok;
}

bool TSetGPS::SetKernelDriverSupport(int &code)
{
    TControl control;
    TADCRaw adc;
    // Without a receiver the driver's time-out is set to 0 and the slope is left alone.
    if (IsNoReceiver(*Data)) {
        if (!adc.SetGpsTimeout(0)) {
            code = UnableToSetGpsTimeout;
            return false;
        }
        return true;
    }
    if (!adc.SetGpsTimeout(Data->PulseTime)) {
        code = UnableToSetGpsTimeout;
        return false;
    }
    // The control driver codes the slope the other way round.
    if (!control.SetSlope(Data->PulseSlope == 0 ? 1 : 0)) {
        code = UnableToSetGpsPulseSlope;
        return false;
    }
    return true;
}

// Opens the way from a type text to a receiver object: the kind's row supplies both the line
// settings for the serial port and the constructor. Null means that no row matched.
IGlobalPositioningSystem *TSetGPS::CreateReceiver()
{
    const TReceiverKind *kind = FindKind(Data->ReceiverType);
    if (kind == nullptr) {
        if (!IsNoReceiver(*Data))
            Error("Unable to recognize GPS receiver type");
        return nullptr;
    }
    const std::string port = Data->SerialPort;
    const int baudRate = Data->BaudRate;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << GpsColour::Red << "Creating " << kind->Name << " handlee, port: " << port << ", baud rate: " << baudRate
            << "\033[0;39m";
    });
    return kind->Create(new TSerial(kind->LineSettings(port, baudRate)),
                        TConfiguration::Instance()->GetRecorderClock());
}

bool TSetGPS::ProcessGPSData(int &code)
{
    IGlobalPositioningSystem *receiver = CreateReceiver();
    if (receiver == nullptr) {
        if (IsNoReceiver(*Data))
            return false;
        Error("GPS receiver type " + Data->ReceiverType + " is unknown, no GPS monitor will be installed");
        code = UnknownReceiverType;
        return false;
    }
    if (InstallHandlee(receiver, code))
        return true;
    Error("GPS Installation failure.");
    return false;
}

// Wraps the receiver in a handlee and offers it to the handler. Ownership of the handlee passes
// only if the handler accepts it; on refusal it is deleted here.
bool TSetGPS::InstallHandlee(IGlobalPositioningSystem *receiver, int &code)
{
    auto *handlee = new TGpsHandlee(receiver, Data->InitialTimeout, Data->Timeout);
    // Once installed the handlee is the handler's, and another set_gps may
    // remove and delete it before this one waits: the wait is entered
    // before the handover, so that deletion waits for this thread.
    const bool waits = WaitForLock || WaitAtStartUp;
    if (waits)
        handlee->Enter();
    IHandler *handler = TConfiguration::Instance()->GetHandler("gps");
    TSetTimeoutData installation(handlee, 1);
    if (handler == nullptr || !handler->ExecuteCommand(&installation)) {
        code = UnableToSetupGps;
        Error("Unable to set GPS handlee");
        // Takes back the Enter above. Deletion waits for threads that have entered, so without
        // this the delete below would wait for its own thread.
        if (waits)
            handlee->Withdraw();
        delete handlee;
        return false;
    }
    Debug("GPS Handler installed");
    StoreSettings();
    // An explicit wait takes precedence over the start-up wait, and its end counts as success
    // however it came about.
    if (WaitForLock) {
        handlee->AwaitLock();
        return true;
    }
    if (WaitAtStartUp) {
        bool signalled = false;
        handlee->AwaitLockOrSignal(signalled);
        // A signal during the start-up wait fails the command with its own code, though the
        // handlee stays installed and the settings stay stored.
        if (signalled) {
            code = SignalReceived;
            return false;
        }
    }
    return true;
}

// Writes the settings as texts, one named value at a time. The first failure, which includes
// having no database, is logged and ends the loop, so rows written before it keep their new
// values. Both callers carry on whatever the result.
bool TSetGPS::StoreSettings()
{
    TLog::To(Logger, TLog::DEBUG,
             [this](std::ostream &out) { out << "Saving these data to security database: " << *Data; });
    std::string timeZone, timeout, initialTimeout, baudRate, slope, pulseTime;
    SignedToString(&Data->TimeZoneOffset, &timeZone);
    SignedToString(&Data->Timeout, &timeout);
    SignedToString(&Data->InitialTimeout, &initialTimeout);
    SignedToString(&Data->BaudRate, &baudRate);
    SignedToString(&Data->PulseSlope, &slope);
    IntToString(static_cast<unsigned>(Data->PulseTime), pulseTime);
    const struct {
        const char *Name;
        // Refers to the strings above and to members of Data rather than copying them, so those
        // must outlive the loop.
        const std::string &Value;
        const char *Error;
    } rows[] = {
        {"GPSReceiverType", Data->ReceiverType, "Unable to store last used GPS receiver type"},
        {"GPSSerialPort", Data->SerialPort, "Unable to store last used GPS serial port"},
        {"GPSTimeZoneOffset", timeZone, "Unable to store last used GPS time zone offset"},
        {"GPSTimeout", timeout, "Unable to store last used GPS handlee timeout"},
        {"GPSInitialTimeout", initialTimeout, "Unable to store last used GPS serial initial timeout"},
        {"GPSBaudRate", baudRate, "Unable to store last used GPS initial baud rate"},
        {"GPSPulseSlope", slope, "Unable to store last used GPS pulse slope"},
        {"GPSPulseTime", pulseTime, "Unable to store last used GPS pulse time"},
    };
    for (const auto &row : rows) {
        if (SecurityDatabase == nullptr || !SecurityDatabase->SetDataValue(row.Name, row.Value)) {
            Error(row.Error);
            return false;
        }
    }
    return true;
}

void TSetGPS::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
