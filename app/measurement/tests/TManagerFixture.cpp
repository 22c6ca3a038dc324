/*
 * Sets up a measurement manager on databases in a test directory and drives it through starts and
 * stops. The constructor puts handlers into the shared TConfiguration, Configure writes and loads
 * a configuration and creates the manager, and the destructor takes it all out again. Configure
 * must come before the calls that define, start or stop a measurement, since they use the manager
 * it creates. Results are checked through the return values, the last error code, the collected
 * reply and direct queries of the data file.
 */
#include "TManagerFixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>

#include "configuration/TConfiguration.h"
#include "daemon_fixture.h"
#include "core/TStringResponse.h"
#include "handlers/TMeasurementStopThread.h"
#include "measurement/TExecutionContext.h"
#include "pqdev.h"

// Before C++17 a static const member needs this definition once a reference is bound to it, as the
// gtest comparison macros do.
const uint64_t TManagerFixture::Quota;
const uint64_t TManagerFixture::Hysteresis;

TManagerFixture::TManagerFixture()
{
    TConfiguration *configuration = TConfiguration::Instance();
    configuration->RegisterHandler("client", Client.Handler);
    configuration->RegisterHandler("probe", Probe.Handler);
    configuration->RegisterHandler("time", Time.Handler);
    configuration->RegisterHandler("disk", Disk.Handler);
    TMeasurementStopThread::Instance().Start(&Threads);
}

// TConfiguration is a singleton and outlives the fixture, so each pointer into the fixture is
// cleared here. The stop thread ends first, while the manager and the handlers still exist.
TManagerFixture::~TManagerFixture()
{
    TMeasurementStopThread::Instance().Stop();
    TConfiguration *configuration = TConfiguration::Instance();
    // Cleared before the manager is destroyed, so the configuration holds no dangling pointer.
    configuration->SetMeasurement(nullptr);
    Manager.reset();
    configuration->SetIECDaemonFactory(nullptr);
    configuration->SetRecorderClock(nullptr);
    for (const char *name : {"client", "probe", "time", "disk"})
        configuration->RegisterHandler(name, nullptr);
    Threads.JoinAll();
    pqdev_sim_reset();
    // Environment variables belong to the process and would otherwise carry over into the next
    // test.
    unsetenv("PQ_ROOT");
    unsetenv("PQ_SIM");
    unsetenv("PQ_SIM_SPEED");
}

// Without a daemon the recorder root is the test's own directory, and an empty socket path becomes
// "no_daemon" in that directory.
void TManagerFixture::Configure(const std::string &daemonSocket, const DaemonProcess *daemon)
{
    // The front panel and the clock of the daemon's simulated recorder, or
    // of one of the test's own.
    setenv("PQ_ROOT", daemon != nullptr ? daemon->dir().c_str() : Directory.Directory().c_str(), 1);
    if (daemon != nullptr && !daemon->scenario_path().empty())
        setenv("PQ_SIM", daemon->scenario_path().c_str(), 1);
    if (daemon != nullptr && !daemon->speed().empty())
        setenv("PQ_SIM_SPEED", daemon->speed().c_str(), 1);
    pqdev_sim_reset();
    const std::string scripts = PQ_DEFAULT_SCRIPTS_DIR;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadValues reads it.
    std::ofstream(Directory.Path("configuration.xml"))
        << "<cv2app><clients><zavi><socket_path>" << (daemonSocket.empty() ? Directory.Path("no_daemon") : daemonSocket)
        << "</socket_path></zavi><database><data><path>" << Directory.Path("data.db") << "</path></data><security>"
        << Directory.Path("security.db") << "</security><measurement>" << Directory.Path("measurement.db")
        << "</measurement><security_defaults><security_script>" << scripts
        << "/default_security.sql</security_script><data_script>" << scripts
        << "/default_data.sql</data_script><administrator><name>" << Administrator << "</name><secret>"
        << AdministratorSecret << "</secret></administrator></security_defaults></database></clients>"
        << "<language><error>english</error></language><limits><disk><path>" << Directory.Directory()
        << "</path><free_space>" << Quota << "</free_space><free_space_hysteresis>" << Hysteresis
        << "</free_space_hysteresis></disk></limits></cv2app>";
    TConfiguration *configuration = TConfiguration::Instance();
    // On failure ASSERT_TRUE returns from Configure only; the manager is then not created and the
    // caller carries on unless it checks.
    ASSERT_TRUE(configuration->LoadValues(Directory.Path("configuration.xml").c_str()));
    configuration->SetupLimits();
    configuration->SetupDatabases();
    configuration->SetupErrorMessages();
    Manager.reset(TMeasurement::NewInstance(nullptr));
    configuration->SetMeasurement(Manager.get());
    // Exactly the threshold of HasEnoughDiskSpace, which still allows a start; one byte less would
    // be refused.
    SetFreeSpace(Quota + Hysteresis);
}

