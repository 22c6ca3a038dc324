/*
 * Fills the fields of one set_time request through the path table, then acts on them once in
 * Perform. SetTime picks the branch by Mode: SetSystemClock turns the fields into epoch seconds
 * with ToSeconds and passes them to the recorder clock, while ReplaceTimeServer checks the name
 * and runs the configured script. Either branch leaves its reason in the error text, which Perform
 * puts into the reply. The handlers only store values, so the order of elements in the request
 * does not matter.
 */
#include "protocol/server/xml/commands/TSetTime.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "core/IRecorderClock.h"
#include "core/NumberConversion.h"
#include "core/ProgramRunner.h"

// The row of null pointers marks the end, since the header declares the table without a size; new
// paths go above it.
template <> const TFunctionHashTable<TSetTime>::TEntry TFunctionHashTable<TSetTime>::Table[] = {
    {"/command/description", &TSetTime::SetDescription},
    {"/command/mode", &TSetTime::SetMode},
    {"/command/type", &TSetTime::SetType},
    {"/command/date/year", &TSetTime::SetYear},
    {"/command/date/month", &TSetTime::SetMonth},
    {"/command/date/day", &TSetTime::SetDay},
    {"/command/time/hours", &TSetTime::SetHours},
    {"/command/time/minutes", &TSetTime::SetMinutes},
    {"/command/time/seconds", &TSetTime::SetSeconds},
    {"/command/server", &TSetTime::SetServer},
    {nullptr, nullptr},
};

namespace {

const char *const ConversionFailure = "Unable to convert time";
const char *const ServerFailure = "Unable to set ntp server";
// The daemon carries seconds as a signed 32-bit number.
const long long LastSecond = INT_MAX;

// A field plus an offset, false when the sum does not fit the field.
bool Shifted(int value, long long offset, int &field)
{
    // The addition is done in 64 bits because INT_MIN - 1 would overflow an int, which is
    // undefined; here it is merely found out of range and refused.
    const long long sum = static_cast<long long>(value) + offset;
    if (sum < INT_MIN || sum > INT_MAX)
        return false;
    field = static_cast<int>(sum);
    return true;
}

} // namespace

void TSetTime::SetYear(const char *text, int length)
{
    TextToInt(text, length, &Year);
}

void TSetTime::SetMonth(const char *text, int length)
{
    TextToInt(text, length, &Month);
}

void TSetTime::SetDay(const char *text, int length)
{
    TextToInt(text, length, &Day);
}

void TSetTime::SetHours(const char *text, int length)
{
    TextToInt(text, length, &Hours);
}

void TSetTime::SetMinutes(const char *text, int length)
{
    TextToInt(text, length, &Minutes);
}

void TSetTime::SetSeconds(const char *text, int length)
{
    TextToInt(text, length, &Seconds);
}

bool TSetTime::IsServerName(const std::string &server)
{
    if (server.empty() || server.size() > MaxServerLength || server[0] == '-')
        return false;
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
    // where char is signed. A colon fails the test, so an IPv6 address is refused.
    for (const char c : server)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

// The reply is written for a failure as well as a success; the return value tells the caller which
// of the two it was.
bool TSetTime::Perform(IExecutionContext *context)
{
    std::string error;
    const bool ok = SetTime(error);
    // A failure at four spaces, a success at six: both as the PC program
    // has always received them.
    const std::string outcome = ok ? "      <success/>\n" : TCommandReply::Failure(4, error);
    context->GetResponseInterface()->Write(TCommandReply::Head(TypeName()) + outcome + TCommandReply::Tail());
    return ok;
}

bool TSetTime::SetTime(std::string &error)
{
    // Modes are matched exactly, so "Direct" is invalid. A request without a mode element keeps
    // the default "direct".
    if (Mode == "direct")
        return SetSystemClock(error);
    if (Mode == "server")
        return ReplaceTimeServer(error);
    error = "Invalid mode.";
    return false;
}

bool TSetTime::ToSeconds(long long &seconds) const
{
    tm fields{};
    fields.tm_sec = Seconds;
    fields.tm_min = Minutes;
    fields.tm_hour = Hours;
    fields.tm_mday = Day;
    // tm counts months from 0 and years from 1900: 2024 and month 3 become 124 and 2. Month 13
    // becomes 12, which the conversion carries into January of the next year. With no date or time
    // given, Year 0 becomes -1900 and the result is refused as lying before 1970.
    if (!Shifted(Month, -1, fields.tm_mon) || !Shifted(Year, -1900, fields.tm_year))
        return false;
    // The request says nothing of daylight saving: the zone's rules decide.
    fields.tm_isdst = -1;
    // A return of -1 is also the valid second before the epoch, so errno has to be cleared first
    // to tell an error from that time. Without an error the -1 goes on and fails the range test
    // below.
    errno = 0;
    const time_t converted = Utc ? timegm(&fields) : mktime(&fields);
    if (converted == static_cast<time_t>(-1) && errno != 0)
        return false;
    seconds = static_cast<long long>(converted);
    return seconds >= 0 && seconds <= LastSecond;
}

bool TSetTime::SetSystemClock(std::string &error)
{
    long long seconds = 0;
    if (!ToSeconds(seconds)) {
        error = ConversionFailure;
        return false;
    }
    timespec time{};
    time.tv_sec = static_cast<time_t>(seconds);
    // The clock's result is treated as an error number, with 0 for success, and strerror turns it
    // into the reply's text.
    const int refused = TConfiguration::Instance()->GetRecorderClock()->SetTime(time);
    if (refused != 0) {
        error = std::strerror(refused);
        return false;
    }
    return true;
}

bool TSetTime::ReplaceTimeServer(std::string &error)
{
    // The name is checked first, so the script does not run for a refused one. A bad name and a
    // failing script give the same error text.
    if (!IsServerName(Server) || RunProgram(TConfiguration::Instance()->GetValues().Clients.NtpScript, {Server}) != 0) {
        error = ServerFailure;
        return false;
    }
    return true;
}
