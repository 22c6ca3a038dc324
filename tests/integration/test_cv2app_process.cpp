// cv2app as a process on the daemon's simulated recorder: start-up, the
// clock calibration, the signals, and start-up failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>

#include "application/TApplication.h"
#include "application/TApplicationServices.h"
#include "configuration/TConfiguration.h"
#include "handlers/TDiskLimitMonitorConfiguration.h"
#include "cv2app_fixture.h"
#include "daemon_fixture.h"

namespace {

// Position of a text in the log, npos when absent.
size_t At(const std::string &log, const std::string &text)
{
    // Finds the first occurrence. Checks of order across repeated texts need a start position and
    // call find directly.
    return log.find(text);
}

}  // namespace

// Raises the LED lines before the start and again before the stop, so that the zeros read
// afterwards must have been written by cv2app, then follows the shutdown through the log.
TEST(Cv2appStart, BuildsItsServicesAndStopsInOrderOnTermAndInt)
{
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        // Created inside the loop, so each signal gets a fresh daemon, a fresh cv2app and an empty
        // log to search.
        DaemonProcess daemon;
        Cv2appProcess app(&daemon);
        // The driver lines of LEDs 0 (68, 76), 2 (66, 74) and 3 (64, 72).
        const char *const lines[] = {"led.64", "led.66", "led.68", "led.72", "led.74", "led.76"};
        // The LED states are written before cv2app has run, so their folder may not exist yet;
        // mkdir -p also succeeds when it does.
        ASSERT_EQ(0, std::system(("mkdir -p '" + app.root() + "/tmp/pq_sim'").c_str()));
        for (const char *line : lines)
            app.set_sim_state(line, "0x11111111");
        ASSERT_TRUE(app.start_and_wait_ready());
        std::string log = app.log();
        EXPECT_NE(std::string::npos, At(log, "cv2app.application|INFO|\033[34mBuild Version: 3356"));
        EXPECT_NE(std::string::npos, At(log, "TCP configuration:\n\t Protocol: xml\n\t Address:  127.0.0.1"));
        // The three start states: LEDs 0, 2 and 3 without blinking put both
        // lines of each at pattern 0.
        for (const char *line : lines)
            EXPECT_EQ("0x00000000", app.sim_state(line)) << line;
        // Both lines of LED 0 are made nonzero once more. The start has already cleared them, so
        // without this the check after the exit would prove nothing.
        app.set_sim_state("led.68", "0x22222222");
        app.set_sim_state("led.76", "0x22222222");
        app.signal(number);
        EXPECT_EQ(0, app.wait_exit());
        log = app.log();
        EXPECT_NE(std::string::npos,
                  At(log, "Signal no. " + std::to_string(number) + " caught, exiting"));
        size_t previous = At(log, "Stopping handlers...");
        ASSERT_NE(std::string::npos, previous);
        // Each search begins where the last one matched, so the handlers have to appear in exactly
        // this order. One that left too early is not found and fails under its name. The last
        // position then serves for the logger, which must quit after them all.
        for (const char *name : {"server", "binary", "time", "gps", "disk", "probe", "client"}) {
            size_t exit = log.find(std::string(name) + ": Exiting Handler: ", previous);
            ASSERT_NE(std::string::npos, exit) << name;
            previous = exit;
        }
        EXPECT_NE(std::string::npos, log.find("Logger quit", previous));
        // The final state of LED 0, after every thread was joined.
        EXPECT_EQ("0x00000000", app.sim_state("led.68"));
        EXPECT_EQ("0x00000000", app.sim_state("led.76"));
        std::string errors = app.error_log();
        EXPECT_NE(std::string::npos, At(errors, "Error log started: "));
        EXPECT_NE(std::string::npos, At(errors, "Error log ended: "));
    }
}

TEST(Cv2appSignals, HangupIsIgnored)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    app.signal(SIGHUP);
    // The escape character directly after the number makes the match exact: without it, 1 would
    // also match the beginning of 10 or 15.
    EXPECT_TRUE(app.log_contains("Ignoring signal no.: 1\033"));
    // The default action of SIGHUP would have ended the process.
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

TEST(Cv2appSignals, TermWhileStartingIsTakenAtTheFirstWait)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    // Does not wait for readiness, since the signal is meant to arrive while cv2app is still
    // starting.
    app.start();
    // The first line main writes, before the services are built.
    ASSERT_TRUE(app.wait_until_signals_blocked());
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
    EXPECT_TRUE(app.log_contains("Signal no. 15 caught, exiting", 0));
}

