// ILogger over log4cxx. One wrapper per logger name, kept in a process-wide
// cache until ReleaseLoggers; levels and appenders come from a log4cxx
// property file. A line that cannot be written (a full disk) is lost, never
// the caller's work: log4cxx throws then, and the wrapper keeps it from the
// caller, saying so once on the error stream.
#ifndef CV2APP_CORE_TLOGFORCXX_H
#define CV2APP_CORE_TLOGFORCXX_H

#include <log4cxx/logger.h>

#include "core/ILogger.h"

class TLogForCxx : public ILogger {
public:
    // Never null: log4cxx makes the logger of a new name on demand. Safe to
    // call from several threads at once; a name never gets two wrappers.
    // (C++ cannot overload the virtual GetLogger with a static of the same
    // signature, hence the different name.)
    static TLogForCxx *GetCachedLogger(const char *name);
    static void Configure(const char *fileName);
    // Deletes every cached wrapper; pointers handed out before are invalid.
    static void ReleaseLoggers();
    // Makes log4cxx set up its own process-wide state now, so that it outlives
    // whatever is created after this call.
    static void Prepare();

    ~TLogForCxx() override = default;

    ILogger *GetLogger(const char *name) override;
    void Debug(const char *message) override;
    void Info(const char *message) override;
    void Warn(const char *message) override;
    void Error(const char *message) override;
    void Fatal(const char *message) override;
    bool IsDebugEnabled() override;
    bool IsInfoEnabled() override;
    bool IsWarnEnabled() override;
    bool IsErrorEnabled() override;
    bool IsFatalEnabled() override;

private:
    TLogForCxx() = default;
    // Hands the message to the level's operation of log4cxx.
    void Pass(void (log4cxx::Logger::*level)(const std::string &) const, const char *message);

    log4cxx::LoggerPtr Logger;
};

#endif
