// Fixture of the client tests: the log captured, a fake daemon to script,
// and a client connected to it once the script is written.
#ifndef CV2APP_PROTOCOL_CLIENT_TESTS_TFAKEDAEMONTEST_H
#define CV2APP_PROTOCOL_CLIENT_TESTS_TFAKEDAEMONTEST_H

#include <gtest/gtest.h>

#include <memory>

#include "TFakeDaemon.h"
#include "TLogCapture.h"
#include "protocol/client/TIECDaemon.h"

class TFakeDaemonTest : public ::testing::Test {
protected:
    void Connect()
    {
        Fake.Start();
        Client = std::make_unique<TIECDaemon>(Fake.Path());
    }
    // The whole script was served and the client sent exactly these bytes.
    void ExpectSent(const TBytes &expected)
    {
        ASSERT_TRUE(Fake.Served());
        EXPECT_EQ(Hex(Fake.Received()), Hex(expected));
    }

    TLogCapture Capture;
    TFakeDaemon Fake;
    std::unique_ptr<TIECDaemon> Client;
};

#endif
