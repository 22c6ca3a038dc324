// get_time and set_time through command sets, on a test clock in place of
// the recorder's: normalisation, local and UTC times in a pinned zone, the
// refused dates, modes and time servers, each reply byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TProtocolFixture.h"
#include "core/IRecorderClock.h"
#include "protocol/server/xml/TXmlCommandFactories.h"
#include "protocol/server/xml/commands/TSetTime.h"

namespace {

// Requests run through the fixture while a TTestClock stands in the shared configuration registry,
// so a test sets the clock's time, its refusal or the zone first, then sends the command and looks
// at the reply, the result and what the clock recorded. In server mode a stub shell script takes
// the clock's place as witness: it writes down the arguments it was started with. Zone, clock and
// script name are state of the whole process, which is why the TimeCommands destructor puts them
// back for the tests that follow.
const char *const CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
const std::string TimeStopLine = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// The user is "chief" for requests wrapped by AsAdministrator and "anonymous" for a set that names
// no user.
std::string TimeHeader(const std::string &user)
{
    return "<command_set_result>\n  <user>\n    <name>" + user + "</name>\n    <secret></secret>\n  </user>\n";
}

// The result brings its own indentation, because set_time answers success at six spaces and
// failure at four.
std::string TimeCommand(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

// A clock that stands still: Now moves only when SetTime accepts a time or a test assigns it, so
// expected replies can be exact.
class TTestClock : public IRecorderClock {
public:
    bool GetTime(timespec &time) override
    {
        time = Now;
        return true;
    }
    // The refusal is checked first, so a refused time changes neither Sets nor Now. Refusal is an
    // errno value: EPERM comes back in the reply as "Operation not permitted".
    int SetTime(const timespec &time) override
    {
        if (Refusal != 0)
            return Refusal;
        Sets.push_back(time.tv_sec);
        Now = time;
        return 0;
    }

    // The refusal test compares against this starting value to show that the clock was not moved.
    timespec Now{1000000000, 0};
    int Refusal = 0;
    // The seconds of each accepted time, in order; nanoseconds are not kept.
    std::vector<long long> Sets;
};

class TimeCommands : public TProtocolFixture {
protected:
    TimeCommands() : Clock(new TTestClock())
    {
        // Other tests of this program put a probe in get_time's row.
        TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows);
        TConfiguration::Instance()->SetRecorderClock(Clock);
        const char *zone = getenv("TZ");
        HadZone = zone != nullptr;
        // Copied before PinZone runs, as setenv may invalidate the pointer from getenv. HadZone is
        // kept apart because an unset TZ and an empty one are different things.
        if (HadZone)
            SavedZone = zone;
        // The zone is spelled out as a POSIX rule, whose sign is reversed: CET-1 is one hour ahead
        // of UTC. Summer time runs from the last Sunday of March (M3.5.0) to the last Sunday of
        // October at 3:00.
        PinZone(CentralEurope);
    }
    ~TimeCommands() override
    {
        TConfiguration::Instance()->SetRecorderClock(nullptr);
        if (HadZone)
            setenv("TZ", SavedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // The loaded script name would otherwise outlive the test and point to a stub. The
        // fixture's members can still be used here, since a base class is destroyed after this
        // body.
        UseScript("replace_ntp_server.sh");
    }

    // tzset makes the C library take up the new TZ at once; localtime_r is not required to look at
    // it again.
    static void PinZone(const char *zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The time-server script of the registry's values.
    void UseScript(const std::string &script)
    {
        // ASSERT_TRUE below leaves only this method when loading fails; the calling test runs on
        // with the script set before.
        const std::string file = Directory.Path("script.xml");
        WriteFile(file, "<cv2app><clients><time><ntp_script>" + script + "</ntp_script></time></clients></cv2app>");
        ASSERT_TRUE(TConfiguration::Instance()->LoadValues(file.c_str()));
    }

    // A script that writes its argument count and arguments, one a line, to
    // "arguments", then exits with the status.
    std::string StubScript(const std::string &name, int status)
    {
        const std::string path = Directory.Path(name);
        // The count comes first so that a value split into words shows: one argument gives "1" and
        // its line, "a b" taken apart would give "2" and two lines.
        WriteFile(path, "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                            Directory.Path("arguments") + "'\nexit " + std::to_string(status) + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string SetTime(const std::string &elements, bool *result = nullptr)
    {
        return Run(AsAdministrator("<command type='set_time'>" + elements + "</command>"), result);
    }

    TTestClock *Clock; // owned by the registry
    bool HadZone = false;
    std::string SavedZone;
};

// Month and day are strings so that a test can send what is no number, such as "x", or a value far
// out of range.
std::string DateTime(int year, const std::string &month, const std::string &day, int hours, int minutes, int seconds)
{
    return "<date><year>" + std::to_string(year) + "</year><month>" + month + "</month><day>" + day +
           "</day></date><time><hours>" + std::to_string(hours) + "</hours><minutes>" + std::to_string(minutes) +
           "</minutes><seconds>" + std::to_string(seconds) + "</seconds></time>";
}

TEST_F(TimeCommands, DirectTimesAreNormalisedAndConvertedInTheirZone)
{
    // Worked values: 12:00 on 1 July is 10:00 UTC, 1151748000. Local midnight of 1 January 2006 is
    // 1136070000, 3600 less than the same midnight in UTC, which shows that "UTC" in capitals was
    // taken as local. Day "x" counts as 0, so 3/0 becomes 28 February, 1141084800.
    const struct {
        const char *what;
        std::string elements;
        long long seconds;
    } cases[] = {
        {"month 13 of 2006 is January 2007", "<type>utc</type>" + DateTime(2006, "13", "1", 0, 0, 0), 1167609600},
        {"local summer time, daylight saving by the zone's rules", DateTime(2006, "7", "1", 12, 0, 0), 1151748000},
        {"an explicit mode and the word local",
         "<mode>direct</mode><type>local</type>" + DateTime(2006, "7", "1", 12, 0, 0), 1151748000},
        {"a type that is not exactly utc is local", "<type>UTC</type>" + DateTime(2006, "1", "1", 0, 0, 0), 1136070000},
        {"seconds 75 carry into the next minute", "<type>utc</type>" + DateTime(2006, "1", "1", 0, 0, 75), 1136073675},
        {"a day x after no day is day 0, the last of February", "<type>utc</type>" + DateTime(2006, "3", "x", 0, 0, 0),
         1141084800},
        {"the first second the clock holds", "<type>utc</type>" + DateTime(1970, "1", "1", 0, 0, 0), 0},
        {"the last second the daemon holds", "<type>utc</type>" + DateTime(2038, "1", "19", 3, 14, 7), 2147483647},
    };
    for (const auto &c : cases) {
        // One clock serves all cases, so the times of the case before must go.
        Clock->Sets.clear();
        bool result = false;
        const std::string reply = SetTime(c.elements, &result);
        EXPECT_TRUE(result) << c.what;
        EXPECT_EQ(reply, TimeHeader("chief") + TimeCommand("set_time", "      <success/>\n") + "</command_set_result>")
            << c.what;
        // Equality with a vector of one element also proves that the clock was set exactly once.
        EXPECT_EQ(Clock->Sets, std::vector<long long>{c.seconds}) << c.what;
    }
}

TEST_F(TimeCommands, RefusedRequestsSetNothingAndAnswerTheirFailureAtFourSpaces)
{
    // Local midnight of 1970 is 23:00 UTC the day before, second -3600, so it is refused although
    // the same date in UTC is accepted. Month -2147483648 is the lowest int: taking 1 off for
    // tm_mon, which counts from 0, would overflow.
    const struct {
        const char *what;
        std::string elements;
        int refusal;
        std::string failure;
    } cases[] = {
        {"a mode in other letters", "<mode>Direct</mode><type>utc</type>" + DateTime(2006, "1", "1", 0, 0, 0), 0,
         "Invalid mode."},
        {"no date elements: year 0", "<type>utc</type>", 0, "Unable to convert time"},
        {"the second after the last", "<type>utc</type>" + DateTime(2038, "1", "19", 3, 14, 8), 0,
         "Unable to convert time"},
        {"the second before the first", "<type>utc</type>" + DateTime(1969, "12", "31", 23, 59, 59), 0,
         "Unable to convert time"},
        {"local midnight of 1970 in Central Europe", DateTime(1970, "1", "1", 0, 0, 0), 0, "Unable to convert time"},
        {"a year past the broken-down time", "<type>utc</type>" + DateTime(2147483647, "1", "1", 0, 0, 0), 0,
         "Unable to convert time"},
        {"a month below every month", "<type>utc</type>" + DateTime(2006, "-2147483648", "1", 0, 0, 0), 0,
         "Unable to convert time"},
        {"the clock refuses", "<type>utc</type>" + DateTime(2030, "1", "1", 0, 0, 0), EPERM, "Operation not permitted"},
    };
    for (const auto &c : cases) {
        Clock->Sets.clear();
        Clock->Refusal = c.refusal;
        // Starts as the opposite of what is expected, so the check fails if Run leaves it
        // untouched.
        bool result = true;
        const std::string reply = SetTime(c.elements, &result);
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(reply, TimeHeader("chief") + TimeCommand("set_time", "    <failure>" + c.failure + "</failure>\n") +
                             TimeStopLine + "</command_set_result>")
            << c.what;
        EXPECT_TRUE(Clock->Sets.empty()) << c.what;
        EXPECT_EQ(Clock->Now.tv_sec, 1000000000) << c.what;
    }
}

TEST_F(TimeCommands, GetTimeDescribesOneInstantInBothBlocks)
{
    // Numbers have no leading zeros: half past midnight is hours 0, minutes 30, seconds 0.
    const auto block = [](int year, int month, int day, int hours, int minutes, int seconds) {
        return "        <date>\n          <year>" + std::to_string(year) + "</year>\n          <month>" +
               std::to_string(month) + "</month>\n          <day>" + std::to_string(day) +
               "</day>\n        </date>\n        <time>\n          <hours>" + std::to_string(hours) +
               "</hours>\n          <minutes>" + std::to_string(minutes) + "</minutes>\n          <seconds>" +
               std::to_string(seconds) + "</seconds>\n        </time>\n";
    };
    // Only the utc block ends with the seconds since 1970; the local block has none.
    const auto reply = [&](const std::string &local, const std::string &utc, long long seconds) {
        return TimeHeader("anonymous") +
               TimeCommand("get_time", "      <success/>\n      <local>\n" + local + "      </local>\n      <utc>\n" +
                                           utc + "        <seconds>" + std::to_string(seconds) +
                                           "</seconds>\n      </utc>\n") +
               "</command_set_result>";
    };
    const std::string request = "<command_set><command type='get_time'/></command_set>";
    // Winter: one hour ahead of UTC, across the turn of the year.
    Clock->Now = {1167606000 + 1800, 0};
    // 1167607800 is 1800 seconds before 2007 begins in UTC, while local time is already 00:30 on 1
    // January, so year, month and day all differ between the blocks.
    EXPECT_EQ(Run(request), reply(block(2007, 1, 1, 0, 30, 0), block(2006, 12, 31, 23, 30, 0), 1167607800));
    // Summer: two hours ahead.
    Clock->Now = {1151748000, 0};
    EXPECT_EQ(Run(request), reply(block(2006, 7, 1, 12, 0, 0), block(2006, 7, 1, 10, 0, 0), 1151748000));
    PinZone("UTC0");
    Clock->Now = {1893456000 + 3661, 999999999};
    // 3661 seconds are 1:01:01. The 999999999 nanoseconds are cut off, not rounded up to the next
    // second, and in UTC0 both blocks are equal.
    EXPECT_EQ(Run(request), reply(block(2030, 1, 1, 1, 1, 1), block(2030, 1, 1, 1, 1, 1), 1893459661));
    EXPECT_EQ(XmlLint(Run(request)), "");
}

TEST_F(TimeCommands, OnlyALoginMaySetTheTime)
{
    bool result = true;
    std::string reply =
        Run("<command_set><command type='set_time'><type>utc</type>" + DateTime(2030, "1", "1", 0, 0, 0) +
                "</command><command type='get_time'/></command_set>",
            &result);
    EXPECT_FALSE(result);
    // A refusal for lack of rights has its own layout, indented by one, three and five spaces. The
    // get_time behind it gets no answer, as the set stops at the first failure.
    EXPECT_EQ(reply, TimeHeader("anonymous") +
                         " <command type='set_time'>\n   <result>\n     <failure>User anonymous has no right to "
                         "perform requested action, or anonymous&apos;s secret is invalid.</failure>\n   </result>\n"
                         " </command>\n" +
                         TimeStopLine + "</command_set_result>");
    EXPECT_TRUE(Clock->Sets.empty());
}

TEST_F(TimeCommands, ServerModeHandsAHostNameToTheScriptAsOneArgument)
{
    UseScript(StubScript("record.sh", 0));
    // No server and an empty one both give the default. The date of zeros would fail in direct
    // mode but is ignored here. 99 characters is the longest name accepted; the refused names
    // below include one of 100.
    const struct {
        std::string elements;
        std::string argument;
    } accepted[] = {
        {"<mode>server</mode>", TSetTime::DefaultServer},
        {"<mode>server</mode><server></server>", TSetTime::DefaultServer},
        {"<mode>server</mode><server>ntp1.example.org</server>" + DateTime(0, "0", "0", 0, 0, 0), "ntp1.example.org"},
        {"<mode>server</mode><server>192.168.10.1</server>", "192.168.10.1"},
        {"<mode>server</mode><server>" + std::string(99, 'a') + "</server>", std::string(99, 'a')},
    };
    for (const auto &c : accepted) {
        // Without this, a file left by the case before could pass for this one's.
        std::remove(Directory.Path("arguments").c_str());
        bool result = false;
        const std::string reply = SetTime(c.elements, &result);
        EXPECT_TRUE(result) << c.elements;
        EXPECT_EQ(reply, TimeHeader("chief") + TimeCommand("set_time", "      <success/>\n") + "</command_set_result>");
        EXPECT_EQ(ReadFile(Directory.Path("arguments")), "1\n" + c.argument + "\n");
    }
    EXPECT_TRUE(Clock->Sets.empty()) << "server mode leaves the clock alone";

    const std::string refused = TimeHeader("chief") +
                                TimeCommand("set_time", "    <failure>Unable to set ntp server</failure>\n") +
                                TimeStopLine + "</command_set_result>";
    // Each name holds something a host name may not: a shell character, a blank, a port, a leading
    // dash that a script could read as an option, or a line break. One is merely too long.
    for (const std::string &server :
         {std::string("a;b"), std::string("a b"), std::string("host:123"), std::string(100, 'a'), std::string("-x"),
          std::string("$(reboot)"), std::string("a\nb")}) {
        std::remove(Directory.Path("arguments").c_str());
        bool result = true;
        EXPECT_EQ(SetTime("<mode>server</mode><server>" + server + "</server>", &result), refused) << server;
        EXPECT_FALSE(result);
        // A stub that ran would have left at least its argument count, so empty means that it was
        // not started.
        EXPECT_EQ(ReadFile(Directory.Path("arguments")), "") << "the script ran for " << server;
    }

    UseScript(StubScript("failing.sh", 1));
    bool result = true;
    EXPECT_EQ(SetTime("<mode>server</mode><server>ntp1.example.org</server>", &result), refused);
    EXPECT_FALSE(result);
    // Here the script did run with the right argument; its exit status of 1 alone causes the
    // failure, in the same words as a refused name.
    EXPECT_EQ(ReadFile(Directory.Path("arguments")), "1\nntp1.example.org\n");
    UseScript(Directory.Path("missing.sh"));
    EXPECT_EQ(SetTime("<mode>server</mode>"), refused);
}

} // namespace
