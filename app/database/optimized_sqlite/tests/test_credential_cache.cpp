// The verified-credential cache beside the slow salted-hash check: what it
// answers, what always goes the slow way, its age limit on a test clock,
// its size limit, and that neither a secret nor its key is ever written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TCredentialCache.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"
#include "database/optimized_sqlite/TSecretHash.h"

namespace {

const std::string CredentialScriptsDir = PQ_DEFAULT_SCRIPTS_DIR;

// A clock that moves only when the test says so.
struct TTestClock {
    std::chrono::steady_clock::time_point Now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    TCredentialCache::TClock Function()
    {
        return [this] { return Now; };
    }
};

class CredentialCacheTest : public ::testing::Test {
protected:
    CredentialCacheTest()
    {
        Defaults.SecurityScript = CredentialScriptsDir + "/default_security.sql";
        Defaults.DataScript = CredentialScriptsDir + "/default_data.sql";
        Defaults.AdministratorName = "chief";
        Defaults.AdministratorSecret = "Initial-Chief-Secret";
        Database = std::make_unique<TFastSQLiteSecurityDatabase>(Directory.Path("cv2app_security.db"), Defaults);
        Database->GetCredentialCache().SetClock(Clock.Function());
        EXPECT_TRUE(Database->AddUser("ann", "Ann-Secret", "test user"));
        EXPECT_TRUE(Database->AddRight("ann", 1, 30));
    }
    bool Check(const char *user, const char *secret, int command = 30)
    {
        std::string message;
        return Database->CheckAccess(user, secret, command, 1, message);
    }
    unsigned long long Slow() const { return Database->GetSlowCheckCount(); }

    TLogCapture Log;
    TTestDirectory Directory;
    TSecurityDefaults Defaults;
    TTestClock Clock;
    std::unique_ptr<TFastSQLiteSecurityDatabase> Database;
};

TEST_F(CredentialCacheTest, ARightSecretIsCheckedSlowlyOnceAndAWrongOneAlways)
{
    const unsigned long long before = Slow();
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_EQ(Slow(), before + 1);
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_EQ(Slow(), before + 1) << "answered from the cache";

    // A wrong secret after the right one: refused, and the slow way each time.
    for (const char *wrong : {"ann-secret", "Ann-Secret ", "", "Ann-Secre"}) {
        const unsigned long long slow = Slow();
        EXPECT_FALSE(Check("ann", wrong)) << wrong;
        EXPECT_EQ(Slow(), slow + 1) << wrong;
    }
    EXPECT_FALSE(Check("ann", "Wrong"));
    EXPECT_FALSE(Check("ann", "Wrong"));
    // The failures entered nothing; the right secret still passes.
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    // The rights are read every time: the cache passes no command the user
    // lacks.
    EXPECT_FALSE(Check("ann", "Ann-Secret", 15));
    // "anonymous" goes the same way with its empty secret.
    const unsigned long long slow = Slow();
    EXPECT_TRUE(Check("anonymous", "", 15));
    EXPECT_TRUE(Check("anonymous", "", 15));
    EXPECT_EQ(Slow(), slow + 1);
    EXPECT_FALSE(Check("anonymous", "x", 15));
    // No row, no pass, whatever was cached for a name before.
    EXPECT_FALSE(Check("nobody", ""));
}

// Every change through the database object forgets at once; an entry
// whose stored hash changed under it (an outside write) is never used.
TEST_F(CredentialCacheTest, EveryChangeOfAUserASecretOrARightTakesEffectAtOnce)
{
    const struct {
        const char *name;
        std::function<bool(TFastSQLiteSecurityDatabase &)> change;
        const char *newSecret;  // null: ann passes with no secret any more
    } cases[] = {
        {"ChangeSecret", [](TFastSQLiteSecurityDatabase &d) { return d.ChangeSecret("ann", "Ann-New"); }, "Ann-New"},
        {"administrative SQL",
         [](TFastSQLiteSecurityDatabase &d) {
             const std::string sql = "UPDATE User SET Secret='" + TSecretHash::Hash("Ann-Sql") + "' WHERE Name='ann'";
             return d.ExecuteCommand(sql.c_str());
         },
         "Ann-Sql"},
        {"RemoveUser", [](TFastSQLiteSecurityDatabase &d) { return d.RemoveUser("ann"); }, nullptr},
        {"RemoveRight", [](TFastSQLiteSecurityDatabase &d) { return d.RemoveRight("ann", 1, 30); }, nullptr},
        {"ResetDatabase", [](TFastSQLiteSecurityDatabase &d) { return d.ResetDatabase(); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Database->ExecuteCommand("DELETE FROM User WHERE Name='ann'"));
        ASSERT_TRUE(Database->AddUser("ann", "Ann-Secret", "test user"));
        ASSERT_TRUE(Database->AddRight("ann", 1, 30));
        ASSERT_TRUE(Check("ann", "Ann-Secret"));
        ASSERT_TRUE(Check("ann", "Ann-Secret"));
        ASSERT_TRUE(c.change(*Database));
        EXPECT_FALSE(Check("ann", "Ann-Secret"));
        if (c.newSecret != nullptr) {
            EXPECT_TRUE(Check("ann", c.newSecret));
            EXPECT_TRUE(Check("ann", c.newSecret));
            EXPECT_FALSE(Check("ann", "Ann-Secret"));
        }
    }
    // After the reset the administrator is back with the configured secret.
    EXPECT_TRUE(Check("chief", "Initial-Chief-Secret", 15));
}

TEST_F(CredentialCacheTest, AnEntryOlderThanItsLimitIsCheckedAgainTheSlowWay)
{
    ASSERT_TRUE(Check("ann", "Ann-Secret"));
    const unsigned long long entered = Slow();
    Clock.Now += TCredentialCache::Lifetime - std::chrono::seconds(1);
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_EQ(Slow(), entered) << "still young enough";
    Clock.Now += std::chrono::seconds(1);
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_EQ(Slow(), entered + 1) << "at its age limit it is checked again";
    EXPECT_TRUE(Check("ann", "Ann-Secret"));
    EXPECT_EQ(Slow(), entered + 1) << "and entered anew";
}

// The limit on its own: entries are made for stored texts that need no
// slow hash, so 1025 users cost nothing.
TEST(CredentialCacheLimit, The1025thUserPushesOutTheLeastRecentlyUsed)
{
    TCredentialCache cache;
    const auto name = [](std::size_t i) { return "user" + std::to_string(i); };
    for (std::size_t i = 0; i < TCredentialCache::Capacity; ++i)
        cache.Enter(name(i), "s" + std::to_string(i), "stored" + std::to_string(i));
    EXPECT_EQ(cache.Size(), TCredentialCache::Capacity);
    // user1 is used, so user0 and then user2 are the oldest.
    EXPECT_TRUE(cache.Verified(name(1), "s1", "stored1"));
    cache.Enter(name(1024), "s1024", "stored1024");
    EXPECT_EQ(cache.Size(), TCredentialCache::Capacity);
    EXPECT_FALSE(cache.Verified(name(0), "s0", "stored0"));
    EXPECT_TRUE(cache.Verified(name(1), "s1", "stored1"));
    EXPECT_TRUE(cache.Verified(name(2), "s2", "stored2"));
    EXPECT_TRUE(cache.Verified(name(1024), "s1024", "stored1024"));
    cache.Enter(name(1025), "s1025", "stored1025");
    EXPECT_FALSE(cache.Verified(name(3), "s3", "stored3"));
    EXPECT_TRUE(cache.Verified(name(2), "s2", "stored2"));
    // An entry matches only its own user, secret and stored hash.
    EXPECT_FALSE(cache.Verified(name(2), "s3", "stored2"));
    EXPECT_FALSE(cache.Verified(name(2), "s2", "stored3"));
    EXPECT_FALSE(cache.Verified(name(4), "s2", "stored2"));
    cache.Forget(name(2));
    EXPECT_FALSE(cache.Verified(name(2), "s2", "stored2"));
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
}

// The server's workers check at the same time: each works on its own copy
// of the keyed MAC, so every right secret hits and every wrong one misses,
// whichever threads run together.
TEST(CredentialCacheThreads, ChecksOfSeveralThreadsAtOnceAnswerAsOneThreadWould)
{
    TCredentialCache cache;
    const int users = 8;
    for (int i = 0; i < users; ++i)
        cache.Enter("user" + std::to_string(i), "s" + std::to_string(i), "stored" + std::to_string(i));
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < users; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const int i = (t + round) % users;
                const std::string user = "user" + std::to_string(i), stored = "stored" + std::to_string(i);
                if (!cache.Verified(user, "s" + std::to_string(i), stored))
                    ++wrongAnswers;
                if (cache.Verified(user, "s" + std::to_string(i + 1), stored))
                    ++wrongAnswers;
            }
        });
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(cache.Hits(), static_cast<unsigned long long>(users) * 200);
    EXPECT_EQ(cache.Misses(), static_cast<unsigned long long>(users) * 200);
}

