// cv2app under clients that send what an honest PC never does, on the
// daemon's simulated recorder, each case bounded to a few seconds: clients
// that trickle their requests from one address are refused past its share
// of the connections or cut at the request deadline, while the
// administrator is answered; a document past the memory budget of the
// requests in flight is refused; repeated wrong secrets are answered later and
// later and logged once per burst, an unknown user like a known one; names
// too long for the file system's data file names are refused by the
// command that carries them, before anything is stored or started; a
// document nested deeper than any command set is refused at once; a
// client that resets its connection is logged as such, with its address.
#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"

namespace {

// Input 0 at 230 V / 50 Hz, at 20 times real time.
std::string OneInputScenario()
{
    return "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n"
           "[input 0]\nscale = 50\nrms = 230\nfrequency = 50\n";
}

// The RMS of input 0 every 200 ms into the collection, entity 0.
std::string Definition(const std::string &collection)
{
    return "<command type='register_interconnection_table'><mask>1</mask><dc_mask>0</dc_mask><channels>1</channels>"
           "<offsets><value id='0'>0</value></offsets><matrix><value row='0' col='0'>0.02</value></matrix>"
           "</command>\n"
           "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>\n"
           "<command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags>"
           "<size><samples>100</samples></size><database><collection>" +
           collection + "</collection><entity>0</entity></database></capability></command>\n";
}

std::string HostileAsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

std::string NamedMeasurement(const std::string &name)
{
    return "<measurement><name>" + name + "</name><version>1</version></measurement>";
}

class Cv2appHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Daemon = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{OneInputScenario(), "20"});
        Cv2appOptions options;
        options.file_storage = true;
        options.share_simulator = true;
        // The deadline is short so that a case ends in seconds, the memory
        // budget small so that one document can pass it.
        options.limits = "<command_set><request_deadline>" + std::to_string(DeadlineMs) +
                         "</request_deadline><memory_budget>" + std::to_string(BudgetBytes) +
                         "</memory_budget></command_set>";
        App = std::make_unique<Cv2appProcess>(Daemon.get(), options);
        ASSERT_TRUE(App->start_and_wait_ready()) << App->log();
    }
    void TearDown() override
    {
        if (App && App->running()) {
            App->signal(SIGTERM);
            EXPECT_EQ(App->wait_exit(), 0);
        }
    }

    Cv2appReply Send(const std::string &commands)
    {
        return App->send(HostileAsAdministrator(commands), 0, "127.0.0.1", 60000);
    }

    // The names in the file storage's folder.
    std::vector<std::string> DataFiles()
    {
        std::vector<std::string> names;
        if (DIR *folder = opendir(App->path("files").c_str())) {
            while (dirent *entry = readdir(folder))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(folder);
        }
        return names;
    }

    std::size_t StoredSamples(const std::string &file)
    {
        struct stat info;
        return stat(App->path("files/" + file).c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) / 20 : 0;
    }

    static constexpr int DeadlineMs = 1500;
    static constexpr std::size_t BudgetBytes = 4 * 1024 * 1024;
    std::unique_ptr<DaemonProcess> Daemon;
    std::unique_ptr<Cv2appProcess> App;
};

