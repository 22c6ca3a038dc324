// The Meinberg receiver against a peer that sends standard time strings in
// both layouts.
#include <gtest/gtest.h>

#include <string>

#include "AReceiverTest.h"
#include "protocol/client/gps/TGpsMeinbergStandard.h"

namespace {

const long MeinbergT0 = 3920186119;  // 23.03.2094 12:35:19 UTC

// status: positions 27 ("#"), 28 ("*"), 29 (zone) and 30.
std::string Labelled(const std::string &status, const std::string &time = "12.35.19")
{
    return "\002D:23.03.94;T:3;U:" + time + ";" + status + "\003";
}

// tail: positions 23 to 30; 24 may be "U", 25 "#", 26 "*", 27 the zone.
std::string Unlabelled(const std::string &tail, const std::string &time = "12:35:19")
{
    return "\00223.03.94;03;3" + time + ";" + tail + "\003";
}

using MeinbergStandard = AReceiverTest<TGpsMeinbergStandard>;

TEST_F(MeinbergStandard, TheZoneCharacterGivesUtc)
{
    struct Case {
        std::string telegram;
        bool warning;
        long seconds;
    };
    const Case cases[] = {
        {Labelled("  U "), false, MeinbergT0},
        {Labelled("  S "), false, MeinbergT0 - 7200},
        {Labelled("    "), false, MeinbergT0 - 3600},
        {Labelled("  X "), true, -1},
        {Unlabelled("    U   "), false, MeinbergT0},
        {Unlabelled("    S   "), false, MeinbergT0 - 7200},
        {Unlabelled("        "), false, MeinbergT0 - 3600},
        {Unlabelled("    X   "), true, -1},
        // "U" before the status group marks the time as UTC, whatever the zone says.
        {Unlabelled(" U  X   "), false, MeinbergT0},
        {Unlabelled(" U  S   "), false, MeinbergT0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(Read(c.telegram)) << c.telegram;
        EXPECT_EQ(Warning, c.warning) << c.telegram;
        if (c.seconds >= 0) {
            EXPECT_EQ(GpsTime.tv_sec, c.seconds) << c.telegram;
        }
        EXPECT_EQ(GpsTime.tv_usec, 0) << c.telegram;
    }
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[36mUnable to parse MeinbergStandard sentence\033[0;39m")), 2);
}

TEST_F(MeinbergStandard, HashWarnsAndStarIsAllowedForHalfAnHour)
{
    struct Step {
        std::string telegram;
        bool warning;
    };
    const Step steps[] = {
        {Labelled(" *U "), true},                // nothing synchronised yet
        {Labelled("# U "), true},                // "#" without "*"
        {Labelled("  U "), false},               // synchronised at MeinbergT0
        {Labelled("#*U ", "12.35.20"), true},    // "#" wins over "*"
        {Labelled(" *U ", "13.05.18"), false},   // MeinbergT0 + 1799
        {Unlabelled("   *U   ", "13:05:19"), true},  // MeinbergT0 + 1800, the other layout
        {Unlabelled("        ", "14:05:19"), false},  // synchronised again, CET: MeinbergT0 + 1800
        {Labelled(" *U ", "12.35.20"), false},
    };
    for (const auto &s : steps) {
        ASSERT_TRUE(Read(s.telegram)) << s.telegram;
        EXPECT_EQ(Warning, s.warning) << s.telegram;
    }
}

TEST_F(MeinbergStandard, TheReceiptTimeIsTakenAtTheStx)
{
    // The peer pauses longer than the usual time-out; the port waits far
    // longer, a guard only, since a loaded machine may hold the pause well
    // past its 300 ms.
    Renew(10000);
    const std::string telegram = Labelled("  U ");
    Peer.Queue(TPeerScript{{"xx\002", 0}, {telegram.substr(1), 300}});
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Warning);
    EXPECT_GE(Microseconds(After, ReceiptTime), 250000);
    EXPECT_GE(Microseconds(ReceiptTime, Before), 0);
}

TEST_F(MeinbergStandard, ATelegramOfTheRightLengthWithoutItsStxIsSkipped)
{
    // Cut after the flush and filled up to the length: it has no receipt
    // time, so the next whole telegram is the one read.
    std::string cut = Labelled("  U ");
    cut[0] = 'x';
    ASSERT_TRUE(Read(cut + Labelled("  S ")));
    EXPECT_EQ(GpsTime.tv_sec, MeinbergT0 - 7200);
    EXPECT_GE(Microseconds(ReceiptTime, Before), 0);
    EXPECT_FALSE(Read(cut)) << "nothing else came";
}

TEST_F(MeinbergStandard, TheParityBitIsStripped)
{
    ExpectEighthBitStripped(Unlabelled("    U   "), MeinbergT0);
}

TEST_F(MeinbergStandard, ReadingLimits)
{
    EXPECT_TRUE(Read(std::string(900, 'x') + Labelled("  U ")));
    EXPECT_FALSE(Read(std::string(960, 'x') + Labelled("  U ")));
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mMeinbergStandard Protocol not recognized, garbage read from "
                                         "serial port\033[0;39m")),
              1);
    std::string runs;
    for (int run = 0; run < 50; ++run)
        runs += "\002short\003";
    EXPECT_FALSE(Read(runs + Labelled("  U ")));
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mCouldn't find MeinbergStandard within 50 sentences read from "
                                         "GPS\033[0;39m")),
              1);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[31mUnable to read MeinbergStandard sentence\033[0;39m")), 2);
}

TEST_F(MeinbergStandard, ASilentPortOrATricklingPeerGivesFalse)
{
    ExpectSilentPortGivesFalse();
    ExpectTrickleStoppedByTheDeadline('x', "MeinbergStandard");
}

TEST_F(MeinbergStandard, LifeOfTheReceiverIsLogged)
{
    ExpectLifeLogged("MEINBERG");
}

}  // namespace
