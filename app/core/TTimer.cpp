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

int64_t TTimer::ElapsedMicroseconds() const
{
    return (static_cast<int64_t>(StopTime.tv_sec) - StartTime.tv_sec) * 1000000 +
           (static_cast<int64_t>(StopTime.tv_usec) - StartTime.tv_usec);
}

std::string TTimer::LoggerName() const
{
    std::string name = TLoggerNames::Timer;
    if (!Category.empty())
        name += "." + Category;
    return name;
}

std::string TTimer::ReportText() const
{
    const int64_t us = ElapsedMicroseconds();
    std::ostringstream text;
    text << "\n@@@ " << Label << "\n@@@ Time of execution: " << us / 1000000.0
         << " [s]\n@@@ Time of execution: " << us << " [us]";
    return text.str();
}

void TTimer::Report()
{
    const std::string name = LoggerName();
    TLog::To(name.c_str(), TLog::DEBUG, [&](std::ostream &text) { text << ReportText(); });
}
