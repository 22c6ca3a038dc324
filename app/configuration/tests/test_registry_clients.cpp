// The registry's daemon clients: made on the socket path of the last Load,
// the dummy client when nothing listens there.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "TFakeDaemon.h"
#include "TRegistryLogCapture.h"
#include "configuration/TConfiguration.h"
#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TNamedSubjects.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"

namespace {

// Counts the "ZAVI" notifications as the resource manager does.
class ZaviCountTest : public ::testing::Test {
protected:
    ZaviCountTest() : Observer(&Counter, &TNamedSubjects::Zavi) {}
    uint32_t Current() { return Counter.CurrentCount; }
    uint32_t Total() { return Counter.TotalCount; }
    TRegistryLogCapture Capture;
    // Declared before Observer, so it is built first and destroyed last: the observer's pointer to
    // it stays valid throughout.
    TCounterStatus Counter;
    TCounterStatusObserver Observer;
};

TEST_F(ZaviCountTest, RegistryCreatesClientsOnTheConfiguredPath)
{
    TFakeDaemon fake;
    // The 65537 scripted here must come back as status.Version, which shows that the client talked
    // to this daemon.
    fake.Step(TWire().I(8), TWire().I(0).I(65537).I(0).I(0).I(0));
    fake.Start();
    const std::string file = Capture.Directory() + "/configuration.xml";
    // The temporary stream closes at the end of the statement, so the file is complete when
    // LoadValues reads it.
    std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << fake.Path()
                        << "</socket_path></zavi></clients></cv2app>";
    TConfiguration *registry = TConfiguration::Instance();
    ASSERT_TRUE(registry->LoadValues(file.c_str()));
    std::unique_ptr<IIECDaemon> client(registry->CreateIECDaemon());
    TIECDaemonStatus status;
    EXPECT_TRUE(client->ReadStatus(status));
    EXPECT_EQ(status.Version, 65537);
    EXPECT_EQ(Current(), 1u);

    // Opening the stream again truncates the file, so the second load sees only the path where
    // nothing listens.
    std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Capture.Directory()
                        << "/absent</socket_path></zavi></clients></cv2app>";
    ASSERT_TRUE(registry->LoadValues(file.c_str()));
    std::unique_ptr<IIECDaemon> dummy(registry->CreateIECDaemon());
    EXPECT_NE(dynamic_cast<TDummyIECDaemon *>(dummy.get()), nullptr);
    // The total is still 1 from the first client: making the dummy adds no notification. The first
    // client is still alive here.
    EXPECT_EQ(Total(), 1u);
}

}  // namespace