// Replaces statfs for this manager, so the result doesn't depend on the machine's disk. The value
// is captured by copy because the reader is called after this method has returned.
void TManagerFixture::SetFreeSpace(uint64_t bytes)
{
    Manager->SetFreeSpaceReader([bytes](const std::string &, uint64_t &free) {
        free = bytes;
        return true;
    });
}

// Changes the definition if a "last" version of the name is found and adds it otherwise, so
// calling it twice with one name works. EXPECT_TRUE is used since ASSERT_TRUE can't stand in a
// function that returns a value.
std::string TManagerFixture::Define(const std::string &name, const std::string &data)
{
    TMeasurementData entry;
    entry.Name = name;
    entry.Description = "test definition";
    entry.SettingsData = data;
    std::string version;
    std::vector<TMeasurementData> existing(1, entry);
    existing[0].Version = "last";
    if (Manager->GetMeasurement(existing))
        EXPECT_TRUE(Manager->ChangeMeasurement(entry, version));
    else
        EXPECT_TRUE(Manager->AddMeasurement(entry, version));
    return version;
}

// An empty user reaches Start as an empty name and is refused with code 49, provided the disk and
// definition checks pass. Reply holds the response of the latest start only.
bool TManagerFixture::StartAs(const std::string &name, const std::string &version, bool timeSync,
                              const std::string &user)
{
    TMeasurementData entry;
    entry.Name = name;
    entry.Version = version;
    entry.Flag = timeSync;
    TExecutionContext context(user.c_str(), "", name.c_str(), version.c_str());
    Reply.clear();
    TStringResponse response(&Reply);
    return Manager->Start(entry, &context, &response);
}

// Also true when the run was not active, as Stop then has nothing to do; the stored state tells
// the two cases apart.
bool TManagerFixture::StopRun(const std::string &name, const std::string &version, int target)
{
    TMeasurementData entry;
    entry.Name = name;
    entry.Version = version;
    return Manager->Stop(entry, target);
}

int TManagerFixture::LastErrorCode()
{
    std::string text;
    int code = 0;
    Manager->GetLastError(text, code);
    return code;
}

// Returns the first column of each row, joined by spaces: rows 1 and NULL give "1 NULL". A
// statement that can't be prepared gives a text starting with "ERROR".
std::string TManagerFixture::Sql(const std::string &statement)
{
    sqlite3 *file = nullptr;
    std::string result;
    if (sqlite3_open(Directory.Path("data.db").c_str(), &file) == SQLITE_OK) {
        // The manager has its own access to this file, so a lock is waited for up to 5 seconds
        // instead of failing at once.
        sqlite3_busy_timeout(file, 5000);
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
            while (sqlite3_step(prepared) == SQLITE_ROW) {
                // SQLite's pointer is valid only until the next step, so the text is copied into
                // the result right away.
                const unsigned char *text = sqlite3_column_text(prepared, 0);
                result += (result.empty() ? "" : " ") +
                          std::string(text != nullptr ? reinterpret_cast<const char *>(text) : "NULL");
            }
        } else {
            result = std::string("ERROR ") + sqlite3_errmsg(file);
        }
        sqlite3_finalize(prepared);
    }
    // A handle has to be closed even after a failed open, so this stands outside the check.
    sqlite3_close(file);
    return result;
}
