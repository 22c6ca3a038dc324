// Fixture shared by the receiver tests: a receiver of the given class on
// the near side of a peer's pseudo-terminal, one reading at a time with the
// recorder's time before and after it, and the log captured. The recorder's
// clock is played by the host's monotonic clock, which runs decades apart
// from its wall clock: a receipt time taken from the host shows at once.
#ifndef CV2APP_GPS_TESTS_ARECEIVERTEST_H
#define CV2APP_GPS_TESTS_ARECEIVERTEST_H

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include <sys/time.h>

#include "TGpsPeer.h"
#include "core/IRecorderClock.h"
#include "TLogCapture.h"

inline long Microseconds(const timeval &later, const timeval &earlier)
{
    return (later.tv_sec - earlier.tv_sec) * 1000000L + (later.tv_usec - earlier.tv_usec);
}

class TMonotonicClock : public IRecorderClock {
public:
    bool GetTime(timespec &time) override { return !Fails && clock_gettime(CLOCK_MONOTONIC, &time) == 0; }
    int SetTime(const timespec &) override { return EPERM; }

    bool Fails = false;
};

template <class Receiver>
class AReceiverTest : public testing::Test {
protected:
    void SetUp() override { Renew(); }

    // A captured log line of the receiver's logger.
    static std::string Log(const char *level, const std::string &text)
    {
        return std::string(Receiver::LoggerName) + "|" + level + "|" + text;
    }

    // A new receiver on a new port: a fresh state.
    void Renew(int readTimeoutMs = 200, int baudRate = 9600)
    {
        Gps.reset();
        Gps = std::make_unique<Receiver>(Peer.OpenPort(Receiver::LineSettings(Peer.Device(), baudRate), readTimeoutMs),
                                         &Clock);
    }

    bool Read(const std::string &stream)
    {
        Peer.Queue(stream);
        return Read();
    }

    // One ReadTime on what the peer has queued; both times zeroed first.
    bool Read()
    {
        GpsTime = {0, 0};
        ReceiptTime = {0, 0};
        Before = Now();
        const bool result = Gps->ReadTime(&GpsTime, &ReceiptTime, &Warning);
        After = Now();
        Peer.Stop();
        return result;
    }

    // A silent port: false, and neither the warning nor the times written.
    void ExpectSilentPortGivesFalse()
    {
        Warning = true;
        EXPECT_FALSE(Read());
        EXPECT_TRUE(Warning) << "not written";
        EXPECT_EQ(GpsTime.tv_sec, 0);
        EXPECT_EQ(ReceiptTime.tv_sec, 0);
        EXPECT_EQ(ReceiptTime.tv_usec, 0);
        EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39mRead from serial port failed...\033[0;39m")),
                  1);
    }

    // A peer that sends one byte every 20 ms is cut off at the call's
    // deadline, long before the character budget would end the reading. A
    // loaded machine may pause the peer longer than the usual wait for a
    // byte, so the port waits longer than the deadline: only the deadline
    // ends the reading.
    void ExpectTrickleStoppedByTheDeadline(char byte, const std::string &protocolName)
    {
        Renew(2000);
        Gps->SetReadDeadline(300);
        Peer.QueueTrickle(byte, 20);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Read());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(Capture.Count(protocolName + " reading gave up after the deadline of 300 ms"), 1);
    }

    // The telegram with the eighth bit set on every byte reads as without
    // it: the line settings strip it.
    void ExpectEighthBitStripped(std::string telegram, long seconds)
    {
        for (char &byte : telegram)
            byte = static_cast<char>(byte | 0x80);
        ASSERT_TRUE(Read(telegram));
        EXPECT_FALSE(Warning);
        EXPECT_EQ(GpsTime.tv_sec, seconds);
    }

    // Creation and destruction are logged under the receiver's name.
    void ExpectLifeLogged(const std::string &receiverName)
    {
        Gps.reset();
        for (const char *stage : {" protocol created", " protocol destroyed"})
            EXPECT_EQ(Capture.Count(Log("DEBUG", "\033[0;39m" + receiverName + stage + "\033[0;39m")),
                      1)
                << stage;
    }

    timeval Now()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return timeval{now.tv_sec, now.tv_nsec / 1000};
    }

    TLogCapture Capture;
    TMonotonicClock Clock;
    TGpsPeer Peer;
    std::unique_ptr<Receiver> Gps;
    timeval GpsTime{}, ReceiptTime{}, Before{}, After{};
    bool Warning = false;
};

#endif
