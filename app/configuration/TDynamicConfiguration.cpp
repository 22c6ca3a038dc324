#include "configuration/TDynamicConfiguration.h"

#include <cstdio>
#include <iostream>

#include "configuration/TConfigurationValues.h"
#include "core/TErrorMessageEnglish.h"
#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"

TDynamicConfiguration::TDynamicConfiguration() = default;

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
    TLogForCxx::Configure(path.c_str());
    RootLogger = TLogForCxx::GetCachedLogger(TLoggerNames::Root);
    TLog::Publish(RootLogger);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::INFO,
             [](std::ostream &text) { text << "Logger start"; });
    return true;
}

void TDynamicConfiguration::SetupDatabases(const TDatabaseSettings &settings)
{
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Security database path: " << settings.SecurityPath; });
    SecurityDatabase = std::make_unique<TFastSQLiteSecurityDatabase>(settings.SecurityPath, settings.SecurityDefaults);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Measurement database path: " << settings.MeasurementPath; });
    MeasurementDatabase = std::make_unique<TFastSQLiteMeasurementDatabase>(settings.MeasurementPath);
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG,
             [&](std::ostream &text) { text << "Data database path: " << settings.DataPath; });
    DataDatabase = std::make_unique<TFastSQLiteDatabase>(settings.DataPath);
}

void TDynamicConfiguration::SetupErrorMessages(const std::string &language)
{
    const bool english = language == "english";
    TLog::To(TLoggerNames::DynamicConfiguration, TLog::DEBUG, [&](std::ostream &text) {
        text << (english ? "Set language: english" : "Set default language: english");
    });
    ErrorMessage = std::make_unique<TErrorMessageEnglish>();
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
    DataDatabase.reset();
    SecurityDatabase.reset();
    MeasurementDatabase.reset();
    Privilege.reset();
    ErrorMessage.reset();
    RootLogger = nullptr;
    TLog::Publish(nullptr);
    TLogForCxx::ReleaseLoggers();
}
