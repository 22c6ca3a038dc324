// The probe EEPROM client against the simulated driver: texts written and
// read back, blank and short areas, failures, and the channel count.
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "TDeviceTest.h"
#include "protocol/client/devices/TEEPROM.h"

namespace {

class EEPROM : public TDeviceTest {
protected:
    // Puts bytes straight into a simulator file, past the driver. Binary mode keeps them
    // unchanged, and missing directories are created first.
    void WriteFile(const std::string &path, const std::string &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// Answers the size request with a chosen value and records every request.
class TSizeFaultEEPROM : public TEEPROM {
public:
    explicit TSizeFaultEEPROM(int32_t size) : Size(size) {}
    std::vector<unsigned long> Requests;

protected:
    int Ioctl(int descriptor, unsigned long request, void *argument) override
    {
        // Recorded before it is answered, so the size request shows up in the list too.
        Requests.push_back(request);
        if (request == GetSizeRequest) {
            *static_cast<int32_t *>(argument) = Size;
            return 0;
        }
        // Other requests go on to the simulated driver, so selecting an EEPROM works as usual and
        // only the size is false.
        return TEEPROM::Ioctl(descriptor, request, argument);
    }

private:
    int32_t Size;
};

// The selector is plain arithmetic and needs no simulated recorder: module 1, channel 2 is 1 *
// 65536 + 2 = 65538.
TEST(EEPROMSelector, ModuleTimes65536PlusChannel)
{
    EXPECT_EQ(TEEPROM::Selector(1, 2), 65538);
    EXPECT_EQ(TEEPROM::Selector(0, 7), 7);
    EXPECT_EQ(TEEPROM::Selector(3, 0), 196608);
}

TEST_F(EEPROM, TextWrittenIsReadBackAndStoredWithZeroFill)
{
    Load("[recorder]\ninputs = 4\n[eeprom]\nsize = 16\n");
    TEEPROM eeprom;
    ASSERT_TRUE(eeprom.WriteSensorString(0, 2, "P1 X AB 1A/V"));
    // The text has 12 characters and the area 16 bytes, so four zero bytes follow it.
    EXPECT_EQ(FileText("eeprom.0.2"), std::string("P1 X AB 1A/V") + std::string(4, '\0'));
    // Not empty, to show that reading replaces the text instead of appending to it.
    std::string text = "old";
    ASSERT_TRUE(eeprom.ReadSensorString(0, 2, text));
    EXPECT_EQ(text, "P1 X AB 1A/V");
    // Another client (another user of the recorder) reads the same text.
    TEEPROM other;
    text.clear();
    ASSERT_TRUE(other.ReadSensorString(0, 2, text));
    EXPECT_EQ(text, "P1 X AB 1A/V");
    EXPECT_EQ(Capture->Count("ERROR"), 0);
}

// The 13 characters fill the 8-byte area completely and leave no room for a closing zero, so the
// read has to stop at the end of the area.
TEST_F(EEPROM, LongerTextIsCutToTheArea)
{
    Load("[recorder]\ninputs = 4\n[eeprom]\nsize = 8\n");
    TEEPROM eeprom;
    ASSERT_TRUE(eeprom.WriteSensorString(0, 0, "0123456789ABC"));
    EXPECT_EQ(FileText("eeprom.0.0"), "01234567");
    std::string text;
    ASSERT_TRUE(eeprom.ReadSensorString(0, 0, text));
    EXPECT_EQ(text, "01234567");
}

TEST_F(EEPROM, TextEndsAtTheFirstZeroByte)
{
    Load("[recorder]\ninputs = 4\n[eeprom]\nsize = 8\n");
    // The length 8 is given because the literal has a zero inside; without it the string would end
    // after "abc" and the bytes behind the zero would not be tested.
    WriteFile(SimDir() + "/eeprom.0.1", std::string("abc\0xyz\xFF", 8));
    TEEPROM eeprom;
    std::string text;
    ASSERT_TRUE(eeprom.ReadSensorString(0, 1, text));
    EXPECT_EQ(text, "abc");
}

TEST_F(EEPROM, BlankAndEmptyAreasHoldNoText)
{
    // Channel 2 gets an area of its own with no bytes, while the others have 8.
    Load("[recorder]\ninputs = 4\n[eeprom]\nsize = 8\nsize 2 = 0\n");
    TEEPROM eeprom;
    std::string text = "kept";
    EXPECT_FALSE(eeprom.ReadSensorString(0, 1, text));  // never written: all 0xFF
    EXPECT_FALSE(eeprom.ReadSensorString(0, 2, text));  // no bytes at all
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(Capture->Count("ERROR"), 0);
    // Writing to an area of no bytes succeeds, as the text is cut to nothing; the read after it
    // still finds no text.
    EXPECT_TRUE(eeprom.WriteSensorString(0, 2, "anything"));
    EXPECT_FALSE(eeprom.ReadSensorString(0, 2, text));
}

TEST_F(EEPROM, UnknownEEPROMIsRefusedBySelection)
{
    Load("[recorder]\ninputs = 4\n");
    TEEPROM eeprom;
    std::string text = "kept";
    EXPECT_FALSE(eeprom.ReadSensorString(5, 0, text));
    EXPECT_FALSE(eeprom.WriteSensorString(5, 0, "x"));
    EXPECT_EQ(text, "kept");
    // One message from the read and one from the write.
    EXPECT_EQ(Logged("ERROR", "Unable to set module 5 and channel 0"), 2);
    // The open itself worked, so the device must still be closed properly after the selection is
    // refused.
    EXPECT_EQ(Capture->Count("Unable to close"), 0);
}

// A failed open does not end the call early: the selection and the close are still tried, and each
// leaves its own message.
TEST_F(EEPROM, WithoutTheDeviceOpenSelectAndCloseAreLogged)
{
    WithoutDevices();
    TEEPROM eeprom;
    std::string text = "kept";
    EXPECT_FALSE(eeprom.ReadSensorString(1, 2, text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(Logged("ERROR", "Unable to open /dev/pq_eeprom"), 1);
    EXPECT_EQ(Logged("ERROR", "Unable to set module 1 and channel 2"), 1);
    EXPECT_EQ(Logged("ERROR", "Unable to close /dev/pq_eeprom"), 1);
}

TEST_F(EEPROM, ImplausibleSizeIsRefusedBeforeAnyBufferOrRead)
{
    Load("[recorder]\ninputs = 4\n");
    // Covers both sides of the allowed range and the ends of the type. The lowest int is written
    // as a subtraction because 2147483648 does not fit an int, and the list needs one common type.
    for (int32_t size : {-1, -2147483647 - 1, TEEPROM::MaximumStringSize + 1, 2147483647}) {
        TSizeFaultEEPROM eeprom(size);
        std::string text = "kept";
        EXPECT_FALSE(eeprom.ReadSensorString(0, 0, text)) << size;
        EXPECT_FALSE(eeprom.WriteSensorString(0, 0, "x")) << size;
        EXPECT_EQ(text, "kept");
        // No request other than selecting and asking for the size may go out, so neither a read
        // nor a write was started with the bad size.
        for (unsigned long request : eeprom.Requests)
            EXPECT_TRUE(request == TEEPROM::SelectRequest || request == TEEPROM::GetSizeRequest) << size;
        // Two per size, one from the read and one from the write; the size in the text keeps the
        // four rounds apart.
        EXPECT_EQ(Logged("ERROR", "Invalid size of eeprom string: " + std::to_string(size)), 2) << size;
    }
    EXPECT_EQ(FileText("eeprom.0.0"), "");  // nothing was written
}

TEST_F(EEPROM, PhysicalChannelCountFromTheSimulatedDriver)
{
    Load("[recorder]\ninputs = 6\n");
    TEEPROM eeprom;
    EXPECT_EQ(eeprom.GetPhysicalChannelCount(), 6);
}

TEST_F(EEPROM, PhysicalChannelCountFromAnInformationFile)
{
    struct Case {
        const char *content;
        int expected;
    };
    // The second case has everything on one line, so the word "channels" is found anywhere in the
    // text and not just at the start of a line. A word that is not a number, or no entry at all,
    // gives 0.
    const Case cases[] = {
        {"version 3\nchannels 8\nchannels 3\n", 8},  // the first occurrence wins
        {"modules 2 channels 12 boards 1", 12},
        {"channels x\n", 0},
        {"", 0},
    };
    // Lies under the test's private root, so the machine's own /proc is not touched.
    const std::string info = root_ + "/proc/pq_cv2/info";
    for (const Case &c : cases) {
        WriteFile(info, c.content);
        TEEPROM eeprom;
        EXPECT_EQ(eeprom.GetPhysicalChannelCount(), c.expected) << c.content;
    }
    // The last two cases log the error; the two that found a number do not.
    EXPECT_EQ(Logged("ERROR", "Unable to retrieve number of physical channels."), 2);
}

TEST_F(EEPROM, PhysicalChannelCountWithoutInformationIsZero)
{
    WithoutDevices();
    TEEPROM eeprom;
    EXPECT_EQ(eeprom.GetPhysicalChannelCount(), 0);
    EXPECT_EQ(Logged("ERROR", "Unable to retrieve number of physical channels."), 1);
}

}  // namespace
