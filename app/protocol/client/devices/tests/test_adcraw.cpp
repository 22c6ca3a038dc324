// The raw ADC device's two settings against the simulated driver.
#include <gtest/gtest.h>

#include "TDeviceTest.h"
#include "protocol/client/devices/TADCRaw.h"

namespace {

class ADCRaw : public TDeviceTest {};

TEST_F(ADCRaw, SettingsReachTheDriverAndReadBack)
{
    Load("[recorder]\nspeed = max\n");
    TADCRaw device;
    ASSERT_TRUE(device.SetGpsTimeout(0));
    EXPECT_EQ(State("gps_timeout"), "0");
    ASSERT_TRUE(device.SetGpsTimeout(1500));
    EXPECT_EQ(State("gps_timeout"), "1500");
    // Starts at a value the driver was not given, so a getter that writes nothing is noticed.
    int value = -1;
    ASSERT_TRUE(device.GetGpsTimeout(value));
    EXPECT_EQ(value, 1500);

    // 24 << 24 is 402653184, which makes ticks 402665529. Bits are set in both the high and the
    // low part, so a value cut to 16 bits on the way would show.
    const int ticks = (24 << 24) + 12345;
    ASSERT_TRUE(device.SetNsPerTick(ticks));
    EXPECT_EQ(State("ns24_per_tick"), std::to_string(ticks));
    value = 0;
    ASSERT_TRUE(device.GetNsPerTick(value));
    EXPECT_EQ(value, ticks);
    EXPECT_EQ(Capture->Count("ERROR"), 0);
}

TEST_F(ADCRaw, AnotherObjectSeesTheSameDriver)
{
    Load("[recorder]\nspeed = max\n");
    {
        // The block destroys the writer before the reader exists, so the value can only come from
        // the driver's side.
        TADCRaw writer;
        ASSERT_TRUE(writer.SetNsPerTick(26 << 24));
    }
    TADCRaw reader;
    int value = 0;
    ASSERT_TRUE(reader.GetNsPerTick(value));
    EXPECT_EQ(value, 26 << 24);
}

TEST_F(ADCRaw, WithoutTheDeviceEveryRequestFailsAndIsLogged)
{
    WithoutDevices();
    {
        // The block ends the device's life before the last check, because the close message is
        // logged by its destructor. The open message is there right after construction.
        TADCRaw device;
        EXPECT_EQ(Logged("ERROR", "Unable to open device: /dev/pq_adcraw"), 1);
        // Neither failing getter may overwrite this value.
        int value = 77;
        EXPECT_FALSE(device.SetGpsTimeout(0));
        EXPECT_FALSE(device.GetGpsTimeout(value));
        EXPECT_FALSE(device.SetNsPerTick(1));
        EXPECT_FALSE(device.GetNsPerTick(value));
        EXPECT_EQ(value, 77);
        // 0x40049A04, 0x80049A05, 0x40049A07, 0x80049A03 in unsigned decimal.
        for (const char *request : {"1074043396", "2147785221", "1074043399", "2147785219"})
            EXPECT_EQ(Logged("ERROR", std::string("IOCTL call failed for command:") + request + ", data: 0x"), 1)
                << request;
    }
    EXPECT_EQ(Logged("ERROR", "Unable to close file descriptor: -1"), 1);
}

}  // namespace