// SIGUSR1, number 10 here, ends a running cv2app with status 0; the dump files are then looked for
// under the daemon's directory, not under cv2app's own.
TEST(Cv2appSignals, BatteryDyingAsksTheDaemonForItsDump)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    app.signal(SIGUSR1);
    EXPECT_EQ(0, app.wait_exit());
    std::string log = app.log();
    EXPECT_NE(std::string::npos, At(log, "Signal no. 10 caught, battery is dying, exiting"));
    EXPECT_EQ(std::string::npos, At(log, "Dumping of EN50160 statistics failed!"));
    // Only the result of stat counts: 0 means that the file exists. Its contents are not examined.
    struct stat info {};
    EXPECT_EQ(0, stat((daemon.dir() + "/data/cv2zavi_dump/dump.lst").c_str(), &info));
    EXPECT_EQ(0, stat((daemon.dir() + "/data/cv2zavi_dump/dump.dat").c_str(), &info));
}

// With no daemon to ask, the dump fails, but the exit status remains 0: the failure is only
// logged.
TEST(Cv2appSignals, BatteryDyingWithoutADaemonLogsTheFailedDump)
{
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    app.signal(SIGUSR1);
    EXPECT_EQ(0, app.wait_exit());
    EXPECT_NE(std::string::npos, At(app.log(), "\033[35mDumping of EN50160 statistics failed!"));
}

