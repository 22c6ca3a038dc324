// The one way the application writes a log message: fetch the logger by its
// full dotted name under the published root logger, test the level, and only
// then build the text and frame it with the colour escapes of its level.
//
//   TLog::To("cv2app.timer.timer", TLog::DEBUG,
//            [&](std::ostream &text) { text << "took " << us << " [us]"; });
#ifndef CV2APP_CORE_TLOG_H
#define CV2APP_CORE_TLOG_H

#include <ostream>
#include <sstream>
#include <string>

#include "core/ILogger.h"

class TLog {
public:
    enum Level { DEBUG, INFO, WARN, ERROR, FATAL };

    static const char *const Reset;  // "\033[0;39m", written after every text
    static const char *Prefix(Level level);
    static std::string Frame(Level level, const std::string &text);

    // A client's text as a log line shows it: whole up to 256 characters,
    // else its first 64 and its length, so that no request makes a long
    // line; control characters as '?', so that it cannot break the line.
    static std::string Outside(const std::string &text);
    static constexpr std::size_t OutsideWhole = 256;

    // False for a null logger, so callers need no test of their own.
    static bool IsEnabled(ILogger *logger, Level level);
    // Frames the text and hands it to the level's operation of the logger.
    static void Write(ILogger *logger, Level level, const std::string &text);
    // The logger of that full name under the published root, null while
    // no root is published.
    static ILogger *Find(const char *loggerName);
    // Makes a root logger the one every Find asks (null: write nothing). Whoever
    // configures logging publishes its root, and withdraws it before the
    // loggers are released.
    static void Publish(ILogger *root);

    template <class Build>
    static void To(const char *loggerName, Level level, Build &&build)
    {
        ILogger *logger = Find(loggerName);
        if (!IsEnabled(logger, level))
            return;
        std::ostringstream text;
        build(static_cast<std::ostream &>(text));
        Write(logger, level, text.str());
    }
};

#endif
