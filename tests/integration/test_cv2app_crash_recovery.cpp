// The recorder killed while it records: cv2app with file storage and
// buffering records a measurement of the three simulated phases and is
// killed with SIGKILL at random moments, then started again on the same
// root. Nothing already stored is damaged (SQLite files, data files), the
// run goes on as a continuation, and the samples of the whole chain lack
// at each kill at most the down time, the daemon's unread ring (one buffer
// period) and what cv2app's buffering layer held unsaved. The same
// measurement on a data directory that runs out of room stops into
// "pending" without damaging what is stored, and resumes once room is back.
// Anywhere else a series may lack values only where the value after the gap
// carries the lost-value bit: a loaded machine may make the daemon's ring
// overrun or the storage refuse a block, but never hide it.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "pqdev.h"
#include "pqdev_clock.h"

namespace {

const char *const Speed = "5";
const double SpeedFactor = 5.0;
const double Step = 0.2;
const int Ring = 25;  // samples per capability ring: one buffer period
// The file-size limit where no small file system can be made: a whole
// number of records and pages, two pages above the data database of a new
// root (52 KiB) and far above the journals and a log without debug lines;
// the data files (500 bytes a second each at this speed) reach it in about
// two minutes.
const long long FileSizeLimit = 3 * 20480;
const int Entities[] = {1, 2, 3};
// The status bit of the first value after values the daemon's reader or
// cv2app's storage lost.
const uint32_t LostValue = 0x800;

std::string Scenario()
{
    std::string text = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n";
    for (int input = 0; input < 3; ++input)
        text += "[input " + std::to_string(input) + "]\nscale = 50\nrms = 230\nfrequency = 50\n";
    return text;
}

// The definition as the PC's translator stores it.
std::string Definition()
{
    std::string text = "\n  <description>Translated *.def settings</description>\n"
                       "  <MeasureVersion>1</MeasureVersion>\n"
                       "  <command type='write_daemon_configuration'><flags><run>no</run><reset>yes</reset></flags>"
                       "</command>\n"
                       "  <command type='register_interconnection_table'><mask>7</mask><dc_mask>0</dc_mask>"
                       "<channels>3</channels><offsets><value id='0'>0</value><value id='1'>0</value>"
                       "<value id='2'>0</value></offsets><matrix>";
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            text += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                    (row == col ? "0.02" : "0") + "</value>";
    text += "</matrix></command>\n  <command type='request_capability'>";
    for (int channel = 0; channel < 3; ++channel)
        text += "<capability><type>3</type><channel>" + std::to_string(channel) + "</channel><flags>2</flags><size>"
                "<samples>" + std::to_string(Ring) + "</samples></size><database><collection>U</collection><entity>" +
                std::to_string(Entities[channel]) + "</entity></database></capability>";
    text += "</command>\n"
            "  <command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
            "<original_def_file>\nW0dlbmVyYWxdCk5hbWU9Z3JpZAo=\n</original_def_file>\n";
    return text;
}

std::string AsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

const char *const Measurement = "<measurement><name>grid</name><version>1</version></measurement>";

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

long FileSize(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A statement on a database that cv2app may be writing: the first column of
// every row, joined by blanks.
std::string Query(const std::string &database, const std::string &statement)
{
    sqlite3 *file = nullptr;
    std::string result;
    if (sqlite3_open_v2(database.c_str(), &file, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(file, 10000);
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(file, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK) {
            int step;
            while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
                const unsigned char *text = sqlite3_column_text(prepared, 0);
                result += (result.empty() ? "" : " ") +
                          std::string(text ? reinterpret_cast<const char *>(text) : "NULL");
            }
            if (step != SQLITE_DONE)
                result = std::string("ERROR ") + sqlite3_errmsg(file);
        } else {
            result = std::string("ERROR ") + sqlite3_errmsg(file);
        }
        sqlite3_finalize(prepared);
    } else {
        result = "ERROR cannot open " + database;
    }
    sqlite3_close(file);
    return result;
}

// The recorder's clock as the daemon stamps samples with it, read through
// the device layer on the daemon's root.
class RecorderClock {
public:
    explicit RecorderClock(const DaemonProcess &daemon)
    {
        setenv("PQ_ROOT", daemon.dir().c_str(), 1);
        setenv("PQ_SIM", daemon.scenario_path().c_str(), 1);
        setenv("PQ_SIM_SPEED", daemon.speed().c_str(), 1);
        pqdev_sim_reset();
    }
    ~RecorderClock()
    {
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        unsetenv("PQ_SIM");
        unsetenv("PQ_SIM_SPEED");
    }
    RecorderClock(const RecorderClock &) = delete;
    RecorderClock &operator=(const RecorderClock &) = delete;
    double Now() const
    {
        timespec now{};
        pqdev_clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
    }
};

struct Sample {
    int entity;
    double value;
    double time;
    uint32_t status;
};

// What cv2app's buffering layer had done with one entity's values when it
// was killed: the time of the last value it had saved (0 when none), and
// the values it still held unsaved.
struct Buffered {
    double lastSaved = 0;
    int unsaved = 0;
};

// One stretch when cv2app was down, in recorder time: from the SIGKILL
// until the measurement was listed active again; and what its buffering
// layer had saved and held per entity at the kill.
struct Outage {
    double killed;
    double active;
    std::map<int, Buffered> buffered;
};

// What a buffering layer had saved and held unsaved of each capability
// (by id) when its process ended, as its debug log tells it: each block is
// logged as it is buffered (with its first value's time and its count),
// and each save of the oldest ones with the number left unsaved. Both are
// logged under the buffer's lock, so their order is the buffer's. A save
// whose count line the kill cut off counts as unsaved: the bounds it gives
// can only be the looser. (The lines carry colour codes between their
// parts.)
std::map<int, Buffered> BufferedAtKill(const std::string &log)
{
    const auto has = [](const std::string &line, const char *part) { return line.find(part) != std::string::npos; };
    struct Block {
        int capability;
        int samples;
        double first;
    };
    std::vector<Block> held;
    std::size_t oldest = 0;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!has(line, "|DEBUG|") || !has(line, "CapabilityDataBuffer: "))
            continue;
        const std::size_t block = line.find("ReadData[");
        if (has(line, ".buffer.Add.PreData|") && block != std::string::npos) {
            const std::size_t samples = line.find("NOS(", block);
            const std::size_t id = line.find("CI(", block);
            const std::size_t first = line.find("TS(", block);
            if (samples != std::string::npos && id != std::string::npos && first != std::string::npos)
                held.push_back({std::atoi(line.c_str() + id + 3), std::atoi(line.c_str() + samples + 4),
                                std::strtod(line.c_str() + first + 3, nullptr)});
            continue;
        }
        const std::size_t count = line.find("SaveCount: ");
        if (has(line, ".buffer.CSADC|") && has(line, "[after]") && count != std::string::npos) {
            const std::size_t left = static_cast<std::size_t>(std::atoi(line.c_str() + count + 11));
            if (held.size() - oldest > left)
                oldest = held.size() - left;
        }
    }
    std::map<int, Buffered> buffered;
    for (std::size_t i = 0; i < held.size(); ++i) {
        Buffered &capability = buffered[held[i].capability];
        if (i >= oldest)
            capability.unsaved += held[i].samples;
        else if (held[i].samples > 0)
            capability.lastSaved = std::max(capability.lastSaved, held[i].first + (held[i].samples - 1) * Step);
    }
    return buffered;
}