std::string Hex(const std::vector<unsigned char> &bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

TEST_F(CredentialCacheTest, NeitherASecretNorTheKeyIsWritten)
{
    ASSERT_TRUE(Database->AddUser("bob", "Bob-Known-Secret", "test user"));
    ASSERT_TRUE(Database->AddRight("bob", 1, 30));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Check("bob", "Bob-Known-Secret"));
        EXPECT_TRUE(Check("ann", "Ann-Secret"));
        EXPECT_FALSE(Check("bob", "Bob-Wrong-Guess"));
    }
    ASSERT_TRUE(Database->ChangeSecret("bob", "Bob-Second-Secret"));
    EXPECT_TRUE(Check("bob", "Bob-Second-Secret"));
    const std::vector<unsigned char> key = Database->GetCredentialCache().KeyForTests();
    ASSERT_EQ(key.size(), 32u);
    EXPECT_NE(key, std::vector<unsigned char>(32, 0));
    const std::string raw(key.begin(), key.end()), hex = Hex(key);
    Database.reset();
    std::vector<std::string> texts = {Log.Text()};
    for (const std::string &name : Directory.Entries())
        texts.push_back(ReadFile(Directory.Path(name)));
    ASSERT_GE(texts.size(), 2u);
    for (const std::string &text : texts) {
        for (const char *secret :
             {"Bob-Known-Secret", "Bob-Wrong-Guess", "Bob-Second-Secret", "Ann-Secret", "Initial-Chief-Secret"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(text.find(raw), std::string::npos) << "the key's bytes";
        EXPECT_EQ(text.find(hex), std::string::npos) << "the key in hexadecimal";
    }
}

}  // namespace
