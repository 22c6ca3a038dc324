/*
 * Keeps the process-wide access to the loggers. ConfigureLogger must succeed before GetRootLogger
 * or GetLogger give anything but null, and Shutdown brings them back to null. Shutdown and the
 * destructor share ReleaseLoggers, so the release runs again at exit even after an explicit
 * Shutdown.
 */
#include "core/TConfiguration.h"

#include <cstdio>
#include <iostream>

#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"

TConfiguration *TConfiguration::Instance()
{
    static TConfiguration configuration;
    return &configuration;
}

TConfiguration::TConfiguration()
{
    // log4cxx's own statics must outlive the registry, which still drops its
    // loggers when it is destroyed at exit.
    TLogForCxx::Prepare();
}

TConfiguration::~TConfiguration()
{
    ReleaseLoggers();
}

bool TConfiguration::Shutdown()
{
    ReleaseLoggers();
    return true;
}

bool TConfiguration::ConfigureLogger(const char *path)
{
    // Opened only to learn whether the file can be read; on failure the logging setup and
    // RootLogger stay as they were.
    FILE *probe = std::fopen(path, "r");
    if (probe == nullptr) {
        std::cerr << "Logger configuration file " << path
                  << " does not exist (or is not in the path). Create/set it up before starting cv2 application"
                  << std::endl;
        return false;
    }
    std::fclose(probe);
    TLogForCxx::Configure(path);
    RootLogger = TLogForCxx::GetCachedLogger(TLoggerNames::Root);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::INFO,
             [](std::ostream &text) { text << "Logger start"; });
    return true;
}

ILogger *TConfiguration::GetRootLogger()
{
    return RootLogger;
}

ILogger *TConfiguration::GetLogger(const char *name)
{
    if (RootLogger == nullptr)
        return nullptr;
    return RootLogger->GetLogger(name);
}

void TConfiguration::ReleaseLoggers()
{
    // Dropped before the release, so the getters answer null afterwards instead of a stale
    // pointer.
    RootLogger = nullptr;
    TLogForCxx::ReleaseLoggers();
}
