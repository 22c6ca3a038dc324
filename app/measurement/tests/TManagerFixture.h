// The measurement manager in-process: a registry over databases in a
// temporary directory (the configured administrator "chief", error texts,
// the disk limits of the test), the handlers a start and a stop talk to
// ("client", "probe", "time", "disk") on threads of their own, the stop
// thread, and a manager that the registry hands out.
#ifndef CV2APP_MEASUREMENT_TESTS_TMANAGERFIXTURE_H
#define CV2APP_MEASUREMENT_TESTS_TMANAGERFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TRegistryLogCapture.h"
#include "TRunningHandler.h"
#include "TTestDirectory.h"
#include "core/TThreadManager.h"
#include "measurement/TMeasurement.h"

class DaemonProcess;

class TManagerFixture : public ::testing::Test {
protected:
    static constexpr const char *Administrator = "chief";
    static constexpr const char *AdministratorSecret = "Chief-Secret";
    // The disk limits of the configuration: a start needs their sum.
    static const uint64_t Quota = 1000000;
    static const uint64_t Hysteresis = 500000;

    TManagerFixture();
    ~TManagerFixture() override;

    // Loads the configuration with this daemon socket (a path where nobody
    // listens by default) and builds the databases and the manager. With a
    // daemon the test shares its simulated recorder (root, scenario and
    // speed, so one clock runs for both); else it has one of its own.
    void Configure(const std::string &daemonSocket = "", const DaemonProcess *daemon = nullptr);

    // Stores a definition of this data; its version number.
    std::string Define(const std::string &name, const std::string &data);
    // Starts it as the administrator; the reply of the start command set
    // goes to Reply.
    bool StartAs(const std::string &name, const std::string &version = "last", bool timeSync = false,
                 const std::string &user = Administrator);
    bool StopRun(const std::string &name, const std::string &version = "last", int target = IMeasurement::INACTIVE);
    int LastErrorCode();
    // A statement on the data database file; the first column of every
    // row, joined by blanks.
    std::string Sql(const std::string &statement);
    // The free-space reading every later start sees.
    void SetFreeSpace(uint64_t bytes);

    TRegistryLogCapture Log;
    TTestDirectory Directory;
    TRunningHandler Client{"client"};
    TRunningHandler Probe{"probe"};
    TRunningHandler Time{"time"};
    TRunningHandler Disk{"disk"};
    TThreadManager Threads;
    std::unique_ptr<TMeasurement> Manager;
    std::string Reply;
};

#endif
