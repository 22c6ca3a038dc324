// Loggers, their cache, the registry's logging set-up and the framing of
// texts by level.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "core/TConfiguration.h"
#include "core/TLog.h"
#include "core/TLogForCxx.h"
#include "core/TLoggerNames.h"

namespace {

TEST(LogFrame, EachLevelHasItsColourAndEveryTextEndsWithTheReset)
{
    const struct {
        TLog::Level level;
        const char *framed;
    } cases[] = {
        {TLog::DEBUG, "\x1b[0;39mtext\x1b[0;39m"},
        {TLog::INFO, "\x1b[34mtext\x1b[0;39m"},
        {TLog::WARN, "\x1b[36mtext\x1b[0;39m"},
        {TLog::ERROR, "\x1b[35mtext\x1b[0;39m"},
        {TLog::FATAL, "\x1b[31mtext\x1b[0;39m"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLog::Frame(c.level, "text"), c.framed) << c.level;
}

TEST(LogFrame, NothingIsBuiltForANullLogger)
{
    EXPECT_FALSE(TLog::IsEnabled(nullptr, TLog::FATAL));
    TLog::Write(nullptr, TLog::ERROR, "ignored");
}

TEST(LoggerNames, AllLieBelowTheRootAndAreUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < TLoggerNames::Count; ++i) {
        const std::string name = TLoggerNames::All[i];
        EXPECT_EQ(name.rfind("cv2app.", 0), 0u) << name;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    EXPECT_TRUE(seen.count(TLoggerNames::Subject));
    EXPECT_TRUE(seen.count(TLoggerNames::LinuxPrivilege));
    EXPECT_TRUE(seen.count(TLoggerNames::Timer));
}

TEST(Registry, HasNoLoggersBeforeLoggingIsConfigured)
{
    IConfiguration *configuration = TConfiguration::Instance();
    EXPECT_EQ(configuration, TConfiguration::Instance());
    EXPECT_EQ(configuration->GetRootLogger(), nullptr);
    EXPECT_EQ(configuration->GetLogger("cv2app.application"), nullptr);
}

TEST(Registry, AMissingLoggerFileIsReportedOnTheErrorStream)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TConfiguration::Instance()->ConfigureLogger("/nonexistent/logger.conf"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Logger configuration file /nonexistent/logger.conf does not exist (or is not in the path). "
              "Create/set it up before starting cv2 application\n");
    EXPECT_EQ(TConfiguration::Instance()->GetRootLogger(), nullptr);
}

TEST(Registry, ConfiguredLoggingStartsWithItsInfoLineAndEndsAtShutdown)
{
    {
        TLogCapture capture;
        IConfiguration *configuration = TConfiguration::Instance();
        ASSERT_NE(configuration->GetRootLogger(), nullptr);
        EXPECT_EQ(capture.Text(), "cv2app.configuration.dynamic_configuration|INFO|\x1b[34mLogger start\x1b[0;39m\n");
        EXPECT_EQ(configuration->GetRootLogger(), configuration->GetLogger("cv2app"));
    }
    EXPECT_EQ(TConfiguration::Instance()->GetRootLogger(), nullptr);
    EXPECT_EQ(TConfiguration::Instance()->GetLogger("cv2app.application"), nullptr);
}

TEST(Registry, OneWrapperPerFullNameWhicheverLoggerIsAsked)
{
    TLogCapture capture;
    IConfiguration *configuration = TConfiguration::Instance();
    ILogger *application = configuration->GetLogger("cv2app.application");
    ASSERT_NE(application, nullptr);
    ILogger *timer = application->GetLogger("cv2app.timer.timer");
    EXPECT_EQ(timer, configuration->GetLogger("cv2app.timer.timer"));
    EXPECT_NE(timer, application);
    timer->Info("not a child");
    EXPECT_NE(capture.Text().find("cv2app.timer.timer|INFO|not a child\n"), std::string::npos);
}

TEST(Registry, TextsPassUnchangedAndDisabledLevelsAreDropped)
{
    TLogCapture capture("log4j.logger.cv2app.application=INFO\n");
    ILogger *logger = TConfiguration::Instance()->GetLogger("cv2app.application");
    ASSERT_NE(logger, nullptr);
    EXPECT_FALSE(logger->IsDebugEnabled());
    EXPECT_TRUE(logger->IsInfoEnabled());
    logger->Debug("hidden");
    logger->Warn("plain");
    int built = 0;
    TLog::To("cv2app.application", TLog::DEBUG, [&](std::ostream &) { ++built; });
    TLog::To("cv2app.application", TLog::ERROR, [&](std::ostream &text) {
        ++built;
        text << "failed " << 3;
    });
    EXPECT_EQ(built, 1) << "a text is built only when its level is enabled";
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("cv2app.application|WARN|plain\n"), std::string::npos);
    EXPECT_NE(text.find("cv2app.application|ERROR|\x1b[35mfailed 3\x1b[0;39m\n"), std::string::npos);
}

TEST(LoggerCache, ConcurrentFirstRequestsMakeOneWrapperPerName)
{
    TLogCapture capture;
    const int threads = 8;
    std::vector<std::vector<ILogger *>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                seen[t].push_back(TLogForCxx::GetCachedLogger(("cv2app.race." + std::to_string(i)).c_str()));
        });
    for (auto &worker : workers)
        worker.join();
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

}  // namespace
