// The NMEA 0183 receiver against a peer that sends RMC sentences.
#include <gtest/gtest.h>

#include <string>

#include "AReceiverTest.h"
#include "protocol/client/gps/TGpsNMEA0183.h"

namespace {

// The two digits after the star are the XOR of the characters between "$" and "*", so changing one
// character calls for a new checksum: "V" instead of "A" turns 6A into 7D.
const std::string Reference = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
// The two-digit year counts from 2000, so 230394 is a day in 2094.
const long ReferenceSeconds = 3920186119;  // 2094-03-23 12:35:19 UTC
// Carries the same time of day but no RMC, so it must be passed over.
const std::string Gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

class Nmea0183 : public AReceiverTest<TGpsNMEA0183> {
protected:
    void SetUp() override
    {
        Renew(150, 4800);
        // Starts as true, so a test that expects false proves that the read cleared it.
        Warning = true;
    }
};

TEST_F(Nmea0183, TheReferenceSentenceGivesItsUtcTime)
{
    // A cut sentence and another sentence type come first, as after a flush.
    Peer.Queue("4.4,230394,003.1,W*6A\r\n" + Gga + "\r\n" + Reference + "\r\n");
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Warning);
    // The cut sentence in front holds the same date but no time, so this value can only come from
    // the whole sentence.
    EXPECT_EQ(GpsTime.tv_sec, ReferenceSeconds);
    EXPECT_EQ(GpsTime.tv_usec, 0);
    // From the recorder's clock, not the host's wall clock.
    EXPECT_GE(Microseconds(ReceiptTime, Before), 0);
    // Together with the line above this places the receipt time between the two clock readings
    // taken around the read.
    EXPECT_LE(Microseconds(ReceiptTime, After), 0);
    timeval host{};
    gettimeofday(&host, nullptr);
    // The test clock lies more than 100000 s, over a day, behind the host, so a receipt time taken
    // from the host's clock would give a difference near 0 and fail.
    EXPECT_GT(host.tv_sec - ReceiptTime.tv_sec, 100000);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39msentenceChecksum = 6A\033[0;39m")), 1);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39mcomputedChecksum = 6A\033[0;39m")), 1);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[34mSentence read: " + Reference + "\033[0;39m")), 1)
        << "the carriage return never reaches the receiver";
}

TEST_F(Nmea0183, SentencesGiveTimeAndWarningByStatusChecksumAndLayout)
{
    // The seconds also select the check: -1 means the line is taken but gives no time, -2 means it
    // is skipped and the reference sentence behind it supplies the result.
    struct Case {
        const char *line;
        bool warning;
        long seconds;  // -1: not written
        long microseconds;
    };
    // Status V raises the warning but still gives the time. Fractions count to two digits, so .25
    // and .256 both give 250000 microseconds. In the row with 010100 and 170505 the later field
    // wins, which gives 17 May 2005, 23:59:59.
    static const Case cases[] = {
        {"$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D", true, ReferenceSeconds, 0},
        {"$GPRMC,123519.25,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*43", false, ReferenceSeconds,
         250000},
        {"$GPRMC,123519.256,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*75", false, ReferenceSeconds,
         250000},
        {"$GPRMC,123519.5,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*71", false, ReferenceSeconds,
         500000},
        // The date is the last six-digit field between commas.
        {"$GPRMC,235959,A,4807.038,N,01131.000,E,022.4,084.4,010100,170505,W*43", false, 1116374399, 0},
        {"$GPRMC,000000,A,,,,,,,311299,,*27", false, 4102358400, 0},
        {"$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*74", true, -1, 0},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a", true, -1, 0},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", true, -1, 0},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*", true, -1, 0},
        {"RMC", true, -1, 0},
        {"RM", false, -2, 0},  // no RMC: skipped, the next line counts
        {"R", false, -2, 0},
    };
    for (const auto &c : cases) {
        // A line that is taken leaves the reference sentence unread. The next round expects its
        // own line first, so such a leftover must be gone by then.
        Peer.Queue(std::string(c.line) + "\r\n" + Reference + "\r\n");
        ASSERT_TRUE(Read()) << c.line;
        EXPECT_EQ(Warning, c.warning) << c.line;
        if (c.seconds == -2) {
            EXPECT_EQ(GpsTime.tv_sec, ReferenceSeconds) << c.line;
        } else if (c.seconds == -1) {
            // Earlier rows wrote a time, so 0 also shows that no old value is carried into this
            // read.
            EXPECT_EQ(GpsTime.tv_sec, 0) << c.line;
        } else {
            EXPECT_EQ(GpsTime.tv_sec, c.seconds) << c.line;
            EXPECT_EQ(GpsTime.tv_usec, c.microseconds) << c.line;
        }
    }
    // The rows with 6a, 6B, nothing after the star and the bare "RMC" account for the four: the
    // hex digits must be upper case and both present.
    EXPECT_GE(Capture.Count(Log("DEBUG", "\033[0;39m\033[35mChecksum of RMC sentence is invalid\033[0;39m")), 4);
    // This is the $GNRMC row. Its checksum 74 is correct, so it gets past that check and fails on
    // the layout.
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[36mUnable to parse RMC sentence\033[0;39m")), 1);
}

TEST_F(Nmea0183, RmcCountsOnlyNearTheStartOfALine)
{
    // In the first line RMC starts at index 7, counting "$" as 0; in the second it starts at 8. If
    // the first were skipped, the reference sentence would be read and the warning would stay
    // false.
    Peer.Queue("$GPXXXXRMC,1*00\r\n$GPXXXXXRMC,123519,A,,,,,,,230394,,*00\r\n" + Reference + "\r\n");
    ASSERT_TRUE(Read());
    EXPECT_TRUE(Warning) << "RMC at position 7 is taken, with its wrong checksum";

    Peer.Queue("$GPXXXXXRMC,123519,A,,,,,,,230394,,*00\r\n" + Reference + "\r\n");
    ASSERT_TRUE(Read());
    EXPECT_FALSE(Warning) << "RMC at position 8 is skipped";
    EXPECT_EQ(GpsTime.tv_sec, ReferenceSeconds);
}

// The limit counts the sentence that is read as well: 49 skipped lines leave the fiftieth for the
// reference, while 50 skipped lines use up the limit before it.
TEST_F(Nmea0183, FiftyOtherSentencesEndTheRead)
{
    // Short lines, so that the byte budget stays far away.
    const std::string other = "$GPGSV,1,1\r\n";
    // 49 lines of 12 bytes make 588 bytes, well below the 2400 that would end the read for another
    // reason.
    std::string fortyNine;
    for (int line = 0; line < 49; ++line)
        fortyNine += other;
    Peer.Queue(fortyNine + Reference + "\r\n");
    ASSERT_TRUE(Read()) << "49 skipped lines are within the limit";
    EXPECT_FALSE(Warning);

    Peer.Queue(fortyNine + other + Reference + "\r\n");
    // Set to false so that the check below would show a failed read raising the warning.
    Warning = false;
    EXPECT_FALSE(Read());
    EXPECT_FALSE(Warning);
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mCouldn't find RMC within 50 sentences read from GPS\033[0;39m")), 1);
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[31mUnable to read RMC sentence\033[0;39m")), 1);
}

TEST_F(Nmea0183, TwentyFourHundredBytesWithoutALineEndTheRead)
{
    // The reference follows directly, without a line end in between, so the budget is used up
    // before its first character.
    Peer.Queue(std::string(2400, 'x') + Reference + "\r\n");
    EXPECT_FALSE(Read());
    EXPECT_EQ(Capture.Count(Log("ERROR", "\033[35mNMEA0183 Protocol not recognized, garbage read from serial port"
                                         "\033[0;39m")),
              1);
    // The byte budget and the sentence limit are separate ends of a read, and only the one that
    // was reached may be logged.
    EXPECT_EQ(Capture.Count("Couldn't find RMC"), 0);
}

TEST_F(Nmea0183, ASilentPortGivesFalseAndTouchesNothing)
{
    ExpectSilentPortGivesFalse();
    // Exactly one message, since a single failed read must not be reported twice.
    EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m\033[31mUnable to read RMC sentence\033[0;39m")), 1);
}

// 48 s for 2400 bytes means one byte every 20 ms. Bytes keep arriving, so a time-out on silence
// alone would not stop the read.
TEST_F(Nmea0183, APeerThatTricklesBytesIsStoppedByTheDeadline)
{
    // Without the deadline the 2400-byte budget would take 48 s here.
    ExpectTrickleStoppedByTheDeadline('x', "NMEA0183");
}

TEST_F(Nmea0183, LifeOfTheReceiverIsLogged)
{
    ExpectLifeLogged("NMEA0183");
}

// The sentence itself is valid, so the read fails only because no receipt time can be had; a GPS
// time without one is not reported.
TEST_F(Nmea0183, AFailingRecorderClockGivesNoTime)
{
    Clock.Fails = true;
    Warning = true;
    EXPECT_FALSE(Read(Reference + "\r\n"));
    // Both parts stay 0, so a failed clock leaves no half-filled time behind.
    EXPECT_EQ(ReceiptTime.tv_sec, 0);
    EXPECT_EQ(ReceiptTime.tv_usec, 0);
    EXPECT_EQ(Capture.Count("Unable to fill system time since gettimeofday() failed"), 1);
}

}  // namespace
