// The registry's logging set-up: no loggers before it, the missing file,
// the start line, one wrapper per name, and the end at shutdown.
#include <gtest/gtest.h>

#include <string>

#include "TRegistryLogCapture.h"
#include "configuration/TConfiguration.h"
#include "core/ILogger.h"
#include "core/TLog.h"

namespace {

TEST(Registry, HasNoLoggersBeforeLoggingIsConfigured)
{
    IConfiguration *configuration = TConfiguration::Instance();
    // Repeated calls give the same object, so what one test sets up stays in place for the next
    // unless it is shut down.
    EXPECT_EQ(configuration, TConfiguration::Instance());
    EXPECT_EQ(configuration->GetRootLogger(), nullptr);
    EXPECT_EQ(configuration->GetLogger("cv2app.application"), nullptr);
}

TEST(Registry, AMissingLoggerFileIsReportedOnTheErrorStream)
{
    // With no logger configured, the error stream is the one place where the message can show.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TConfiguration::Instance()->ConfigureLogger("/nonexistent/logger.conf"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Logger configuration file /nonexistent/logger.conf does not exist (or is not in the path). "
              "Create/set it up before starting cv2 application\n");
    // A failed configuration leaves logging off, just as it was before the call.
    EXPECT_EQ(TConfiguration::Instance()->GetRootLogger(), nullptr);
}

TEST(Registry, ConfiguredLoggingStartsWithItsInfoLineAndEndsAtShutdown)
{
    {
        // The capture configures logging for as long as it lives. The inner scope ends it, so the
        // checks after the brace see the registry without loggers.
        TRegistryLogCapture capture;
        IConfiguration *configuration = TConfiguration::Instance();
        ASSERT_NE(configuration->GetRootLogger(), nullptr);
        // The whole text is compared, so the start line must be the only output of the set-up.
        EXPECT_EQ(capture.Text(), "cv2app.configuration.dynamic_configuration|INFO|\x1b[34mLogger start\x1b[0;39m\n");
        // The root logger is the one named "cv2app", not a separate object above it.
        EXPECT_EQ(configuration->GetRootLogger(), configuration->GetLogger("cv2app"));
    }
    EXPECT_EQ(TConfiguration::Instance()->GetRootLogger(), nullptr);
    EXPECT_EQ(TConfiguration::Instance()->GetLogger("cv2app.application"), nullptr);
}

TEST(Registry, OneWrapperPerFullNameWhicheverLoggerIsAsked)
{
    TRegistryLogCapture capture;
    IConfiguration *configuration = TConfiguration::Instance();
    ILogger *application = configuration->GetLogger("cv2app.application");
    ASSERT_NE(application, nullptr);
    // The name is taken as a full name even when asked of another logger: the result is not
    // "cv2app.application.cv2app.timer.timer".
    ILogger *timer = application->GetLogger("cv2app.timer.timer");
    EXPECT_EQ(timer, configuration->GetLogger("cv2app.timer.timer"));
    EXPECT_NE(timer, application);
    timer->Info("not a child");
    EXPECT_NE(capture.Text().find("cv2app.timer.timer|INFO|not a child\n"), std::string::npos);
}

TEST(Registry, TextsPassUnchangedAndDisabledLevelsAreDropped)
{
    // The extra line sets this logger's threshold to INFO, so DEBUG is off while INFO, WARN and
    // ERROR pass.
    TRegistryLogCapture capture("log4j.logger.cv2app.application=INFO\n");
    ILogger *logger = TConfiguration::Instance()->GetLogger("cv2app.application");
    ASSERT_NE(logger, nullptr);
    EXPECT_FALSE(logger->IsDebugEnabled());
    EXPECT_TRUE(logger->IsInfoEnabled());
    logger->Debug("hidden");
    logger->Warn("plain");
    int built = 0;
    // DEBUG lies below the threshold, so this function must not run. Only the ERROR one below
    // does, which leaves built at 1.
    TLog::To("cv2app.application", TLog::DEBUG, [&](std::ostream &) { ++built; });
    TLog::To("cv2app.application", TLog::ERROR, [&](std::ostream &text) {
        ++built;
        text << "failed " << 3;
    });
    EXPECT_EQ(built, 1) << "a text is built only when its level is enabled";
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // Text given to the logger directly arrives without colour escapes, while the ERROR text sent
    // through TLog::To is wrapped in them.
    EXPECT_NE(text.find("cv2app.application|WARN|plain\n"), std::string::npos);
    EXPECT_NE(text.find("cv2app.application|ERROR|\x1b[35mfailed 3\x1b[0;39m\n"), std::string::npos);
}

}  // namespace
