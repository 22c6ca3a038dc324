#include "core/TLog.h"

#include <atomic>

// Read by every thread that logs, set by the main thread.
static std::atomic<ILogger *> Root{nullptr};

const char *const TLog::Reset = "\033[0;39m";

const char *TLog::Prefix(Level level)
{
    switch (level) {
    case DEBUG: return "\033[0;39m";
    case INFO: return "\033[34m";
    case WARN: return "\033[36m";
    case ERROR: return "\033[35m";
    case FATAL: return "\033[31m";
    }
    return "\033[0;39m";
}

std::string TLog::Frame(Level level, const std::string &text)
{
    return std::string(Prefix(level)) + text + Reset;
}

bool TLog::IsEnabled(ILogger *logger, Level level)
{
    if (logger == nullptr)
        return false;
    switch (level) {
    case DEBUG: return logger->IsDebugEnabled();
    case INFO: return logger->IsInfoEnabled();
    case WARN: return logger->IsWarnEnabled();
    case ERROR: return logger->IsErrorEnabled();
    case FATAL: return logger->IsFatalEnabled();
    }
    return false;
}

void TLog::Write(ILogger *logger, Level level, const std::string &text)
{
    if (logger == nullptr)
        return;
    const std::string framed = Frame(level, text);
    switch (level) {
    case DEBUG: logger->Debug(framed.c_str()); break;
    case INFO: logger->Info(framed.c_str()); break;
    case WARN: logger->Warn(framed.c_str()); break;
    case ERROR: logger->Error(framed.c_str()); break;
    case FATAL: logger->Fatal(framed.c_str()); break;
    }
}

ILogger *TLog::Find(const char *loggerName)
{
    ILogger *root = Root.load();
    return root == nullptr ? nullptr : root->GetLogger(loggerName);
}

void TLog::Publish(ILogger *root)
{
    Root.store(root);
}
