// Every device test runs on its own simulated recorder (a private PQ_ROOT)
// with the application's logging captured, so the tests can read back both
// what reached the simulator's files and what was logged.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TDEVICETEST_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TDEVICETEST_H

#include <cstdlib>
#include <memory>
#include <string>

#include "TLogCapture.h"
#include "sim_fixture.h"

class TDeviceTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        Capture = std::make_unique<TLogCapture>();
    }

    void TearDown() override
    {
        Capture.reset();
        unsetenv("PQ_SIM");
        SimTest::TearDown();
    }

    // Every simulated open then fails, as on a recorder without the driver.
    void WithoutDevices()
    {
        setenv("PQ_SIM", (root_ + "/no-such-scenario").c_str(), 1);
        pqdev_sim_reset();
    }

    // The number of log lines at that level holding the text.
    int Logged(const std::string &level, const std::string &text) const
    {
        return Capture->Count("|" + level + "|" + ColourOf(level) + text);
    }

    std::unique_ptr<TLogCapture> Capture;

private:
    static std::string ColourOf(const std::string &level)
    {
        return level == "ERROR" ? "\033[35m" : "\033[0;39m";
    }
};

#endif