// How many of the connections the server closed or reset within the time,
// all waited for together: a server that keeps them costs the time once.
// Done as soon as enough of them are.
int ClosedByServer(const std::vector<int> &fds, int timeout_ms, int enough = -1)
{
    std::vector<pollfd> open;
    for (int fd : fds)
        open.push_back(pollfd{fd, POLLIN, 0});
    int closed = 0;
    char scratch[256];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!open.empty() && (enough < 0 || closed < enough) && std::chrono::steady_clock::now() < end) {
        if (poll(open.data(), open.size(), 100) <= 0)
            continue;
        for (std::size_t i = open.size(); i-- > 0;) {
            if (open[i].revents == 0)
                continue;
            // An orderly close reads as 0 bytes, a reset as an error.
            const ssize_t got = recv(open[i].fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
                continue;
            ++closed;
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return closed;
}

TEST_F(Cv2appHostile, TricklingClientsOfOneAddressGiveWayOrAreCutAndTheAdministratorIsAnswered)
{
    // 100 clients from one address that send a byte now and then and never
    // finish: past the address's 16 each new one takes the place of the one
    // that waited longest for a byte, the 16 left are cut at the deadline;
    // none holds a worker, so get_status is answered.
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = App->open_connection(0, "127.0.0.2");
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    int closed = 0;
    {
        Cv2appTrickle trickle(slow, std::chrono::milliseconds(100));
        for (int i = 0; i < 5; ++i) {
            Cv2appReply reply = Send("<command type='get_status'/>");
            EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
        }
        closed = ClosedByServer(slow, 30000);
    }
    for (int fd : slow)
        close(fd);
    EXPECT_EQ(closed, 100);
    EXPECT_TRUE(App->log_contains("Request from 127.0.0.2 given up: not complete within " +
                                  std::to_string(DeadlineMs) + " ms of its first byte"));
    const std::string log = App->log();
    const std::regex cut("Request from 127.0.0.2 given up: not complete within");
    const std::regex gaveWay("Request from 127.0.0.2 given up after [0-9]+ ms without data: its place went to a "
                             "connection from 127.0.0.2 \\(16 from one address at once\\)");
    const auto count = [&](const std::regex &line) {
        return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
    };
    // Places taken and cuts alike: the first few of a kind are written, the
    // rest folded.
    EXPECT_GE(count(gaveWay), 1) << log;
    EXPECT_LE(count(gaveWay), 5);
    EXPECT_LE(count(cut), 5);
}

TEST_F(Cv2appHostile, AStormOfShortConnectionsWritesAHandfulOfLines)
{
    for (int i = 0; i < 500; ++i)
        close(App->open_connection(0, "127.0.0.5"));
    // The server is still there for the administrator.
    Cv2appReply reply = Send("<command type='get_status'/>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    const std::string log = App->log();
    const auto lines = [&](const std::string &pattern) {
        const std::regex line(pattern);
        return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
    };
    // Empty requests, and connections past the address's share: five of
    // each kind at most, and one line for the rest of its minute.
    EXPECT_LE(lines("WARN[^\n]*(Empty data|127\\.0\\.0\\.5)"), 12) << log;
    EXPECT_GE(lines("more like it in the last minute"), 1) << log;
}

TEST_F(Cv2appHostile, GuessedSecretsAreAnsweredLaterAndLaterAndLoggedOncePerBurst)
{
    const auto guess = [&](const std::string &user, const char *source) {
        const auto sent = std::chrono::steady_clock::now();
        Cv2appReply reply = App->send("<command_set><user><name>" + user + "</name><secret>Guess</secret></user>"
                                      "<command type='get_status'/></command_set>",
                                      0, source, 60000);
        EXPECT_NE(reply.text.find("User " + user + " has no right to perform requested action, or " + user +
                                  "&apos;s secret is invalid."),
                  std::string::npos)
            << reply.text;
        EXPECT_EQ(reply.text.find("<success/>"), std::string::npos) << reply.text;
        return std::chrono::steady_clock::now() - sent;
    };
    for (int i = 0; i < 5; ++i)
        guess(Cv2appProcess::Administrator, "127.0.0.3");
    // Past five in a minute each waits twice as long as the one before.
    for (int wait : {250, 500, 1000})
        EXPECT_GE(guess(Cv2appProcess::Administrator, "127.0.0.3"), std::chrono::milliseconds(wait));
    // The right secret is never delayed or locked out; it resets the count.
    Cv2appReply reply = Send("<command type='get_status'/>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    // An unknown user gets the known one's refusal.
    guess("nobody", "127.0.0.4");

    EXPECT_TRUE(App->log_contains(std::string("5 failed logins for user ") + Cv2appProcess::Administrator +
                                  " from 127.0.0.3 in the last minute"));
    const std::string log = App->log();
    const std::regex burst("failed logins for user");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), burst), std::sregex_iterator()), 1) << log;
    // Each attempt is a debug line only.
    EXPECT_FALSE(std::regex_search(log, std::regex("WARN[^\n]*Unable to authenticate"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("WARN[^\n]*5 failed logins"))) << log;
    EXPECT_EQ(log.find("Guess"), std::string::npos);
}

TEST_F(Cv2appHostile, NamesTooLongForADataFileAreRefusedAndOneThatJustFitsRecordsAndReadsBack)
{
    const long limit = pathconf(App->path("files").c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 40);

    // A 300-character measurement name: refused, nothing stored.
    const std::string longName(300, 'm');
    Cv2appReply reply = Send("<command type='set_measurement'><measurement><name>" + longName +
                             "</name><data><![CDATA[" + Definition("U") + "]]></data></measurement></command>");
    EXPECT_NE(reply.text.find("<failure id='1'>Measurement name too long: its data file names would pass the file "
                              "system limit of " + std::to_string(limit) + " bytes</failure>"),
              std::string::npos)
        << reply.text;
    EXPECT_EQ(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send("<command type='get_measurement_list'/>");
    EXPECT_EQ(reply.text.find(longName), std::string::npos) << reply.text;

    // A short name whose stored command set names a 300-character
    // collection: the start fails at its request_capability, nothing runs
    // and no file is made.
    reply = Send("<command type='set_measurement'><measurement><name>wide</name><data><![CDATA[" +
                 Definition(std::string(300, 'c')) + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send("<command type='start_measurement'>" + NamedMeasurement("wide") + "</command>");
    const std::string start = reply.text + reply.binary;
    EXPECT_NE(start.find("Capability 0: measurement and collection names too long"), std::string::npos) << start;
    EXPECT_NE(start.find("<failure id='49'>"), std::string::npos) << start;
    EXPECT_EQ(Cv2appProcess::sql(App->path("data.db"), "SELECT COUNT(*) FROM Measurement WHERE State='active'"), "0");
    EXPECT_TRUE(DataFiles().empty());

    // The longest name a definition takes: it records, and what it stored
    // is read back.
    const std::string fits(static_cast<std::size_t>(limit) - std::string("_2147483647_c_-2147483648.bin").size(),
                           'f');
    reply = Send("<command type='set_measurement'><measurement><name>" + fits + "</name><data><![CDATA[" +
                 Definition("U") + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send("<command type='start_measurement'>" + NamedMeasurement(fits) + "</command>");
    ASSERT_NE((reply.text + reply.binary).find("</extra>\n      </measurement>\n      <success/>\n"), std::string::npos)
        << reply.text << reply.binary;
    const std::string file = fits + "_1_U_0.bin";
    for (int waited = 0; waited < 30000 && StoredSamples(file) < 20; waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(StoredSamples(file), 20u) << App->log();
    reply = Send("<command type='stop_measurement'>" + NamedMeasurement(fits) + "</command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send("<command type='get_capability_record_data'><reply_type>xml</reply_type>" + NamedMeasurement(fits) +
                 "<time><begin><seconds>0</seconds></begin><end><seconds>2000000000</seconds></end></time>"
                 "<collection id='0'><name>U</name></collection></command>");
    const std::regex valueLines("<value>([^<]*)</value>");
    std::vector<double> values;
    for (std::sregex_iterator it(reply.text.begin(), reply.text.end(), valueLines), end; it != end; ++it) {
        std::istringstream in((*it)[1].str());
        for (double value; in >> value;)
            values.push_back(value);
    }
    EXPECT_GE(values.size(), 20u) << reply.text.substr(0, 3000);
    for (double value : values)
        EXPECT_NEAR(value, 230.0, 230 * 2e-5);
}

TEST_F(Cv2appHostile, ADocumentPastTheMemoryBudgetIsRefusedAndTheServerGoesOn)
{
    // More than every request in flight may hold together: it waits for
    // room until its deadline, then gets the clear refusal, never run.
    const std::string large = HostileAsAdministrator("<command type='get_status'/><!--" +
                                                     std::string(BudgetBytes + 64 * 1024, 'c') + "-->");
    Cv2appReply reply = App->send(large, 0, "127.0.0.1", 60000);
    EXPECT_EQ(reply.text, "command set refused: requests in flight hold limits/command_set/memory_budget (" +
                              std::to_string(BudgetBytes) + " bytes); try again later");
    // Its room is back: the administrator is served.
    reply = Send("<command type='get_status'/>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    EXPECT_TRUE(App->log_contains("Request from 127.0.0.1 refused: no room within limits/command_set/memory_budget"));
}

TEST_F(Cv2appHostile, ADocumentNestedTooDeepIsRefusedAndTheServerGoesOn)
{
    std::string deep = "<command type='get_status'>";
    for (int level = 0; level < 100000; ++level)
        deep += "<a>";
    for (int level = 0; level < 100000; ++level)
        deep += "</a>";
    deep += "</command>";
    Cv2appReply reply = Send(deep);
    EXPECT_NE(reply.text.find("document nested deeper than 64 elements at line 1"), std::string::npos) << reply.text;
    EXPECT_EQ(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = Send("<command type='get_status'/>");
    EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
}

TEST_F(Cv2appHostile, AResetConnectionIsLoggedAsAResetWithItsAddress)
{
    const int fd = App->open_connection();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "<command_set", 12, MSG_NOSIGNAL), 12);
    linger abort{1, 0};
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    close(fd);
    EXPECT_TRUE(App->log_contains("Request from 127.0.0.1 given up: connection reset by the client")) << App->log();
    EXPECT_EQ(App->log().find("given up: no data for"), std::string::npos);
}

TEST_F(Cv2appHostile, ARequestCutAtTheDeadlineIsToldWhyInThePlainErrorForm)
{
    const int fd = App->open_connection();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "<command_set>", 13, MSG_NOSIGNAL), 13);
    // Never done, never silent for the receive time-out: the deadline cuts
    // it, and what the server says before it closes is why.
    std::string told;
    char buffer[256];
    for (pollfd entry{fd, POLLIN, 0}; poll(&entry, 1, 60000) == 1;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        told.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    EXPECT_EQ(told, "request not complete within 1.5 s");
}

TEST_F(Cv2appHostile, TheRemarksOnADocumentNestedAsDeepAsAllowedAreOneLine)
{
    // Each element inside the description is remarked on at its start and
    // at its end: 122 places, one line.
    std::string nested = "<command type='get_event'><description>";
    for (int i = 0; i < 61; ++i)
        nested += "<x>";
    for (int i = 0; i < 61; ++i)
        nested += "</x>";
    Send(nested + "</description></command>");
    App->signal(SIGTERM);
    EXPECT_EQ(App->wait_exit(), 0);
    const std::string log = App->log();
    const std::regex remark("Unexpected\\.\\.\\.");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), remark), std::sregex_iterator()), 1);
    EXPECT_NE(log.find("Unexpected... (and 121 more remarks on the document from 127.0.0.1)"), std::string::npos);
}

