// The measurement manager's log lines, each in its level's colour and
// reset at the end; written only when the level is enabled.
#ifndef CV2APP_MEASUREMENT_MEASUREMENTLOG_H
#define CV2APP_MEASUREMENT_MEASUREMENTLOG_H

#include <string>

#include "core/TLog.h"
#include "measurement/TMeasurement.h"

namespace MeasurementLog {

inline void Write(TLog::Level level, const char *colour, const std::string &text)
{
    TLog::To(TMeasurement::LoggerName, level,
             [&](std::ostream &out) { out << colour << text << "\033[0;39m"; });
}

inline void Error(const std::string &text) { Write(TLog::ERROR, "\033[35m", text); }
inline void Warning(const std::string &text) { Write(TLog::WARN, "\033[36m", text); }
inline void Info(const std::string &text) { Write(TLog::INFO, "\033[34m", text); }
inline void Debug(const std::string &text) { Write(TLog::DEBUG, "\033[0;39m", text); }

}  // namespace MeasurementLog

#endif