TEST(Cv2appStartFailures, EachEndsAsItShould)
{
    // The first two cases end by themselves with status 1. Status 0 marks the one that starts
    // regardless and has to be stopped by a signal.
    struct Case {
        const char *name;
        bool configuration;
        bool loggerConfiguration;
        const char *user;
        int status;
        const char *errorText;
    };
    // The texts are looked for in the error log, which is written even when the logger has no
    // configuration.
    const Case cases[] = {
        {"no configuration.xml", false, true, "", 1, "Configuration file configuration.xml was not found"},
        {"privilege-drop user unknown", true, true, "no_such_recorder_user", 1, "PRIVILEGE: "},
        {"no logger.conf", true, false, "", 0, " does not exist (or is not in the path). Create/set it up"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cv2appOptions options;
        options.write_configuration = c.configuration;
        options.write_logger_configuration = c.loggerConfiguration;
        options.privilege_user = c.user;
        Cv2appProcess app(nullptr, options);
        app.start();
        // Without this signal the case with status 0 would keep running and wait_exit would have
        // nothing to report.
        if (c.status == 0) {
            // Running without a log: its wait is reached all the same.
            ASSERT_TRUE(app.wait_until_signals_blocked());
            app.signal(SIGTERM);
        }
        EXPECT_EQ(c.status, app.wait_exit());
        std::string errors = app.error_log();
        size_t started = At(errors, "Error log started: ");
        size_t message = At(errors, c.errorText);
        size_t ended = At(errors, "Error log ended: ");
        // The three positions are tested against npos first. As npos is the largest size_t, a
        // missing message would otherwise pass the comparison with the start line.
        ASSERT_NE(std::string::npos, started);
        ASSERT_NE(std::string::npos, message) << errors;
        ASSERT_NE(std::string::npos, ended);
        EXPECT_LT(started, message);
        EXPECT_LT(message, ended);
    }
}

// The failure has to end the start with status 1 before the GPS initialisation finishes, yet still
// take the orderly way out, which the logger's last line shows.
TEST(Cv2appStartFailures, HandlerThreadThatCannotStartEndsTheStart)
{
    Cv2appOptions options;
    options.threads_cannot_start = true;
    Cv2appProcess app(nullptr, options);
    app.start();
    EXPECT_EQ(1, app.wait_exit());
    std::string log = app.log();
    EXPECT_NE(std::string::npos, At(log, "could not start its thread"));
    EXPECT_EQ(std::string::npos, At(log, "GPS Initialization finished"));
    EXPECT_NE(std::string::npos, At(log, "Logger quit"));
    // The cause is in the error log, while the handler's own message is in the normal one.
    EXPECT_NE(std::string::npos, At(app.error_log(), "pthread_create() failed"));
}

// Each case stores a text in the database, presets the driver, runs cv2app once and compares the
// driver's value after the start and the stored value after the end.
TEST(Cv2appCalibration, StoredValueReachesTheDriverOnlyWhenPlausible)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    // The first run builds the security database.
    ASSERT_TRUE(app.start_and_wait_ready());
    app.signal(SIGTERM);
    ASSERT_EQ(0, app.wait_exit());
    const std::string security = app.path("security.db");
    // All fields are texts, because the stored value may be no number at all and the simulated
    // state is read back as text.
    struct Case {
        const char *stored;
        const char *driverBefore;
        const char *driverAfterStart;
        const char *errorText;  // "" for none
    };
    // The preset 419000000 differs from the valid 419430400, so a value that was passed on can be
    // told from one that was held back. A stored 0 leaves the driver alone without an error,
    // whereas 123abc and abc are each reported with a message of their own.
    const Case cases[] = {
        {"419430400", "419000000", "419430400", ""},
        {"0", "419000000", "419000000", ""},
        {"123abc", "419000000", "419000000", "RTC calibration value out of range, driver left alone: 123abc"},
        {"abc", "419000000", "419000000", "Unable to convert value read from database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // An empty result means that the statement ran without an error or output.
        ASSERT_EQ("", Cv2appProcess::sql(security, std::string("UPDATE Data SET Value='") + c.stored +
                                        "' WHERE Name='RTCNsPerTick';"));
        app.set_sim_state("ns24_per_tick", c.driverBefore);
        // The log grows across the runs, so the search is limited to what this run adds. Otherwise
        // an error from an earlier case would be found again.
        const size_t logBefore = app.log().size();
        ASSERT_TRUE(app.start_and_wait_ready());
        EXPECT_EQ(c.driverAfterStart, app.sim_state("ns24_per_tick"));
        std::string run = app.log().substr(logBefore);
        if (*c.errorText != '\0') {
            EXPECT_NE(std::string::npos, At(run, c.errorText));
        } else {
            EXPECT_EQ(std::string::npos, At(run, "cv2app.application|ERROR"));
        }
        app.signal(SIGTERM);
        // The exit has to be awaited before the database is read. For the stored 123abc, for
        // example, the query then yields the driver's 419000000, not the text put in before.
        ASSERT_EQ(0, app.wait_exit());
        // The driver's value goes back into the database at the end.
        EXPECT_EQ(c.driverAfterStart,
                  Cv2appProcess::sql(security, "SELECT Value FROM Data WHERE Name='RTCNsPerTick';"));
    }
}

// Protocol names are case-sensitive: XML is refused although xml is the accepted spelling. cv2app
// still becomes ready, and a request gets no complete reply.
TEST(Cv2appTcp, UnknownProtocolGetsNoListener)
{
    Cv2appServer server;
    server.protocol = "XML";
    Cv2appOptions options;
    options.servers = {server};
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    EXPECT_NE(std::string::npos, At(app.log(), "\033[35mUnknown data protocol: 'XML'"));
    EXPECT_FALSE(app.send("<command_set/>").complete);
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

// A refused monitor does not stop the start: cv2app becomes ready and ends with status 0. The log
// texts are matched letter for letter, including their spelling.
TEST(Cv2appDisk, MonitorWithATimeoutOfZeroIsNotInstalled)
{
    Cv2appOptions options;
    options.limits = "<disk><timeout>0</timeout><free_space>0</free_space></disk>";
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    EXPECT_TRUE(app.log_contains("Unable to set resource manager handlee"));
    EXPECT_NE(std::string::npos, At(app.log(), "Setting up disk limit monitor configuration: path("));
    EXPECT_NE(std::string::npos, At(app.log(), "), free_space(0), timeout(0)"));
    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
}

namespace {

// Loads the fixture's configuration in a child process (the registry is a
// process-wide single instance) and compares the disk limit monitor's
// values; the exit status names the first that differs.
int DiskConfigurationMismatch(const Cv2appProcess &app, const std::string &path, uint64_t freeSpace,
                              uint64_t hysteresis, int timeout)
{
    // Returns 0 when all values agree, 1 to 4 for the first that differs, 90 to 92 when the child
    // could not get that far, -1 when fork failed and -2 when the child did not exit normally.
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Makes the fixture's directory the working directory, so that relative paths resolve
        // there; the parent's own directory is unaffected.
        if (chdir(app.dir().c_str()) != 0)
            _exit(90);
        setenv("PQ_ROOT", app.root().c_str(), 1);
        // Static, so that the address handed to the configuration stays valid until the child
        // ends.
        static TApplicationServices services;
        TConfiguration *configuration = TConfiguration::Instance();
        configuration->SetServiceFactory(&services);
        if (!configuration->Load(app.path("configuration.xml").c_str()))
            _exit(91);
        auto *disk = dynamic_cast<TDiskLimitMonitorConfiguration *>(configuration->GetDiskLimitMonitorConfiguration());
        if (disk == nullptr)
            _exit(92);
        // The first difference decides: with both path and timeout wrong the result is 1.
        int result = path != disk->GetPath() ? 1
                     : freeSpace != disk->GetFreeSpace() ? 2
                     : hysteresis != disk->GetFreeSpaceHysteresis() ? 3
                     : timeout != disk->GetTimeout() ? 4
                                                     : 0;
        // _exit skips the exit handlers and stream buffers inherited from the test process, which
        // would otherwise run or be flushed a second time in the child.
        _exit(result);
    }
    int status = 0;
    // The exit status has a meaning only for a normal exit, so a child ended by a signal is sorted
    // out first.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -2;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(Cv2appDisk, ConfigurationHoldsTheConfiguredValuesAndDefaultsToTheDataDirectory)
{
    {
        Cv2appOptions options;
        // Both sizes need more than 32 bits, 8589934592 being 2 to the power 33 and 4294967296
        // being 2 to the power 32. Cut to 32 bits either would become 0 and be reported as a
        // mismatch.
        options.limits = "<disk><path>/srv/pq</path><free_space>8589934592</free_space>"
                         "<free_space_hysteresis>4294967296</free_space_hysteresis><timeout>700</timeout></disk>";
        Cv2appProcess app(nullptr, options);
        EXPECT_EQ(0, DiskConfigurationMismatch(app, "/srv/pq", 8589934592ULL, 4294967296ULL, 700))
            << "1 path, 2 free space, 3 hysteresis, 4 timeout, 9x not loaded";
    }
    {
        // No path: the data database's directory, or the file storage.
        Cv2appOptions unset;
        unset.disk_path_in_directory = false;
        Cv2appProcess app(nullptr, unset);
        EXPECT_EQ(0, DiskConfigurationMismatch(app, app.dir(), 2097152, 1048576, 2000));
        // With file storage the expected path moves to the files directory, while the sizes and
        // the timeout stay as in the case before.
        Cv2appOptions options;
        options.disk_path_in_directory = false;
        options.file_storage = true;
        Cv2appProcess stored(nullptr, options);
        EXPECT_EQ(0, DiskConfigurationMismatch(stored, stored.path("files"), 2097152, 1048576, 2000));
    }
}

// The fixture's process object supplies the directories and the log but is not started. The
// application runs in a forked child, which can count its own threads once Run has returned.
TEST(Cv2appLifecycle, RunLeavesOnlyTheMainThreadBehind)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The application in this very process, on the same configuration.
        if (chdir(app.dir().c_str()) != 0)
            _exit(90);
        setenv("PQ_ROOT", app.root().c_str(), 1);
        static TApplicationServices services;
        TConfiguration::Instance()->SetServiceFactory(&services);
        TApplication application(0, nullptr);
        int result = application.Run();
        int threads = 0;
        // This directory has one entry per thread of the process; the names beginning with a dot
        // are the directory's own. If it cannot be opened the count stays 0 and the status becomes
        // 100, not a success.
        if (DIR *tasks = opendir("/proc/self/task")) {
            while (dirent *entry = readdir(tasks))
                if (entry->d_name[0] != '.')
                    ++threads;
            closedir(tasks);
        }
        // Run's status takes precedence: 3 gives 83. Otherwise one remaining thread gives 0 and
        // two give 102.
        _exit(result != 0 ? 80 + result : threads == 1 ? 0 : 100 + threads);
    }
    // An EXPECT rather than an ASSERT, so that the child is still signalled and reaped when the
    // line does not appear.
    EXPECT_TRUE(app.log_contains("GPS Initialization finished", 20000));
    // Goes to the child by its own process id, since app did not start it.
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "80+: Run's status, 100+: threads left";
}

// Both storage options are switched on together; the two log lines show that each took effect, and
// a complete reply shows that requests are answered on top of them.
TEST(Cv2appStart, StorageChainWithFileStorageAndBufferingStartsAndStops)
{
    DaemonProcess daemon;
    Cv2appOptions options;
    options.file_storage = true;
    options.buffering_layer = true;
    Cv2appProcess app(&daemon, options);
    ASSERT_TRUE(app.start_and_wait_ready());
    std::string log = app.log();
    EXPECT_NE(std::string::npos, At(log, "File storage path: " + app.path("files")));
    EXPECT_NE(std::string::npos, At(log, "Using buffering layer with watermark limits: "));
    EXPECT_TRUE(app.send(Cv2appProcess::user_list_request()).complete);
    app.signal(SIGTERM);
    // The buffering layer's workers are joined with every other thread.
    EXPECT_EQ(0, app.wait_exit());
    EXPECT_NE(std::string::npos, At(app.log(), "Logger quit"));
}
