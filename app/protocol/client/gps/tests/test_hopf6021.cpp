// The hopf 6021 receiver against a peer that sends its 18-character telegrams.
#include <gtest/gtest.h>

#include <string>

#include "AReceiverTest.h"
#include "protocol/client/gps/TGpsHopf6021.h"

namespace {

const long T0 = 3920186119;  // 23.03.2094 12:35:19 UTC

// STX, status, check character, hhmmss, ddmmyy, LF, CR, ETX.
std::string Telegram(char status, const std::string &time = "123519", const std::string &date = "230394",
                     char check = '5')
{
    return std::string("\002") + status + check + time + date + "\n\r\003";
}

using Hopf6021 = AReceiverTest<TGpsHopf6021>;

TEST_F(Hopf6021, StatusDigitsDecideTheWarning)
{
    struct Case {
        char status;
        bool warning;
    };
    // Bit 3 synchronised; bits 0 and 1 mean nothing; bit 2 alone right after
    // construction has no synchronised telegram to run on from.
    static const Case cases[] = {{'0', true}, {'4', true}, {'8', false}, {'C', false},
                                 {'c', false}, {'B', false}, {'3', true}, {'7', true}};
    for (const auto &c : cases) {
        Renew();
        ASSERT_TRUE(Read("\r\n" + Telegram(c.status))) << c.status;
        EXPECT_EQ(Warning, c.warning) << c.status;
        EXPECT_EQ(GpsTime.tv_sec, T0) << c.status << ": time filled in either case";
        EXPECT_EQ(GpsTime.tv_usec, 0) << c.status;
    }
}

TEST_F(Hopf6021, HoldOverRunsFromTheLastSynchronisedTelegram)
{
    struct Step {
        char status;
        const char *time;
        bool warning;
    };
    static const Step steps[] = {
        {'8', "123519", false},  // synchronised at T0
        {'4', "133518", false},  // T0 + 3599
        {'4', "133519", true},   // T0 + 3600: the hold-over telegram above did not renew it
        {'C', "135839", false},  // synchronised again at T0 + 5000
        {'4', "145838", false},  // 3599 s later
        {'0', "145838", true},
    };
    for (const auto &s : steps) {
        ASSERT_TRUE(Read(Telegram(s.status, s.time))) << s.status << " " << s.time;
        EXPECT_EQ(Warning, s.warning) << s.status << " " << s.time;
    }
}

TEST_F(Hopf6021, FieldsOutOfRangeOrNotHexadecimalFailTheParse)
{
    struct Case {
        std::string telegram;
        bool warning;
        long seconds;  // 0: gps_time untouched
    };
    const Case cases[] = {
        {Telegram('G'), true, 0},
        {Telegram('8', "123519", "230394", 'x'), true, 0},
        {Telegram('8', "123519", "231394"), true, 0},
        {Telegram('8', "243519", "230394"), true, 0},
        {Telegram('8', "126019", "230394"), true, 0},
        {Telegram('8', "123561", "230394"), true, 0},
        {Telegram('8', "12-119", "230394"), true, 0},
        {Telegram('8', "123560", "230394"), false, 3920186160},
        {Telegram('8', "123519", "000394"), false, 3918198919},  // day 0: 28 February
    };
    for (const auto &c : cases) {
        Renew();
        ASSERT_TRUE(Read(c.telegram));
        EXPECT_EQ(Warning, c.warning) << c.telegram;
        EXPECT_EQ(GpsTime.tv_sec, c.seconds) << c.telegram;
    }
    EXPECT_GE(Capture.Count(Log("DEBUG", "\033[0;39m\033[36mUnable to parse Hopf6021 sentence\033[0;39m")), 7);
}

TEST_F(Hopf6021, TheReceiptTimeIsTakenAtTheEtx)
{
    // The peer pauses longer than the usual time-out; the port waits far
    // longer, a guard only, since a loaded machine may hold the pause well
    // past its 300 ms.
    Renew(10000);
    Peer.Queue(TPeerScript{{"\002" "85123519230394\n\r", 0}, {"\003", 300}});
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Warning);
    EXPECT_GE(Microseconds(ReceiptTime, Before), 250000);
    EXPECT_LE(Microseconds(ReceiptTime, After), 0);
}

TEST_F(Hopf6021, TheCarriageReturnReachesTheReceiverAndTheEighthBitIsStripped)
{
    ExpectEighthBitStripped(Telegram('8'), T0);
}

TEST_F(Hopf6021, ReadingLimits)
{
    std::string shortRuns;
    for (int run = 0; run < 49; ++run)
        shortRuns += "\002\003";
    EXPECT_TRUE(Read(shortRuns + Telegram('8'))) << "49 skipped telegrams are within the limit";

    EXPECT_FALSE(Read(shortRuns + "\002\003" + Telegram('8')));
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mCouldn't find HOPF6021 within 50 sentences read from GPS\033[0;39m")),
              1);

    // Runs of 17 characters are skipped too; 540 characters come before 50 of them.
    std::string seventeen;
    for (int run = 0; run < 50; ++run)
        seventeen += "\002" "85123519230394\n\003";
    EXPECT_FALSE(Read(seventeen + Telegram('8')));
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mHOPF6021 Protocol not recognized, garbage read from serial port"
                                         "\033[0;39m")),
              1);

    EXPECT_TRUE(Read(std::string(522, 'x') + Telegram('8'))) << "the ETX is the 540th character";
    EXPECT_FALSE(Read(std::string(523, 'x') + Telegram('8'))) << "the ETX would be the 541st";
    EXPECT_EQ(Capture.Count("HOPF6021 Protocol not recognized"), 2);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[31mUnable to read Hopf6021 sentence\033[0;39m")), 3);
}

TEST_F(Hopf6021, ASilentPortOrATricklingPeerGivesFalse)
{
    ExpectSilentPortGivesFalse();
    ExpectTrickleStoppedByTheDeadline('\002', "HOPF6021");
}

TEST_F(Hopf6021, LifeOfTheReceiverIsLogged)
{
    ExpectLifeLogged("HOPF6021");
}

}  // namespace
