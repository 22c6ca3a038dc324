// The hopf 6021 receiver against a peer that sends its 18-character telegrams.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "TGpsPeer.h"
#include "TLogCapture.h"
#include "protocol/client/gps/TGpsHopf6021.h"

namespace {

const long T0 = 3920186119;  // 23.03.2094 12:35:19 UTC

// STX, status, check character, hhmmss, ddmmyy, LF, CR, ETX.
std::string Telegram(char status, const std::string &time = "123519", const std::string &date = "230394",
                     char check = '5')
{
    return std::string("\002") + status + check + time + date + "\n\r\003";
}

std::string Log(const char *level, const std::string &text)
{
    return std::string(TGpsHopf6021::LoggerName) + "|" + level + "|" + text;
}

long Microseconds(const timeval &later, const timeval &earlier)
{
    return (later.tv_sec - earlier.tv_sec) * 1000000L + (later.tv_usec - earlier.tv_usec);
}

class Hopf6021 : public testing::Test {
protected:
    void SetUp() override { Renew(); }

    void Renew(int readTimeoutMs = 200)
    {
        Receiver.reset();
        Receiver = std::make_unique<TGpsHopf6021>(
            Peer.OpenPort(TGpsHopf6021::LineSettings(Peer.Device(), 9600), readTimeoutMs));
    }

    bool Read(const std::string &stream)
    {
        Peer.Queue(stream);
        return Read();
    }

    bool Read()
    {
        GpsTime = {0, 0};
        ReceiptTime = {0, 0};
        gettimeofday(&Before, nullptr);
        const bool result = Receiver->ReadTime(&GpsTime, &ReceiptTime, &Warning);
        gettimeofday(&After, nullptr);
        Peer.Stop();
        return result;
    }

    TLogCapture Capture;
    TGpsPeer Peer;
    std::unique_ptr<TGpsHopf6021> Receiver;
    timeval GpsTime{}, ReceiptTime{}, Before{}, After{};
    bool Warning = false;
};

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
    Renew(1000);  // the peer pauses longer than the usual time-out
    Peer.Queue(TPeerScript{{"\002" "85123519230394\n\r", 0}, {"\003", 300}});
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Warning);
    EXPECT_GE(Microseconds(ReceiptTime, Before), 250000);
    EXPECT_LE(Microseconds(ReceiptTime, After), 0);
}

TEST_F(Hopf6021, TheCarriageReturnReachesTheReceiverAndTheEighthBitIsStripped)
{
    std::string high = Telegram('8');
    for (char &byte : high)
        byte = static_cast<char>(byte | 0x80);
    ASSERT_TRUE(Read(high));
    EXPECT_FALSE(Warning);
    EXPECT_EQ(GpsTime.tv_sec, T0);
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
    Warning = true;
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Warning);
    EXPECT_EQ(ReceiptTime.tv_sec, 0);
    EXPECT_EQ(Capture.Count("Read from serial port failed..."), 1);

    Receiver->SetReadDeadline(300);
    Peer.QueueTrickle('\002', 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Read());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Capture.Count("HOPF6021 reading gave up after the deadline of 300 ms"), 1);
}

TEST_F(Hopf6021, LifeOfTheReceiverIsLogged)
{
    Receiver.reset();
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39mHOPF6021 protocol created\033[0;39m")), 1);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39mHOPF6021 protocol destroyed\033[0;39m")), 1);
}

}  // namespace