// The values of one entity in a record reply, in time order: how many steps
// of 200 ms lie between them unfilled, and how many of those gaps the value
// after them does not mark as following lost values (0x800).
struct TGaps {
    std::size_t values = 0;
    long missing = 0;
    long unmarked = 0;
};

TGaps GapsOf(const std::string &binary, int entity)
{
    TGaps gaps;
    const Cv2appRecord *before = nullptr;
    const std::vector<std::vector<Cv2appRecord>> groups = Cv2appProcess::record_groups(binary);
    for (const std::vector<Cv2appRecord> &group : groups)
        for (const Cv2appRecord &record : group) {
            if (record.entity != entity)
                continue;
            ++gaps.values;
            // Just after a 10-minute boundary of UTC the recorder starts its
            // windows afresh: a value may follow the one before by less than
            // a step, and none is missing.
            const long skipped = before == nullptr ? 0 : std::lround((record.time() - before->time()) / 0.2) - 1;
            if (skipped > 0) {
                gaps.missing += skipped;
                gaps.unmarked += (record.status & 0x800u) != 0 ? 0 : 1;
            }
            before = &record;
        }
    return gaps;
}

std::string RecordsOf(const std::string &measurement)
{
    return "<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>" +
           NamedMeasurement(measurement) +
           "<time><begin><seconds>0</seconds></begin><end><seconds>2147483647</seconds></end></time>"
           "<collection id='0'><name>U</name></collection></command>";
}

