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
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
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
int ClosedByServer(const std::vector<int> &fds, int timeout_ms)
{
    std::vector<pollfd> open;
    for (int fd : fds)
        open.push_back(pollfd{fd, POLLIN, 0});
    int closed = 0;
    char scratch[256];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!open.empty() && std::chrono::steady_clock::now() < end) {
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

TEST_F(Cv2appHostile, TricklingClientsOfOneAddressAreRefusedOrCutAndTheAdministratorIsAnswered)
{
    // 100 clients from one address that send a byte now and then and never
    // finish: past the address's 16 they are closed at once, the 16 are cut
    // at the deadline; none holds a worker, so get_status is answered.
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = App->open_connection(0, "127.0.0.2");
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        for (int round = 0; trickling && round < 600; ++round) {
            for (int fd : slow)
                send(fd, "<", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 5; ++i) {
        Cv2appReply reply = Send("<command type='get_status'/>");
        EXPECT_NE(reply.text.find("<success/>"), std::string::npos) << reply.text;
    }
    const int closed = ClosedByServer(slow, 30000);
    trickling = false;
    trickle.join();
    for (int fd : slow)
        close(fd);
    EXPECT_EQ(closed, 100);
    EXPECT_TRUE(App->log_contains("Request from 127.0.0.2 given up: not complete within " +
                                  std::to_string(DeadlineMs) + " ms of its first byte"));
    const std::string log = App->log();
    const std::regex cut("Request from 127.0.0.2 given up: not complete within");
    const std::regex refused("Connection from 127.0.0.2 closed: 16 connections from this address are served already");
    const auto count = [&](const std::regex &line) {
        return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
    };
    // Refusals and cuts alike: the first few of a kind are written, the
    // rest folded.
    EXPECT_GE(count(refused), 1);
    EXPECT_LE(count(refused), 5);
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

}  // namespace
