// Loggers, their cache and the framing of texts by level.
#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