// Until the condition holds, or the time-out (a guard, not a pace).
template <class Condition>
bool Eventually(Condition condition, int timeout_ms = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Raises the test's own descriptor limit: the clients of a flood are its.
void RoomForClients()
{
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_cur < 4096 && own.rlim_max >= 4096) {
        own.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    }
    ASSERT_GE(own.rlim_cur, 4096u);
}

// cv2app logging as an installed recorder does (INFO).
Cv2appOptions AsInstalled()
{
    Cv2appOptions options;
    options.log_level = "INFO";
    return options;
}

long Lines(const std::string &text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// The administrator's get_status, count times from the address: how many
// were answered, each within the time.
int StatusAnswered(const Cv2appProcess &app, const char *source, int count, std::chrono::milliseconds within)
{
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        const Cv2appReply reply = app.send(Cv2appProcess::status_request(), 0, source, 20000);
        if (reply.text.find("<success/>") != std::string::npos && std::chrono::steady_clock::now() - sent < within)
            ++answered;
    }
    return answered;
}

// 2,000 idle connections from 200 addresses (10 each, within the address
// limit) against cv2app at a descriptor limit of 1,024: past the
// connections its descriptors allow, each new one takes an idle one's
// place; while they hold, the administrator is answered 20 of 20 times, and
// the server neither turns in its poll nor writes a line per client. The
// bounds are generous (a loaded machine): the server that ran out of
// descriptors took a whole core, wrote millions of lines and answered none.
TEST(Cv2appHostileLimits, IdleConnectionsToTheDescriptorLimitLockNobodyOutAndCostNeitherCpuNorLog)
{
    RoomForClients();
    Cv2appOptions options = AsInstalled();
    options.descriptor_limit = 1024;
    DaemonProcess daemon;
    Cv2appProcess app(&daemon, options);
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    std::smatch said;
    const std::string started = app.log();
    ASSERT_TRUE(std::regex_search(started, said,
                                  std::regex("serves up to ([0-9]+) connections at once \\(descriptor limit 1024")))
        << started;
    const int capacity = std::stoi(said[1]);
    ASSERT_LT(capacity, 1024);
    const long linesBefore = Lines(started);
    std::vector<int> idle;
    for (int address = 1; address <= 200; ++address) {
        const std::string source = "127.0.5." + std::to_string(address);
        for (int c = 0; c < 10; ++c)
            idle.push_back(app.open_idle_connection(0, source.c_str()));
    }
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    // Past the server's own limit each new one took an older one's place.
    EXPECT_GE(ClosedByServer(idle, 120000, 2000 - capacity), 2000 - capacity);

    const double cpu = app.cpu_seconds();
    const auto hold = std::chrono::steady_clock::now();
    EXPECT_EQ(StatusAnswered(app, "127.0.0.1", 20, std::chrono::seconds(5)), 20);
    const auto rest = std::chrono::seconds(10) - (std::chrono::steady_clock::now() - hold);
    if (rest > rest.zero())
        std::this_thread::sleep_for(rest);
    EXPECT_LT(app.cpu_seconds() - cpu, 2.0);
    const std::string log = app.log();
    EXPECT_LT(Lines(log) - linesBefore, 10) << log.substr(started.size());
    for (int fd : idle)
        close(fd);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// 16 clients of one address send a byte now and then and never finish;
// the administrator at the same address (the engineer behind the router of
// a stuck tool) is answered 20 of 20 times, each time in the place of the
// one that waited longest.
TEST(Cv2appHostileLimits, SixteenSlowSendersOfAnAddressDoNotLockOutItsAdministrator)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon, AsInstalled());
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(app.open_connection(0, "127.0.0.2"));
        ASSERT_GE(slow.back(), 0);
    }
    {
        Cv2appTrickle trickle(slow, std::chrono::milliseconds(100));
        EXPECT_EQ(StatusAnswered(app, "127.0.0.2", 20, std::chrono::seconds(5)), 20);
    }
    for (int fd : slow)
        close(fd);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// 8 documents of 30 MB at once against the memory budget of 64 MiB: the
