// cv2app's command server under load, for correctness only: 32 clients for
// 5 s, half of them anonymous, half as the administrator alternating the
// old and the new secret, while the administrator's secret is changed in
// the middle. Every request gets a whole reply (none refused below the
// per-address limit, none lost), each decided by the secret in force when it
// was sent, none echoing a secret; afterwards no file cv2app wrote holds
// a secret.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"

namespace {

using TClock = std::chrono::steady_clock;

struct TRoundTrip {
    bool anonymous = false;
    bool oldSecret = false;
    TClock::time_point sent, answered;
    Cv2appReply reply;
};

std::string UserListWithSecret(const std::string &secret)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" + secret +
           "</secret></user><command type='get_user_list'/></command_set>";
}

bool Succeeded(const Cv2appReply &reply)
{
    return reply.text.find("<success/>") != std::string::npos &&
           reply.text.find("has no right") == std::string::npos;
}

bool Refused(const Cv2appReply &reply)
{
    return reply.text.find("has no right to perform requested action") != std::string::npos &&
           reply.text.find("<success/>") == std::string::npos;
}

// Every regular file below dir, with its path.
void Files(const std::string &dir, std::vector<std::string> &paths)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            Files(path, paths);
        else if (S_ISREG(info.st_mode))
            paths.push_back(path);
    }
    closedir(d);
}

}  // namespace

TEST(Cv2appLoad, RepliesUnderLoadFollowTheSecretInForceWhenSent)
{
    const std::string oldSecret = Cv2appProcess::AdministratorSecret;
    const std::string newSecret = "Load-Test-New-Secret-7f3a";
    Cv2appOptions options;
    options.log_level = "INFO";
    Cv2appProcess app(nullptr, options);
    ASSERT_TRUE(app.start_and_wait_ready());

    constexpr int kClients = 32;
    const auto start = TClock::now();
    const auto end = start + std::chrono::seconds(5);
    std::vector<std::vector<TRoundTrip>> trips(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            // Each client from an address of its own, as PCs on a network
            // are: one address holds only its share of the connections.
            const std::string source = "127.0.0." + std::to_string(10 + c);
            bool old = true;
            while (TClock::now() < end) {
                TRoundTrip trip;
                trip.anonymous = c % 2 == 0;
                trip.oldSecret = old;
                old = !old;
                const std::string document =
                    trip.anonymous ? "<command_set><command type='get_device_info'/></command_set>"
                                   : UserListWithSecret(trip.oldSecret ? oldSecret : newSecret);
                trip.sent = TClock::now();
                trip.reply = app.send(document, 0, source.c_str(), 30000);
                trip.answered = TClock::now();
                trips[c].push_back(std::move(trip));
            }
        });
    std::this_thread::sleep_until(start + std::chrono::milliseconds(2500));
    const auto changeSent = TClock::now();
    const Cv2appReply change = app.send(std::string("<command_set><user><name>") + Cv2appProcess::Administrator +
                                        "</name><secret>" + oldSecret +
                                        "</secret></user><command type='change_secret'><user>" +
                                        Cv2appProcess::Administrator + "</user><new_secret>" + newSecret +
                                        "</new_secret></command></command_set>");
    const auto changeAnswered = TClock::now();
    for (std::thread &client : clients)
        client.join();
    ASSERT_TRUE(change.complete && Succeeded(change)) << change.text;

    long before = 0, after = 0, anonymous = 0;
    for (int c = 0; c < kClients; ++c)
        for (const TRoundTrip &trip : trips[c]) {
            ASSERT_TRUE(trip.reply.complete) << "client " << c << ": " << trip.reply.text;
            ASSERT_NE(trip.reply.text.find("</command_set_result>"), std::string::npos) << trip.reply.text;
            EXPECT_EQ(trip.reply.text.find(oldSecret), std::string::npos) << "a secret echoed";
            EXPECT_EQ(trip.reply.text.find(newSecret), std::string::npos) << "a secret echoed";
            if (trip.anonymous) {
                EXPECT_TRUE(Succeeded(trip.reply)) << trip.reply.text;
                ++anonymous;
            } else if (trip.answered < changeSent) {
                EXPECT_EQ(Succeeded(trip.reply), trip.oldSecret) << "before the change: " << trip.reply.text;
                EXPECT_EQ(Refused(trip.reply), !trip.oldSecret) << trip.reply.text;
                ++before;
            } else if (trip.sent > changeAnswered) {
                EXPECT_EQ(Succeeded(trip.reply), !trip.oldSecret) << "after the change: " << trip.reply.text;
                EXPECT_EQ(Refused(trip.reply), trip.oldSecret) << trip.reply.text;
                ++after;
            } else {
                // Sent while the change was under way: either decision.
                EXPECT_TRUE(Succeeded(trip.reply) || Refused(trip.reply)) << trip.reply.text;
            }
        }
    EXPECT_GT(anonymous, 32);
    EXPECT_GT(before, 16);
    EXPECT_GT(after, 16);

    app.signal(SIGTERM);
    EXPECT_EQ(0, app.wait_exit());
    // No file cv2app wrote (databases, their logs, its own log) holds a
    // secret; the configuration the test wrote names the initial one.
    std::vector<std::string> paths;
    Files(app.dir(), paths);
    ASSERT_FALSE(paths.empty());
    for (const std::string &path : paths) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str().find(newSecret), std::string::npos) << path;
        if (path.size() < 17 || path.compare(path.size() - 17, 17, "configuration.xml") != 0) {
            EXPECT_EQ(bytes.str().find(oldSecret), std::string::npos) << path;
        }
    }
}
