/*
 * Answers with the device identity from five named values of the security database, or with one
 * failure that lists what could not be read. Perform does the whole job: it collects the values,
 * builds the reply in a stream and writes it once to the response interface. The firmware date is
 * split by ParseFirmwareDate on behalf of WriteFirmwareDate.
 */
#include "protocol/server/xml/commands/TGetDeviceInfo.h"

#include <sstream>

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"

template <> const TFunctionHashTable<TGetDeviceInfo>::TEntry TFunctionHashTable<TGetDeviceInfo>::Table[] = {
    {"/command/description", &TGetDeviceInfo::SetDescription},
    {nullptr, nullptr},
};

// Stream extraction splits the text: "2006-05-12" gives 2006, '-', 5, '-', 12, since numbers are
// read as decimal and a leading zero does not matter. The caller's variables are set only after
// all five reads worked, so a failure leaves them untouched.
bool TGetDeviceInfo::ParseFirmwareDate(const std::string &date, int &year, int &month, int &day)
{
    std::istringstream in(date);
    char separator = 0;
    int first = 0;
    int second = 0;
    int third = 0;
    if (!(in >> first >> separator >> second >> separator >> third))
        return false;
    year = first;
    month = second;
    day = third;
    return true;
}

void TGetDeviceInfo::WriteFirmwareDate(const std::string &date, std::ostream &reply)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // A date that does not parse only drops the date block; the command still succeeds with the
    // version alone.
    if (!ParseFirmwareDate(date, year, month, day))
        return;
    reply << "        <date>\n"
          << "          <year>" << year << "</year>\n"
          << "          <month>" << month << "</month>\n"
          << "          <day>" << day << "</day>\n"
          << "        </date>\n";
}

bool TGetDeviceInfo::Perform(IExecutionContext *context)
{
    std::string name;
    std::string type;
    std::string version;
    std::string date;
    std::string serial;
    // Every value is read, so the failure names all that are missing.
    std::string failure;
    if (!SecurityDatabase->GetDeviceName(name))
        failure += " Unable to retrieve device name.";
    if (!SecurityDatabase->GetDeviceType(type))
        failure += " Unable to retrieve device type.";
    if (!SecurityDatabase->GetFirmwareVersion(version))
        failure += " Unable to retrieve firmware version.";
    if (!SecurityDatabase->GetFirmwareDate(date))
        failure += " Unable to retrieve firmware date.";
    if (!SecurityDatabase->GetDataValue("SerialNumber", serial))
        failure += " Unable to retrieve serial number.";
    std::ostringstream reply;
    reply << TCommandReply::Head(TypeName());
    // The failure text doubles as the success flag, here and in the return value, so reply and
    // result cannot disagree.
    if (!failure.empty()) {
        reply << TCommandReply::Failure(6, failure);
    } else {
        reply << "      <success/>\n"
              << "      <name>" << XmlEscaped(name) << "</name>\n"
              << "      <serial>" << XmlEscaped(serial) << "</serial>\n"
              << "      <type>" << XmlEscaped(type) << "</type>\n"
              << "      <firmware>\n"
              << "        <version>" << XmlEscaped(version) << "</version>\n";
        WriteFirmwareDate(date, reply);
        reply << "      </firmware>\n";
    }
    reply << TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply.str());
    return failure.empty();
}