// budget goes to them in the order they came, so at least two are served
// and the rest are served in turn or refused at once; none waits for the
// deadline holding part of the budget (all eight did, and were refused
// there). 10 s after the last, resident memory is back within 32 MB of
// where it stood.
TEST(Cv2appHostileLimits, EightDocumentsOf30MbAreServedOrRefusedAtOnceAndTheMemoryIsGivenBack)
{
    DaemonProcess daemon;
    Cv2appOptions options = AsInstalled();
    // Far beyond what the transfers take on a loaded machine: a request cut
    // there would have waited for room.
    options.limits = "<command_set><request_deadline>120000</request_deadline></command_set>";
    Cv2appProcess app(&daemon, options);
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    const double before = app.status_mb("VmRSS");
    const std::string document = Cv2appProcess::status_request(30000000);
    const std::string busy = "command set refused: requests in flight hold limits/command_set/memory_budget "
                             "(67108864 bytes); try again later";
    std::vector<std::string> replies(8);
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            const std::string source = "127.0.6." + std::to_string(c + 1);
            const Cv2appReply reply = app.send(document, 0, source.c_str(), 60000);
            replies[static_cast<std::size_t>(c)] = reply.text.substr(0, 2000);
        });
    for (std::thread &client : clients)
        client.join();
    int served = 0, refused = 0;
    for (const std::string &reply : replies) {
        served += reply.find("<success/>") != std::string::npos ? 1 : 0;
        refused += reply == busy ? 1 : 0;
    }
    EXPECT_GE(served, 2);
    EXPECT_EQ(served + refused, 8) << ::testing::PrintToString(replies);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator holds freed blocks in its quarantine and
    // never hands them back to the system, so the resident size there says
    // nothing about whether cv2app gave its buffers back.
    (void)before;
