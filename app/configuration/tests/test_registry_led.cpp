// The registry's LEDs over its own daemon clients and control devices.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "TDeviceTest.h"
#include "configuration/TConfiguration.h"
#include "configuration/TStaticConfiguration.h"
#include "protocol/client/devices/TLED.h"

namespace {

class RegistryLED : public TDeviceTest {
protected:
    void SetUp() override
    {
        TDeviceTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
    }
};

// The registry's own daemon clients and control devices: with the daemon's
// socket missing, the channel half fails and the status half still works.
TEST_F(RegistryLED, ClientsWithoutADaemon)
{
    const std::string configuration = root_ + "/configuration.xml";
    std::ofstream(configuration) << "<cv2app><clients><zavi><socket_path>" << root_
                                 << "/no_pq_sock</socket_path></zavi></clients></cv2app>\n";
    ASSERT_TRUE(TConfiguration::Instance()->LoadValues(configuration.c_str()));
    std::unique_ptr<TLED> led(TStaticConfiguration::CreateLED());
    EXPECT_FALSE(led->SetState(1, 1, true));
    EXPECT_EQ(led->GetChannels()[1].Handle, 0);
    EXPECT_EQ(Logged("ERROR", "Unable to register CAP_SENSOR capability"), 1);
    EXPECT_TRUE(led->SetDirect(TLedState(0, 1, 1)));
    EXPECT_EQ(State("led.76"), "0x0000ffff");
    EXPECT_EQ(State("led.68"), "0x00000000");
}

}  // namespace

