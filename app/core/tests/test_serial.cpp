// The serial port on a pseudo-terminal pair; the test writes the peer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "core/TSerial.h"

namespace {

// Each test gets its own pseudo-terminal pair. The fixture holds the master and plays the peer,
// while the port under test opens the other end by its path, so the traffic and the settings go
// through a real terminal line with no hardware.
class SerialLine : public testing::Test {
protected:
    void SetUp() override
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(Master, 0);
        // The other end can be opened only after grantpt and unlockpt. ptsname answers from static
        // storage, so its text is copied into Device.
        ASSERT_EQ(grantpt(Master), 0);
        ASSERT_EQ(unlockpt(Master), 0);
        Device = ptsname(Master);
    }
    void TearDown() override { close(Master); }

    TSerialSettings Raw(int rate) const
    {
        return TSerialSettings(Device, rate, CS8 | CREAD | CLOCAL, 0, 0, 0);
    }

    // What the port sent, as the peer sees it.
    std::string PeerRead(std::size_t wanted)
    {
        std::string text;
        char buffer[256];
        // One read may bring only part of the data, so pieces are gathered until enough came. Two
        // seconds of silence end the loop with what there is, so a lost byte shows as a failed
        // comparison and not as a hang.
        while (text.size() < wanted) {
            pollfd entry{Master, POLLIN, 0};
            if (poll(&entry, 1, 2000) <= 0)
                break;
            ssize_t got = read(Master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        return text;
    }

    int Master = -1;
    std::string Device;
};

TEST_F(SerialLine, DataTravelsBothWays)
{
    TSerial serial(Raw(9600));
    ASSERT_GE(serial.GetDescriptor(), 0);
    termios applied{};
    ASSERT_EQ(tcgetattr(serial.GetDescriptor(), &applied), 0);
    EXPECT_EQ(cfgetispeed(&applied), static_cast<speed_t>(B9600));
    EXPECT_EQ(applied.c_lflag, 0u) << "raw line as configured";

    const std::string telegram = "$GPRMC,123519,A,4807.038,N*6A\r\n";
    ASSERT_EQ(write(Master, telegram.data(), telegram.size()), static_cast<ssize_t>(telegram.size()));
    std::string text = "kept:";
    // The count of 6 takes "$GPRMC" and leaves the rest queued, so the next read must start at the
    // comma, which is position 6 of the telegram.
    ASSERT_TRUE(serial.Read(text, 6));
    EXPECT_EQ(text, "kept:$GPRMC") << "an exact read appends";
    ASSERT_TRUE(serial.Read(text, 0));
    EXPECT_EQ(text, telegram.substr(6)) << "a read of what is there replaces";

    const std::string command(3000, 'w');
    std::string echoed;
    // The peer drains the line while the port writes, so the write does not depend on the terminal
    // buffering all 3000 bytes. The result is looked at only after the join.
    std::thread peer([&] { echoed = PeerRead(command.size()); });
    EXPECT_TRUE(serial.Write(command));
    peer.join();
    EXPECT_EQ(echoed, command);
}

TEST_F(SerialLine, SilenceEndsAReadWithTheTimeoutMessage)
{
    TSerial serial(Raw(4800));
    EXPECT_EQ(serial.GetReadTimeout(), 3000);
    serial.SetReadTimeout(30);
    std::string text = "unchanged";
    testing::internal::CaptureStderr();
    // Both forms are tried, what is there and an exact count. Each prints its own line, and
    // neither touches the caller's text.
    EXPECT_FALSE(serial.Read(text, 0));
    EXPECT_FALSE(serial.Read(text, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SERIAL: Failed to read data within timeout: 30\n"
              "SERIAL: Failed to read data within timeout: 30\n");
    EXPECT_EQ(text, "unchanged");
}

TEST_F(SerialLine, RatesOutsideTheTableAreRefusedAndThePortClosed)
{
    // 1800 has a termios constant and is refused all the same, just like 123: what counts is the
    // port's own table.
    for (int rate : {1800, 14400, 123}) {
        testing::internal::CaptureStderr();
        TSerial serial(Raw(rate));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "SERIAL: Failed to set baud rate: " + std::to_string(rate) + "\n");
        EXPECT_EQ(serial.GetDescriptor(), -1) << rate;
        std::string text;
        EXPECT_FALSE(serial.Write("x"));
        EXPECT_FALSE(serial.Read(text, 0));
    }
    const struct {
        int rate;
        speed_t code;
    } table[] = {{0, B0}, {134, B134}, {19200, B19200}, {115200, B115200}, {500000, B500000}};
    for (const auto &row : table) {
        speed_t code = 0;
        EXPECT_TRUE(TSerial::SpeedCode(row.rate, &code)) << row.rate;
        EXPECT_EQ(code, row.code) << row.rate;
    }
}

TEST_F(SerialLine, ClosingRestoresTheLineAsItWas)
{
    termios before{};
    ASSERT_EQ(tcgetattr(Master, &before), 0);
    // Line settings belong to the terminal and not to a descriptor, so this second opening sees
    // what the port changes and what it puts back.
    int probe = open(Device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios original{};
    ASSERT_EQ(tcgetattr(probe, &original), 0);
    {
        // The inner scope ends the port's life before the settings are read again.
        TSerial serial(Raw(38400));
        ASSERT_GE(serial.GetDescriptor(), 0);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    close(probe);
    EXPECT_EQ(after.c_lflag, original.c_lflag);
    EXPECT_EQ(after.c_cflag, original.c_cflag);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&original));
}

TEST(Serial, ADeviceThatCannotBeOpenedStaysClosedSilently)
{
    testing::internal::CaptureStderr();
    {
        // The open itself fails here, and unlike a refused rate it prints nothing. Later reads and
        // writes just return false.
        TSerial serial(TSerialSettings("/nonexistent/ttyS9", 9600, CS8, 0, 0, 0));
        EXPECT_EQ(serial.GetDescriptor(), -1);
        std::string text;
        EXPECT_FALSE(serial.Read(text, 1));
        EXPECT_FALSE(serial.Write("x"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
