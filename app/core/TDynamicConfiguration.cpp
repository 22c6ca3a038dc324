/*
 * Sets up logging from a file, hands out TCP server configurations by index and takes everything
 * down again. SetupLogger reports an unreadable file on the error stream, since logging is not
 * configured yet. Teardown also runs from the destructor.
 */
#include "core/TDynamicConfiguration.h"

#include <cstdio>
#include <iostream>

#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"

TDynamicConfiguration::~TDynamicConfiguration()
{
    Teardown();
}

bool TDynamicConfiguration::SetupLogger(const std::string &path)
{
    FILE *probe = std::fopen(path.c_str(), "r");
    if (probe == nullptr) {
        std::cerr << "Logger configuration file " << path
                  << " does not exist (or is not in the path). Create/set it up before starting cv2 application"
                  << std::endl;
        return false;
    }
    std::fclose(probe);
    // Configuring comes before the root logger is fetched and before the first line is logged, so
    // that line already follows the file's settings.
    TLogForCxx::Configure(path.c_str());
    RootLogger = TLogForCxx::GetCachedLogger(TLoggerNames::Root);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::INFO,
             [](std::ostream &text) { text << "Logger start"; });
    return true;
}

IHandleeConfiguration *TDynamicConfiguration::GetTcpServerConfiguration(unsigned index)
{
    // An index past the end is a caller's mistake: it does not grow the list.
    if (index >= TcpServers.size())
        return nullptr;
    return TcpServers[index];
}

void TDynamicConfiguration::Teardown()
{
    // These two objects are let go first, while the loggers still exist; the loggers are released
    // last.
    Privilege.reset();
    ErrorMessage.reset();
    RootLogger = nullptr;
    TLogForCxx::ReleaseLoggers();
}