class Cv2appCrashRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{Scenario(), Speed});
        App = std::make_unique<Cv2appProcess>(Daemon.get(), Options());
        Clock = std::make_unique<RecorderClock>(*Daemon);
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }
    void TearDown() override
    {
        if (App && App->running()) {
            App->signal(SIGTERM);
            App->wait_exit();
        }
        // The out-of-room test's small file system, should it have failed.
        if (App)
            umount2(App->path("files").c_str(), MNT_DETACH);
        Clock.reset();
    }

    static Cv2appOptions Options()
    {
        Cv2appOptions options;
        options.file_storage = true;
        options.buffering_layer = true;
        options.share_simulator = true;
        return options;
    }

    Cv2appReply Send(const std::string &commands) const
    {
        return App->send(AsAdministrator(commands), 0, "127.0.0.1", 60000);
    }
    std::string Data(const std::string &statement) const { return Query(App->path("data.db"), statement); }
    std::string DataFile(int entity) const { return App->path("files/grid_1_U_" + std::to_string(entity) + ".bin"); }

    // Polls for the condition for up to timeout_ms.
    template <class Condition>
    static bool Eventually(Condition condition, int timeout_ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    bool ListedActive() const
    {
        const Cv2appReply reply = Send("<command type='get_measurement_list'/>");
        const std::size_t begin = reply.text.find("<active>");
        const std::size_t end = reply.text.find("</active>", begin);
        return begin != std::string::npos && end != std::string::npos &&
               reply.text.substr(begin, end - begin).find("<name>grid</name>") != std::string::npos;
    }
    bool WaitListedActive(int timeout_ms) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (App->running() && ListedActive())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The run that took over from the killed one: active under a new id in
    // the data database and listed active; "" when none came within the
    // time-out. Until cv2app's start-up moves the killed run to "pending",
    // which it does once its command server answers, the killed run still
    // reads "active": the listing alone may show the dead run.
    std::string WaitResumed(const std::string &killed, int timeout_ms) const
    {
        std::string run;
        const bool resumed = Eventually(
            [&] {
                run = Data("SELECT Id FROM Measurement WHERE State='active'");
                return !run.empty() && run.compare(0, 5, "ERROR") != 0 && run != killed && ListedActive();
            },
            timeout_ms);
        return resumed ? run : std::string();
    }
    // Waits until every data file has grown past the given sizes.
    bool WaitGrown(const std::map<int, long> &sizes, int timeout_ms) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            bool grown = true;
            for (int entity : Entities)
                grown = grown && FileSize(DataFile(entity)) > sizes.at(entity);
            if (grown)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::map<int, long> Sizes() const
    {
        std::map<int, long> sizes;
        for (int entity : Entities)
            sizes[entity] = FileSize(DataFile(entity));
        return sizes;
    }

    // Every SQLite file of the root, copied with its journal or WAL as it
    // lies and opened as SQLite opens a database after a crash, passes the
    // integrity check.
    void ExpectDatabasesIntact(const std::string &when) const
    {
        const std::string copies = App->path("copies");
        mkdir(copies.c_str(), 0777);
        for (const char *database : {"data.db", "measurement.db", "security.db"}) {
            for (const char *suffix : {"", "-journal", "-wal"}) {
                const std::string source = App->path(std::string(database) + suffix);
                const std::string copy = copies + "/" + database + suffix;
                std::remove(copy.c_str());
                if (FileSize(source) >= 0) {
                    std::ofstream(copy, std::ios::binary) << ReadFile(source);
                }
            }
            EXPECT_EQ(Query(copies + "/" + database, "PRAGMA integrity_check"), "ok") << when << ": " << database;
        }
    }

    // While cv2app writes, a reader may see a write half done (the size
    // grows page by page): whole records are what each file comes to
    // between two writes.
    bool WaitWholeRecords(int timeout_ms) const
    {
        return Eventually(
            [&] {
                for (int entity : Entities)
                    if (FileSize(DataFile(entity)) % 20 != 0)
                        return false;
                return true;
            },
            timeout_ms);
    }

    // Each data file holds whole 20-byte records of 230 V strictly
    // increasing in time, and at most one partial record at its end.
    void ExpectDataFilesReadable(const std::string &when, bool whole) const
    {
        for (int entity : Entities) {
            const std::string bytes = ReadFile(DataFile(entity));
            if (whole) {
                EXPECT_EQ(bytes.size() % 20, 0u) << when << ": entity " << entity;
            }
            double previous = 0;
            for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
                double value;
                int32_t seconds, nanoseconds;
                std::memcpy(&value, bytes.data() + at, 8);
                std::memcpy(&seconds, bytes.data() + at + 8, 4);
                std::memcpy(&nanoseconds, bytes.data() + at + 12, 4);
                const double time = seconds + nanoseconds * 1e-9;
                ASSERT_NEAR(value, 230.0, 230 * 2e-5) << when << ": entity " << entity << " record " << at / 20;
                ASSERT_GT(time, previous) << when << ": entity " << entity << " record " << at / 20;
                previous = time;
            }
        }
    }

    // The daemon's capability count, through a client of the test's own.
    int32_t DaemonCapabilities() const
    {
        DaemonClient client(Daemon->socket_path());
        client.send(Request().i32(CMD_READ_STATUS));
        EXPECT_EQ(client.receive_i32(), 0);
        client.receive_i32();  // protocol version
        client.receive_i32();  // triggers
        client.receive_i32();  // events
        return client.receive_i32();
    }

    // The whole chain of runs downloaded as binary records and decoded by
    // the independent reader of a binary reply.
    std::vector<Sample> Download() const
    {
        const Cv2appReply reply = Send(std::string("<command type='get_capability_record_data'><reply_type>binary_xml"
                                                   "</reply_type>") +
                                       Measurement +
                                       "<time><begin><seconds>0</seconds></begin><end><seconds>2147483647</seconds>"
                                       "</end></time><collection id='0'><name>U</name></collection></command>");
        EXPECT_TRUE(reply.complete);
        const std::string raw = App->path("download.raw");
        std::ofstream(raw, std::ios::binary) << reply.text << reply.binary;
        const std::string command =
            std::string("python3 ") + CV2APP_SQL_DIR + "/tests/read_binary_reply.py '" + raw + "'";
        std::vector<Sample> samples;
        FILE *pipe = popen(command.c_str(), "r");
        char line[256];
        while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) {
            std::istringstream in(line);
            Sample sample;
            long seconds, nanoseconds;
            if (in >> sample.entity >> sample.value >> seconds >> nanoseconds >> sample.status) {
                sample.time = seconds + nanoseconds * 1e-9;
                samples.push_back(sample);
            }
        }
        if (pipe != nullptr) {
            EXPECT_EQ(pclose(pipe), 0);
        }
        return samples;
    }

    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<Cv2appProcess> App;
    std::unique_ptr<RecorderClock> Clock;
};

