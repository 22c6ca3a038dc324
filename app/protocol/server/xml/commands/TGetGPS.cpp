/*
 * Reports the last used GPS settings from the security database's named values. ReadSettings
 * fetches them as text and converts them into Data, and WriteReply formats Data as XML. Process
 * links the two: its result is that of the read, and a failure carries the error code of the first
 * value that could not be retrieved.
 */
#include "protocol/server/xml/commands/TGetGPS.h"

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"

namespace {

const char *const Logger = "cv2app.protocol.server.xml.commands.get_gps";

// One Data row, the error code and text of a failed read.
struct TGpsRow {
    const char *Name;
    int Code;
    const char *Error;
};

// ReadSettings addresses these rows by position, so their order is fixed: texts[4] is the serial
// port because GPSSerialPort is the fifth row. A new or moved row needs the indexes and the count
// of 8 there changed as well.
const TGpsRow Rows[] = {
    {"GPSReceiverType", 38, "Unable to retrieve last used GPS receiver type"},
    {"GPSTimeZoneOffset", 39, "Unable to retrieve last used GPS time zone offset"},
    {"GPSTimeout", 40, "Unable to retrieve last used GPS handlee timeout"},
    {"GPSInitialTimeout", 41, "Unable to retrieve last used GPS initial timeout"},
    {"GPSSerialPort", 42, "Unable to retrieve last used GPS serial port"},
    {"GPSBaudRate", 43, "Unable to retrieve last used GPS baud rate"},
    {"GPSPulseSlope", 44, "Unable to retrieve GPS slope"},
    {"GPSPulseTime", 45, "Unable to retrieve GPS timeout"},
};

} // namespace

template <> const TFunctionHashTable<TGetGPS>::TEntry TFunctionHashTable<TGetGPS>::Table[] = {
    {"/command/description", &TGetGPS::SetDescription},
    {nullptr, nullptr},
};

const char *TGetGPS::SlopeName(int slope)
{
    switch (slope) {
    case 0: return "rising";
    case 1: return "falling";
    default: return "unknown";
    }
}

bool TGetGPS::ReadSettings(int &code)
{
    // All texts are fetched before any field is set, so a failed read leaves Data as it was. The
    // first failure ends the loop; without a database that is row 0, giving code 38.
    std::string texts[8];
    for (int row = 0; row < 8; ++row) {
        if (SecurityDatabase == nullptr || !SecurityDatabase->GetDataValue(Rows[row].Name, texts[row])) {
            code = Rows[row].Code;
            const char *error = Rows[row].Error;
            TLog::To(Logger, TLog::ERROR, [error](std::ostream &out) { out << error; });
            return false;
        }
    }
    // A text that does not convert leaves its field as it was.
    Data->ReceiverType = texts[0];
    StringToInt(texts[2], &Data->Timeout);
    StringToInt(texts[3], &Data->InitialTimeout);
    StringToInt(texts[1], &Data->TimeZoneOffset);
    StringToInt(texts[5], &Data->BaudRate);
    StringToInt(texts[6], &Data->PulseSlope);
    // Read as unsigned but kept in a signed field, and WriteReply casts it back. A stored
    // 3000000000 is held as -1294967296 and printed as 3000000000 again.
    unsigned pulseTime = 0;
    if (StringToUnsigned(texts[7], pulseTime))
        Data->PulseTime = static_cast<int32_t>(pulseTime);
    Data->SerialPort = texts[4];
    return true;
}

bool TGetGPS::Process(IExecutionContext *, int &code, std::string &)
{
    const bool result = ReadSettings(code);
    // Logged after a failed read too; the line then shows the values Data had before the call.
    TLog::To(Logger, TLog::DEBUG, [this](std::ostream &out) { out << "Collected data: " << *Data; });
    return result;
}

// The two texts are escaped: a receiver type "NON" is stored with any port.
void TGetGPS::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n"
          << "      <receiver_type>" << XmlEscaped(Data->ReceiverType) << "</receiver_type>\n"
          << "      <pulse_slope>" << SlopeName(Data->PulseSlope) << "</pulse_slope>\n"
          << "      <pulse_time>" << static_cast<uint32_t>(Data->PulseTime) << "</pulse_time>\n"
          << "      <tz_offset>" << Data->TimeZoneOffset << "</tz_offset>\n"
          << "      <serial_port>" << XmlEscaped(Data->SerialPort) << "</serial_port>\n"
          << "      <baud_rate>" << Data->BaudRate << "</baud_rate>\n"
          << "      <timeout>" << Data->Timeout << "</timeout>\n"
          << "      <initial_timeout>" << Data->InitialTimeout << "</initial_timeout>\n";
}
