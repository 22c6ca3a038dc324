/*
 * Points log4cxx at a file in a fresh temporary directory for the life of one object and reads
 * that file back on request. The constructor writes the property file, clears the old
 * configuration and then runs the set-up. The destructor undoes this in reverse: loggers released,
 * configuration cleared, directory removed.
 */
#include "TLogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <log4cxx/logmanager.h>

#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"

TLogCapture::TLogCapture(const std::string &extraProperties, TSetup setup, TRelease release) : Release(release)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/cv2app_log_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
    LogFile = Dir + "/log.txt";
    const std::string properties = Dir + "/logger.conf";
    std::ofstream out(properties);
    // ImmediateFlush lets Text() see a line while the appender still holds the file open.
    out << "log4j.rootLogger=DEBUG, F\n"
        << "log4j.appender.F=org.apache.log4j.FileAppender\n"
        << "log4j.appender.F.File=" << LogFile << "\n"
        << "log4j.appender.F.ImmediateFlush=true\n"
        << "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
        << "log4j.appender.F.layout.ConversionPattern=%c|%p|%m%n\n"
        << extraProperties;
    // Closing flushes the properties to disk before the set-up opens them by path.
    out.close();
    // Levels set by an earlier test's file must not linger.
    log4cxx::LogManager::resetConfiguration();
    if (!setup(properties.c_str()))
        throw std::runtime_error("logger configuration failed");
}

TLogCapture::~TLogCapture()
{
    Release();
    log4cxx::LogManager::resetConfiguration();
    std::error_code ignored;
    // The overload with an error code does not throw for a failed removal, which would be fatal in
    // a destructor.
    std::filesystem::remove_all(Dir, ignored);
}

bool TLogCapture::PublishRoot(const char *propertiesPath)
{
    TLogForCxx::Configure(propertiesPath);
    TLog::Publish(TLogForCxx::GetCachedLogger(TLoggerNames::Root));
    return true;
}

void TLogCapture::WithdrawRoot()
{
    TLog::Publish(nullptr);
    TLogForCxx::ReleaseLoggers();
}

std::string TLogCapture::Text() const
{
    std::ifstream in(LogFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int TLogCapture::Count(const std::string &needle) const
{
    const std::string text = Text();
    int count = 0;
    // Stepping by one character counts overlapping hits too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}
