// Loggers, their cache and the framing of texts by level.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TLogCapture.h"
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

// A root that hands out one logger per name and counts the lookups.
class TCountingRoot : public ILogger {
public:
    ILogger *GetLogger(const char *name) override
    {
        ++Lookups;
        auto &logger = Children[name];
        if (!logger)
            logger = std::make_unique<TCountingRoot>();
        return logger.get();
    }
    void Debug(const char *) override {}
    void Info(const char *) override {}
    void Warn(const char *) override {}
    void Error(const char *) override {}
    void Fatal(const char *) override {}
    bool IsDebugEnabled() override { return true; }
    bool IsInfoEnabled() override { return true; }
    bool IsWarnEnabled() override { return true; }
    bool IsErrorEnabled() override { return true; }
    bool IsFatalEnabled() override { return true; }

    int Lookups = 0;
    std::map<std::string, std::unique_ptr<TCountingRoot>> Children;
};

// Each thread asks the root once per name; a new root, or another name in
// the same buffer, is asked again.
TEST(LoggerLookup, ANameIsLookedUpOncePerRootAndAReusedBufferFindsItsNewName)
{
    TCountingRoot first, second;
    TLog::Publish(&first);
    const char *name = "cv2app.lookup.fixed";
    ILogger *found = TLog::Find(name);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TLog::Find(name), found);
    EXPECT_EQ(first.Lookups, 1);

    char buffer[64] = "cv2app.lookup.one";
    ILogger *one = TLog::Find(buffer);
    std::snprintf(buffer, sizeof buffer, "%s", "cv2app.lookup.two");
    ILogger *two = TLog::Find(buffer);
    EXPECT_NE(one, two);
    EXPECT_EQ(two, first.Children["cv2app.lookup.two"].get());

    TLog::Publish(&second);
    ILogger *underSecond = TLog::Find(name);
    EXPECT_EQ(underSecond, second.Children[name].get());
    EXPECT_EQ(second.Lookups, 1);
    TLog::Publish(nullptr);
    EXPECT_EQ(TLog::Find(name), nullptr);
}

// A line that cannot be written (the log's disk is full) is lost, not the
// caller's work: log4cxx throws then, and no caller sees it; the error
// stream says so once.
TEST(LogWrite, ALineThatCannotBeWrittenIsLostAndTheCallerGoesOn)
{
    TLogCapture capture;
    TLog::To(TLoggerNames::Root, TLog::INFO, [](std::ostream &out) { out << "written"; });
    ASSERT_EQ(capture.Count("written"), 1);
    // The file may grow no more: a write fails as on a full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(capture.Text().size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    testing::internal::CaptureStderr();
    bool thrown = false;
    for (int i = 0; i < 100; ++i) {
        try {
            TLog::To(TLoggerNames::Root, TLog::ERROR, [](std::ostream &out) { out << "lost"; });
        } catch (...) {
            thrown = true;
        }
    }
    const std::string told = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(thrown);
    EXPECT_EQ(capture.Count("lost"), 0);
    std::size_t lines = 0;
    for (std::size_t at = told.find("Log lines are lost"); at != std::string::npos;
         at = told.find("Log lines are lost", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << told;
}

// A client's text in a log line: whole when short, else its start and its
// length; never a control character that could break the line.
TEST(LogOutside, LongTextIsCutToItsStartAndLengthAndControlsAreMasked)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"admin", "admin"},
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'a'), std::string(64, 'a') + "... (257 bytes)"},
        {std::string(20000000, 't'), std::string(64, 't') + "... (20000000 bytes)"},
        {"line\nbreak\x1b[31m", "line?break?[31m"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLog::Outside(c.text), c.shown) << c.text.substr(0, 80);
}

}  // namespace
