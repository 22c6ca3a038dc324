/*
 * Measures the time between Start and Stop with gettimeofday and logs it at DEBUG on request.
 * Start and Stop only record times; the difference is worked out when Report or
 * ElapsedMicroseconds asks for it, so both must have run first for a meaningful figure.
 */
#include "core/TTimer.h"

#include <sstream>

#include "core/TLog.h"
#include "core/TLoggerNames.h"

TTimer::TTimer(const char *label, const char *category) : Label(label), Category(category) {}

void TTimer::Start()
{
    gettimeofday(&StartTime, nullptr);
}

void TTimer::Stop()
{
    gettimeofday(&StopTime, nullptr);
}

int64_t TTimer::Elapsed(const struct timeval &start, const struct timeval &stop)
{
    // The microsecond part may be negative and then borrows from the seconds: 1.900000 to 3.100000
    // gives 2000000 - 800000 = 1200000.
    return (static_cast<int64_t>(stop.tv_sec) - start.tv_sec) * 1000000 +
           (static_cast<int64_t>(stop.tv_usec) - start.tv_usec);
}

int64_t TTimer::ElapsedMicroseconds() const
{
    return Elapsed(StartTime, StopTime);
}

std::string TTimer::LoggerName() const
{
    std::string name = TLoggerNames::Timer;
    if (!Category.empty())
        name += "." + Category;
    return name;
}

std::string TTimer::FormatReport(const std::string &label, int64_t microseconds)
{
    std::ostringstream text;
    text << "\n@@@ " << label << "\n@@@ Time of execution: " << microseconds / 1000000.0
         << " [s]\n@@@ Time of execution: " << microseconds << " [us]";
    return text.str();
}

void TTimer::Report()
{
    const std::string name = LoggerName();
    TLog::To(name.c_str(), TLog::DEBUG,
             [&](std::ostream &text) { text << FormatReport(Label, ElapsedMicroseconds()); });
}