TEST_F(Cv2appCrashRecovery, KilledWhileRecordingItLosesNothingStoredAndNoMoreThanWasUnsavedBeyondTheDownTime)
{
    Cv2appReply reply = Send("<command type='set_measurement'><measurement><name>grid</name><description>three "
                             "phases</description><data><![CDATA[" + Definition() + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send(std::string("<command type='start_measurement'>") + Measurement + "</command>");
    ASSERT_NE((reply.text + reply.binary).find("<success/>"), std::string::npos) << reply.text;
    ASSERT_TRUE(WaitListedActive(60000)) << App->log();
    ASSERT_TRUE(WaitGrown({{1, 0}, {2, 0}, {3, 0}}, 60000)) << App->log();

    const int kills = std::getenv("PQ_CRASH_KILLS") ? std::atoi(std::getenv("PQ_CRASH_KILLS")) : 20;
    // PQ_CRASH_SEED replays the kill moments of a run that failed.
    const char *const replay = std::getenv("PQ_CRASH_SEED");
    const unsigned seed = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device()();
    std::mt19937 random(seed);
    // A buffer period lasts about a second here: moments up to three of
    // them reach every phase of the saving cycle.
    std::uniform_int_distribution<int> moment(500, 3000);
    std::vector<Outage> outages;
    int32_t capabilitiesAfterFirst = -1;
    // Where the log of the run to be killed begins: cv2app appends to it.
    std::size_t logBegins = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const std::string when = "kill " + std::to_string(kill) + " (seed " + std::to_string(seed) + ")";
        const std::string active = Data("SELECT Id FROM Measurement WHERE State='active'");
        ASSERT_FALSE(active.empty()) << when;
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        App->signal(SIGKILL);
        Outage outage;
        outage.killed = Clock->Now();
        ASSERT_EQ(App->wait_exit(), -2) << when;
        const std::map<int, long> sizes = Sizes();
        const std::string log = App->log();
        for (const auto &[capability, buffered] : BufferedAtKill(log.substr(std::min(logBegins, log.size())))) {
            const std::string entity = Data("SELECT Entity FROM Capability WHERE Id=" + std::to_string(capability));
            ASSERT_FALSE(entity.empty() || entity.compare(0, 5, "ERROR") == 0) << when << ": capability " << capability;
            outage.buffered[std::atoi(entity.c_str())] = buffered;
        }
        logBegins = log.size();

        ExpectDatabasesIntact(when);
        ExpectDataFilesReadable(when, false);

        App->start();
        const std::string next = WaitResumed(active, 60000);
        ASSERT_FALSE(next.empty()) << when << ": no run took over\n" << App->log();
        outage.active = Clock->Now();
        outages.push_back(outage);
        EXPECT_EQ(Data("SELECT State || ' ' || ContinuationId FROM Measurement WHERE Id=" + active),
                  "interrupted " + next)
            << when;
        // The next block appends whole records to each file.
        ASSERT_TRUE(WaitGrown(sizes, 60000)) << when << "\n" << App->log();
        EXPECT_TRUE(WaitWholeRecords(60000)) << when;
        ExpectDataFilesReadable(when + ", restarted", true);
        if (kill == 0)
            capabilitiesAfterFirst = DaemonCapabilities();
    }
    // Each restart began with the definition's reset.
    EXPECT_EQ(DaemonCapabilities(), capabilitiesAfterFirst);
    EXPECT_EQ(capabilitiesAfterFirst, 3);

    reply = Send(std::string("<command type='stop_measurement'>") + Measurement + "</command>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    ExpectDatabasesIntact("at the end");
    ExpectDataFilesReadable("at the end", true);

    // The chain of runs read back: 230 V, strictly increasing per phase,
    // and a gap only at a kill, or before a value with the lost-value bit.
    // A gap at a kill begins no earlier than the last value saved before
    // it, and is no longer than that outage plus the daemon's ring that
    // cv2app had yet to read (one buffer period) plus what its buffering
    // layer held unsaved, plus one step: a loaded machine may leave the
    // saving behind, but what was saved stays, and nothing is lost that
    // was not still buffered.
    ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    const std::vector<Sample> samples = Download();
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    std::map<int, std::vector<Sample>> phases;
    for (const Sample &sample : samples)
        phases[sample.entity].push_back(sample);
    ASSERT_EQ(phases.size(), 3u) << samples.size();
    const double slack = 1e-3;
    std::ostringstream downs;
    for (const Outage &outage : outages)
        downs << std::to_string(outage.killed) << ".." << std::to_string(outage.active) << " ";
    SCOPED_TRACE("outages: " + downs.str());
    for (auto &phase : phases) {
        const std::vector<Sample> &series = phase.second;
        EXPECT_EQ(series.size() * 20, static_cast<std::size_t>(FileSize(DataFile(phase.first))))
            << "entity " << phase.first;
        int gaps = 0;
        for (std::size_t i = 0; i < series.size(); ++i) {
            ASSERT_NEAR(series[i].value, 230.0, 230 * 2e-5) << phase.first << " " << i;
            if (i == 0) {
                continue;
            }
            const double before = series[i - 1].time;
            const double after = series[i].time;
            ASSERT_GT(after, before) << phase.first << " " << i;
            if (after - before <= Step + slack || (series[i].status & LostValue) != 0)
                continue;
            ++gaps;
            // The outage that the gap spans.
            const Outage *spanned = nullptr;
            for (const Outage &outage : outages)
                if (outage.killed < after && outage.active > before - Ring * Step)
                    spanned = &outage;
            EXPECT_NE(spanned, nullptr) << "entity " << phase.first << ": a gap from " << std::to_string(before)
                                        << " to " << std::to_string(after) << " at no kill (seed " << seed << ")";
            if (spanned == nullptr)
                continue;
            const auto held = spanned->buffered.find(phase.first);
            const Buffered buffered = held == spanned->buffered.end() ? Buffered() : held->second;
            const int unsaved = buffered.unsaved;
            std::printf("entity %d: %.1f s lost before the kill, %d value(s) of it buffered unsaved; first value "
                        "%.1f s after the restart was listed\n",
                        phase.first, spanned->killed - before, unsaved, after - spanned->active);
            EXPECT_GE(before, buffered.lastSaved - slack)
                << "entity " << phase.first << ": the value saved at " << std::to_string(buffered.lastSaved)
                << " is lost, the gap begins at " << std::to_string(before) << " (seed " << seed << ")";
            EXPECT_LE(after - before,
                      spanned->active - spanned->killed + (Ring + unsaved) * Step + Step + slack)
                << "entity " << phase.first << ": gap from " << std::to_string(before) << " to "
                << std::to_string(after) << ", down from " << std::to_string(spanned->killed) << " to "
                << std::to_string(spanned->active) << ", " << unsaved << " value(s) buffered unsaved (seed " << seed
                << ")";
        }
        EXPECT_LE(gaps, kills) << "entity " << phase.first;
    }
}

// Room runs out for the data files while the databases and the logs stay
// on the test's directory. Where the test can make one, the data directory
// is a tmpfs of three pages (one per data file) in a mount namespace of the
// test's own, so nothing outlives it: the first data file to pass 4096
// bytes finds no room. Elsewhere (or with PQ_TEST_FILE_SIZE_LIMIT set)
// cv2app runs under a file-size limit that the data files reach first: a
// fresh directory whose log leaves out the debug lines, since every
// file cv2app writes counts against the limit.
TEST_F(Cv2appCrashRecovery, DataDirectoryOutOfRoomStopsIntoPendingKeepsWhatIsStoredAndResumesWithRoom)
{
    const bool smallFileSystem =
        std::getenv("PQ_TEST_FILE_SIZE_LIMIT") == nullptr && unshare(CLONE_NEWNS) == 0 &&
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", App->path("files").c_str(), "tmpfs", 0, "size=12k,mode=0777") == 0;
    // cv2app was started before: start it again on the small room.
    App->signal(SIGTERM);
    ASSERT_EQ(App->wait_exit(), 0);
    if (smallFileSystem) {
        std::printf("data directory on a 12 KiB tmpfs\n");
    } else {
        Cv2appOptions options = Options();
        options.log_level = "INFO";
        App = std::make_unique<Cv2appProcess>(Daemon.get(), options);
        // The databases are made without the limit; while recording only
        // their last pages, the journals and the log grow.
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
        App->signal(SIGTERM);
        ASSERT_EQ(App->wait_exit(), 0);
        App->set_file_size_limit(FileSizeLimit);
        std::printf("no small file system here: cv2app under RLIMIT_FSIZE of %lld bytes\n", FileSizeLimit);
    }
    const std::string files = App->path("files");
    ASSERT_TRUE(App->start_and_wait_ready()) << App->log();

    Cv2appReply reply = Send("<command type='set_measurement'><measurement><name>grid</name><description>three "
                             "phases</description><data><![CDATA[" + Definition() + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send(std::string("<command type='start_measurement'>") + Measurement + "</command>");
    ASSERT_NE((reply.text + reply.binary).find("<success/>"), std::string::npos) << reply.text;
    ASSERT_TRUE(WaitListedActive(60000)) << App->log();
    const std::string run = Data("SELECT Id FROM Measurement WHERE State='active'");
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(DaemonCapabilities(), 3);

    const char *const FullError = "Storage full, stopping measurement(s)";
    ASSERT_TRUE(App->log_contains(FullError, smallFileSystem ? 120000 : 300000)) << App->log();
    // The stop: the run "pending", the daemon's capabilities released, LED 0
    // blinking colour 1, and cv2app still answering.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && Data("SELECT State FROM Measurement WHERE Id=" + run) != "pending")
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Data("SELECT State FROM Measurement WHERE Id=" + run), "pending");
    EXPECT_FALSE(ListedActive());
    EXPECT_EQ(DaemonCapabilities(), 0);
    // The failure pattern follows the stop's idle one.
    EXPECT_TRUE(Eventually([&] { return App->sim_state("led.76") == "0x0000ffff"; }, 60000))
        << App->sim_state("led.76");
    reply = Send("<command type='get_status'/>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    // Once per run, however many saves failed.
    std::this_thread::sleep_for(std::chrono::milliseconds(Ring * 200));
    const std::string log = App->log();
    int logged = 0;
    for (std::size_t at = log.find(FullError); at != std::string::npos; at = log.find(FullError, at + 1))
        ++logged;
    EXPECT_EQ(logged, 1);
    ExpectDatabasesIntact("out of room");
    ExpectDataFilesReadable("out of room", true);

    // What was stored reads back as the data files hold it, without a gap
    // unless the value after it carries the lost-value bit: blocks the full
    // file refused, and values the daemon's ring overran while cv2app was
    // slow, are gaps the series must show.
    const std::map<int, long> full = Sizes();
    std::map<int, std::vector<Sample>> phases;
    for (const Sample &sample : Download())
        phases[sample.entity].push_back(sample);
    ASSERT_EQ(phases.size(), 3u);
    for (int entity : Entities) {
        const std::string bytes = ReadFile(DataFile(entity));
        const std::vector<Sample> &series = phases[entity];
        ASSERT_EQ(series.size() * 20, bytes.size()) << "entity " << entity;
        ASSERT_GT(series.size(), 100u) << "entity " << entity;
        for (std::size_t i = 0; i < series.size(); ++i) {
            double value;
            int32_t seconds, nanoseconds;
            std::memcpy(&value, bytes.data() + i * 20, 8);
            std::memcpy(&seconds, bytes.data() + i * 20 + 8, 4);
            std::memcpy(&nanoseconds, bytes.data() + i * 20 + 12, 4);
            uint32_t status;
            std::memcpy(&status, bytes.data() + i * 20 + 16, 4);
            ASSERT_EQ(series[i].value, value) << entity << " " << i;
            ASSERT_NEAR(series[i].time, seconds + nanoseconds * 1e-9, 1e-6) << entity << " " << i;
            ASSERT_EQ(series[i].status, status) << entity << " " << i;
            // No unmarked gap: each sample within one step of the one
            // before, or marked as the first after lost values.
            if (i > 0) {
                const double step = series[i].time - series[i - 1].time;
                ASSERT_GT(step, 0) << entity << " " << i;
                if ((status & LostValue) == 0) {
                    ASSERT_LE(step, Step + 1e-3) << entity << " " << i << ": " << std::to_string(series[i - 1].time)
                                                 << " to " << std::to_string(series[i].time)
                                                 << " without the lost-value bit";
                } else {
                    std::printf("entity %d record %zu: %.3f s since the value before, marked lost\n", entity, i,
                                step);
                }
            }
        }
    }

    // Room back: started again, cv2app resumes the run into the same files.
    App->signal(SIGTERM);
    ASSERT_EQ(App->wait_exit(), 0);
    if (smallFileSystem) {
        ASSERT_EQ(mount("tmpfs", files.c_str(), "tmpfs", MS_REMOUNT, "size=4m,mode=0777"), 0);
    } else {
        App->set_file_size_limit(0);
    }
    ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    ASSERT_TRUE(WaitListedActive(60000)) << App->log();
    ASSERT_TRUE(WaitGrown(full, 60000)) << App->log();
    ExpectDataFilesReadable("resumed", true);
    reply = Send(std::string("<command type='stop_measurement'>") + Measurement + "</command>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    ExpectDatabasesIntact("at the end");
    ExpectDataFilesReadable("at the end", true);
    if (smallFileSystem)
        umount2(files.c_str(), MNT_DETACH);
}

}  // namespace