#else
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_LT(app.status_mb("VmRSS") - before, 32.0);
#endif
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// A field past its limit (64 KiB) refuses the document before any command
// of it runs; neither the reply nor the log repeats it.
TEST(Cv2appHostileLimits, AFieldPastItsLimitIsRefusedAndNeitherReplyNorLogRepeatsIt)
{
    Cv2appProcess app(nullptr, AsInstalled());
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    const std::string stored = "<command type='set_measurement'><measurement><name>first</name><data><![CDATA[" +
                               Definition("U") + "]]></data></measurement></command>";
    const struct {
        std::string document;
        std::string reply;
    } cases[] = {
        {HostileAsAdministrator(stored + "<command type='" + std::string(20000000, 't') + "'/>"),
         "value of attribute 'type' of element 'command' longer than 65536 bytes at line 4"},
        {"<command_set><user><name>" + std::string(30000000, 'u') + "</name><secret>" +
             Cv2appProcess::AdministratorSecret + "</secret></user>" + stored + "</command_set>",
         "//command_set/user/name longer than 65536 bytes at line 1"},
    };
    for (const auto &c : cases) {
        const std::size_t logged = app.log().size();
        const Cv2appReply reply = app.send(c.document, 0, "127.0.0.1", 60000);
        EXPECT_EQ(reply.text, c.reply);
        EXPECT_TRUE(reply.binary.empty());
        std::istringstream lines(app.log().substr(logged));
        for (std::string line; std::getline(lines, line);)
            EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);
    }
    const Cv2appReply list = app.send(HostileAsAdministrator("<command type='get_measurement_list'/>"));
    EXPECT_EQ(list.text.find("first"), std::string::npos) << list.text;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// An attribute of 33 MB (under the document limit of 32 MiB) costs the
