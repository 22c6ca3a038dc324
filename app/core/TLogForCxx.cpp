#include "core/TLogForCxx.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <log4cxx/logmanager.h>
#include <log4cxx/propertyconfigurator.h>
#include <log4cxx/rolling/rollingfileappender.h>

// Namespace-scope statics are built before main and destroyed after every
// function-local static (the registry among them), which still releases its
// loggers at exit.
// Every log statement looks its logger up, on every thread, whether its
// level is on or not: lookups share the lock and compare the name without
// making a string of it; only a new name takes the lock alone.
static std::map<std::string, TLogForCxx *, std::less<>> LoggerTable;
static std::shared_mutex LoggerTableLock;

TLogForCxx *TLogForCxx::GetCachedLogger(const char *name)
{
    {
        std::shared_lock<std::shared_mutex> look(LoggerTableLock);
        auto found = LoggerTable.find(std::string_view(name));
        if (found != LoggerTable.end())
            return found->second;
    }
    std::lock_guard<std::shared_mutex> hold(LoggerTableLock);
    auto found = LoggerTable.find(std::string_view(name));
    if (found != LoggerTable.end())
        return found->second;
    TLogForCxx *wrapper = new TLogForCxx();
    wrapper->Logger = log4cxx::Logger::getLogger(std::string(name));
    LoggerTable.emplace(name, wrapper);
    return wrapper;
}

// log4cxx 1.0 frees a rolling file appender's window policy with the size of
// another type, which corrupts the heap as the process ends (the address
// sanitizer stops every exit on it). Each rolling appender a configuration
// makes is therefore held for the process's life and never freed: it still
// writes every line at once and its file closes with the process.
static void KeepRollingAppenders(const log4cxx::LoggerPtr &logger)
{
    static auto *kept = new std::vector<log4cxx::AppenderPtr>();
    for (const log4cxx::AppenderPtr &appender : logger->getAllAppenders()) {
        bool rolling = log4cxx::cast<log4cxx::rolling::RollingFileAppender>(appender) != nullptr;
        if (rolling && std::find(kept->begin(), kept->end(), appender) == kept->end())
            kept->push_back(appender);
    }
}

void TLogForCxx::Configure(const char *fileName)
{
    log4cxx::PropertyConfigurator::configure(log4cxx::File(std::string(fileName)));
    KeepRollingAppenders(log4cxx::Logger::getRootLogger());
    for (const log4cxx::LoggerPtr &logger : log4cxx::LogManager::getCurrentLoggers())
        KeepRollingAppenders(logger);
}

void TLogForCxx::ReleaseLoggers()
{
    std::lock_guard<std::shared_mutex> hold(LoggerTableLock);
    for (auto &entry : LoggerTable)
        delete entry.second;
    LoggerTable.clear();
}

void TLogForCxx::Prepare()
{
    log4cxx::LogManager::getLoggerRepository();
    log4cxx::Logger::getRootLogger();
}

void TLogForCxx::Pass(void (log4cxx::Logger::*level)(const std::string &) const, const char *message)
{
    static std::atomic<bool> Told{false};
    try {
        ((*Logger).*level)(std::string(message));
    } catch (const std::exception &error) {
        if (!Told.exchange(true))
            std::cerr << "Log lines are lost: " << error.what() << std::endl;
    }
}

ILogger *TLogForCxx::GetLogger(const char *name)
{
    return GetCachedLogger(name);
}

void TLogForCxx::Debug(const char *message)
{
    Pass(&log4cxx::Logger::debug, message);
}

void TLogForCxx::Info(const char *message)
{
    Pass(&log4cxx::Logger::info, message);
}

void TLogForCxx::Warn(const char *message)
{
    Pass(&log4cxx::Logger::warn, message);
}

void TLogForCxx::Error(const char *message)
{
    Pass(&log4cxx::Logger::error, message);
}

void TLogForCxx::Fatal(const char *message)
{
    Pass(&log4cxx::Logger::fatal, message);
}

bool TLogForCxx::IsDebugEnabled()
{
    return Logger->isDebugEnabled();
}

bool TLogForCxx::IsInfoEnabled()
{
    return Logger->isInfoEnabled();
}

bool TLogForCxx::IsWarnEnabled()
{
    return Logger->isWarnEnabled();
}

bool TLogForCxx::IsErrorEnabled()
{
    return Logger->isErrorEnabled();
}

bool TLogForCxx::IsFatalEnabled()
{
    return Logger->isFatalEnabled();
}
