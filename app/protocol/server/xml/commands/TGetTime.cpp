/*
 * Reads the recorder's clock once and writes that instant as local time, as UTC and as a count of
 * seconds. Perform does the reading and wraps the result in the reply's head and tail; TimeLines
 * turns a given second into the lines between them and does not touch the clock, so it can be used
 * for other instants too.
 */
#include "protocol/server/xml/commands/TGetTime.h"

#include <sstream>

#include "core/IRecorderClock.h"

template <> const TFunctionHashTable<TGetTime>::TEntry TFunctionHashTable<TGetTime>::Table[] = {
    {"/command/description", &TGetTime::SetDescription},
    {nullptr, nullptr},
};

namespace {

// The date and time blocks of one breakdown, eight spaces in.
void WriteBrokenDown(std::ostream &reply, const tm &time)
{
    // A tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 are written as 2024
    // and 1. Numbers get no leading zeros.
    reply << "        <date>\n"
          << "          <year>" << time.tm_year + 1900 << "</year>\n"
          << "          <month>" << time.tm_mon + 1 << "</month>\n"
          << "          <day>" << time.tm_mday << "</day>\n"
          << "        </date>\n"
          << "        <time>\n"
          << "          <hours>" << time.tm_hour << "</hours>\n"
          << "          <minutes>" << time.tm_min << "</minutes>\n"
          << "          <seconds>" << time.tm_sec << "</seconds>\n"
          << "        </time>\n";
}

} // namespace

std::string TGetTime::TimeLines(time_t seconds)
{
    tm local{};
    tm utc{};
    // The _r forms fill the caller's own structures; localtime and gmtime may share one static
    // buffer, where the second call would overwrite the first result.
    localtime_r(&seconds, &local);
    gmtime_r(&seconds, &utc);
    std::ostringstream reply;
    reply << "      <success/>\n      <local>\n";
    WriteBrokenDown(reply, local);
    reply << "      </local>\n      <utc>\n";
    WriteBrokenDown(reply, utc);
    // The count stands only in the UTC block, as it does not depend on a time zone.
    reply << "        <seconds>" << static_cast<long long>(seconds) << "</seconds>\n      </utc>\n";
    return reply.str();
}

bool TGetTime::Perform(IExecutionContext *context)
{
    // One reading: both blocks and the seconds describe the same instant.
    timespec now{};
    const bool ok = TConfiguration::Instance()->GetRecorderClock()->GetTime(now);
    // Only whole seconds are shown; the nanoseconds are dropped, not rounded.
    const std::string lines = ok ? TimeLines(now.tv_sec) : TCommandReply::Failure(6, "Unable to read the clock");
    context->GetResponseInterface()->Write(TCommandReply::Head(TypeName()) + lines + TCommandReply::Tail());
    return ok;
}