// server CPU in proportion to its length: it took 45 s, scanned again with
// every piece of the document; the bound leaves room for a loaded machine,
// and for the sanitizer build, whose checked reads cost several times as
// much CPU, still far below the scan again.
TEST(Cv2appHostileLimits, AnAttributeOf33MbIsRefusedForLittleCpu)
{
#if defined(__SANITIZE_ADDRESS__)
    const double cpuBound = 10.0;
#else
    const double cpuBound = 3.0;
#endif
    Cv2appProcess app(nullptr, AsInstalled());
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    const double cpu = app.cpu_seconds();
    const Cv2appReply reply = app.send(
        HostileAsAdministrator("<command type='get_status' note='" + std::string(33000000, 'a') + "'/>"), 0,
        "127.0.0.1", 120000);
    EXPECT_EQ(reply.text, "value of attribute 'note' of element 'command' longer than 65536 bytes at line 1");
    EXPECT_LT(app.cpu_seconds() - cpu, cpuBound);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// A recording beside the attacks: an idle flood to the descriptor limit,
// then malformed documents of every kind, then the administrator's stop.
// Every value of the run is stored: the daemon's ring holds 20 s at real
// time, so even a slow reader on a loaded machine loses none, and a value
// lost all the same would be marked.
TEST(Cv2appHostileLimits, ARecordingBesideTheAttacksLosesNoValue)
{
    RoomForClients();
    DaemonProcess daemon(std::vector<std::string>{}, Simulator{OneInputScenario(), "1"});
    Cv2appOptions options = AsInstalled();
    options.file_storage = true;
    options.share_simulator = true;
    options.descriptor_limit = 1024;
    Cv2appProcess app(&daemon, options);
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    std::smatch said;
    const std::string started = app.log();
    ASSERT_TRUE(std::regex_search(started, said, std::regex("serves up to ([0-9]+) connections at once")));
    const int capacity = std::stoi(said[1]);
    const auto ask = [&](const std::string &commands) {
        return app.send(HostileAsAdministrator(commands), 0, "127.0.0.1", 60000);
    };
    Cv2appReply reply = ask("<command type='set_measurement'><measurement><name>beside</name><data><![CDATA[" +
                            Definition("U") + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = ask("<command type='start_measurement'>" + NamedMeasurement("beside") + "</command>");
    ASSERT_NE((reply.text + reply.binary).find("<success/>"), std::string::npos) << reply.text << reply.binary;

    std::vector<int> idle;
    for (int address = 1; address <= 200; ++address) {
        const std::string source = "127.0.8." + std::to_string(address);
        for (int c = 0; c < 10; ++c)
            idle.push_back(app.open_idle_connection(0, source.c_str()));
    }
    EXPECT_GE(ClosedByServer(idle, 120000, 2000 - capacity), 2000 - capacity);

    std::string deep;
    for (int level = 0; level < 100000; ++level)
        deep += "<a>";
    std::string garbage(1000000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string malformed[] = {
        "<command_set><user><name>x</name>",
        "<command_set>" + deep,
        "<!DOCTYPE command_set [<!ENTITY e 'x'>]><command_set>&e;</command_set>",
        HostileAsAdministrator("<command type='" + std::string(20000000, 't') + "'/>"),
        HostileAsAdministrator("<command type='get_status' note='" + std::string(33000000, 'a') + "'/>"),
        garbage,
        HostileAsAdministrator("<command type='no_such_command'/><command type='stop_measurement'>" +
                               NamedMeasurement("beside") + "</command>"),
        "<command_set><command type='stop_measurement'>" + NamedMeasurement("beside") + "</command></command_set>",
        std::string("<command_set") + std::string(1, '\0') + "><command type='stop_measurement'/></command_set>",
    };
    int sender = 1;
    for (const std::string &document : malformed) {
        const std::string source = "127.0.9." + std::to_string(sender++);
        reply = app.send(document, 0, source.c_str(), 60000);
        EXPECT_EQ(reply.text.find("<success/>"), std::string::npos) << reply.text.substr(0, 500);
    }
    reply = ask("<command type='get_measurement_list'/>");
    EXPECT_NE(reply.text.find("beside"), std::string::npos) << reply.text;
    // Ten seconds of values at least, the attacks among them.
    EXPECT_TRUE(Eventually([&] { return GapsOf(ask(RecordsOf("beside")).binary, 0).values >= 50; }));

    reply = ask("<command type='stop_measurement'>" + NamedMeasurement("beside") + "</command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    for (int fd : idle)
        close(fd);
    reply = ask(RecordsOf("beside"));
    ASSERT_TRUE(reply.complete);
    const TGaps gaps = GapsOf(reply.binary, 0);
    std::printf("recorded beside the attacks: %zu values, %ld missing, %ld gaps without their mark\n", gaps.values,
                gaps.missing, gaps.unmarked);
    EXPECT_GE(gaps.values, 50u);
    EXPECT_EQ(gaps.missing, 0);
    EXPECT_EQ(gaps.unmarked, 0);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
}

// A log that cannot be written (its file at the file-size limit, as on a
// full disk) never stops measuring: cv2app starts, records, stops and
// reads back as ever, and says once on its error stream that lines are
// lost.
TEST(Cv2appHostileLimits, ALogThatCannotBeWrittenNeverStopsMeasuring)
{
    DaemonProcess daemon(std::vector<std::string>{}, Simulator{OneInputScenario(), "20"});
    Cv2appOptions options = AsInstalled();
    options.file_storage = true;
    options.share_simulator = true;
    // Below the size the log rolls at: it stays full.
    const long long full = 4 * 1024 * 1024;
    options.file_size_limit = full;
    Cv2appProcess app(&daemon, options);
    std::ofstream(app.path("cv2app.log"), std::ios::binary) << std::string(static_cast<std::size_t>(full), '-');
    app.start();
    // Ready when it answers: the log it would say so in stays full.
    ASSERT_TRUE(Eventually([&] {
        return app.send(Cv2appProcess::status_request(), 0, "127.0.0.1", 5000).text.find("<success/>") !=
               std::string::npos;
    }))
        << app.error_log();
    const auto ask = [&](const std::string &commands) {
        return app.send(HostileAsAdministrator(commands), 0, "127.0.0.1", 60000);
    };
    Cv2appReply reply = ask("<command type='set_measurement'><measurement><name>unlogged</name><data><![CDATA[" +
                            Definition("U") + "]]></data></measurement></command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    reply = ask("<command type='start_measurement'>" + NamedMeasurement("unlogged") + "</command>");
    ASSERT_NE((reply.text + reply.binary).find("<success/>"), std::string::npos) << reply.text << reply.binary;
    ASSERT_TRUE(Eventually([&] { return GapsOf(ask(RecordsOf("unlogged")).binary, 0).values >= 100; }));
    reply = ask("<command type='stop_measurement'>" + NamedMeasurement("unlogged") + "</command>");
    ASSERT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    const TGaps gaps = GapsOf(ask(RecordsOf("unlogged")).binary, 0);
    EXPECT_GE(gaps.values, 100u);
    EXPECT_EQ(gaps.unmarked, 0);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
    EXPECT_EQ(app.log().size(), static_cast<std::size_t>(full));
    const std::string errors = app.error_log();
    EXPECT_NE(errors.find("Log lines are lost"), std::string::npos) << errors;
}

// The log rolls at its size into a few older files, so that no flood of
// lines fills the disk the measurements go to (the installed recorder's
// log rolls at 10 MB into five).
TEST(Cv2appHostileLimits, TheLogRollsAtItsSizeIntoAFewOlderFiles)
{
    Cv2appOptions options;
    options.log_roll_size = "64KB";
    options.log_backups = 3;
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready()) << app.log();
    // Each short connection writes lines at the debug level.
    for (int round = 0; round < 200 && !std::ifstream(app.path("cv2app.log.3")); ++round)
        for (int i = 0; i < 50; ++i)
            close(app.open_connection(0, "127.0.0.1"));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), 0);
    EXPECT_TRUE(std::ifstream(app.path("cv2app.log.3")).good());
    EXPECT_FALSE(std::ifstream(app.path("cv2app.log.4")).good());
    for (const char *name : {"cv2app.log", "cv2app.log.1", "cv2app.log.2", "cv2app.log.3"}) {
        struct stat file {};
        ASSERT_EQ(stat(app.path(name).c_str(), &file), 0) << name;
        // The size, and the line that passed it.
        EXPECT_LT(file.st_size, 64 * 1024 + 4096) << name;
    }
}

}  // namespace
