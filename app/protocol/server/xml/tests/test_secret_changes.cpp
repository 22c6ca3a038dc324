// A secret, a user or a right changed through the commands takes effect on
// the very next command set, although a user's secret that passed once is
// then answered from the verified-credential cache.
#include <gtest/gtest.h>

#include <string>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"
#include "database/optimized_sqlite/TSecretHash.h"

namespace {

// The tests tell the two ways of checking a secret apart through Slow(): a count that stays the
// same means the cache answered, a higher one means the full check ran. Passes() sends a real
// command set, so a changed secret or right is seen as a client would see it.
class SecretChanges : public TProtocolFixture {
protected:
    // ann may list the users (get_user_list, 30, on capability 1).
    void AddAnn()
    {
        ASSERT_TRUE(Security()->AddUser("ann", "Ann-First", "test user"));
        ASSERT_TRUE(Security()->AddRight("ann", 1, 30));
    }
    // Whether the user's command set ran; a refusal must name the reason.
    bool Passes(const std::string &user, const std::string &secret)
    {
        // get_user_list is the one command that ann has a right to, so a refusal comes from the
        // change under test and not from a right she never had.
        const std::string reply = Run(As(user, secret, "<command type='get_user_list'/>"));
        const bool passed = reply.find("<success/>") != std::string::npos;
        EXPECT_TRUE(passed || reply.find("has no right to perform requested action") != std::string::npos) << reply;
        // An empty secret would be found at the start of any reply. The control character searched
        // for instead is not allowed in XML 1.0 text and so stands for "not found".
        EXPECT_EQ(reply.find(secret.empty() ? std::string("\x01") : secret), std::string::npos)
            << "the reply echoes the secret";
        return passed;
    }
    unsigned long long Slow()
    {
        // The cast is to a reference, so another database class behind the interface ends the test
        // with an exception instead of giving a wrong count.
        return dynamic_cast<TFastSQLiteSecurityDatabase &>(*Security()).GetSlowCheckCount();
    }
    // For changes that must succeed. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Admin(const std::string &commands)
    {
        bool result = false;
        const std::string reply = Run(AsAdministrator(commands), &result);
        EXPECT_TRUE(result) << reply;
        return reply;
    }
};

TEST_F(SecretChanges, TheOldSecretIsRefusedAtOnceAndTheNewOneAccepted)
{
    // Only security is selected, so the other two databases keep their content.
    const std::string reset = "<command type='reset_database'><description>fresh</description><security/></command>";
    // Who makes the change with what, and whose secret it changes.
    const struct {
        const char *name;
        std::string changer, changerSecret, commands;
        std::string user, oldSecret, newSecret;
    } cases[] = {
        {"change_secret", Administrator, AdministratorSecret,
         "<command type='change_secret'><user>ann</user><new_secret>Ann-Second</new_secret></command>", "ann",
         "Ann-First", "Ann-Second"},
        {"security_database_command", Administrator, AdministratorSecret,
         "<command type='security_database_command'><description>new secret</description><data>"
         "UPDATE User SET Secret='" +
             TSecretHash::Hash("Ann-Third") + "' WHERE Name='ann'</data></command>",
         "ann", "Ann-First", "Ann-Third"},
        // The administrator's changed secret is cached; the reset brings
        // back the configured one.
        {"reset_database", Administrator, "Chief-Changed", reset, Administrator, "Chief-Changed",
         AdministratorSecret},
    };
    // Each round first gets the old secret into the cache, then changes it, then tries both. The
    // SQL case writes a hash, as the Secret column does not take the plain text, and changes the
    // row without going through change_secret.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AddAnn();
        if (c.user == Administrator) {
            // For the reset case the administrator first gets a secret other than the configured
            // one. Otherwise old and new would be the same and the reset would change nothing
            // visible.
            ASSERT_TRUE(Security()->ChangeSecret(Administrator, c.oldSecret.c_str()));
        }
        ASSERT_TRUE(Passes(c.user, c.oldSecret));
        // Read after the first pass, which may still need the full check. The pass that follows
        // must leave the count where it is.
        const unsigned long long cached = Slow();
        ASSERT_TRUE(Passes(c.user, c.oldSecret));
        ASSERT_EQ(Slow(), cached) << "the second pass comes from the cache";
        bool result = false;
        const std::string reply = Run(As(c.changer, c.changerSecret, c.commands), &result);
        ASSERT_TRUE(result) << reply;
        // The order matters: the old secret is tried right after the change, while the cache may
        // still know it, and once more after the new one has passed twice and taken its place.
        EXPECT_FALSE(Passes(c.user, c.oldSecret));
        EXPECT_TRUE(Passes(c.user, c.newSecret));
        EXPECT_TRUE(Passes(c.user, c.newSecret));
        EXPECT_FALSE(Passes(c.user, c.oldSecret));
        // Makes room for the next AddAnn(). After the reset case ann is already gone, and
        // remove_user is still expected to succeed.
        Admin("<command type='remove_user'><user>ann</user></command>");
    }
}

TEST_F(SecretChanges, ARemovedUserOrARemovedRightIsRefusedAtOnce)
{
    const struct {
        const char *name;
        std::string command;
    } cases[] = {
        {"remove_user", "<command type='remove_user'><user>ann</user></command>"},
        {"remove_right", "<command type='remove_right'><user>ann</user><command>30</command><capability>1</capability>"
                         "</command>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AddAnn();
        ASSERT_TRUE(Passes("ann", "Ann-First"));
        // The second pass makes sure that the change meets a user whose secret is already in the
        // cache.
        ASSERT_TRUE(Passes("ann", "Ann-First"));
        Admin(c.command);
        EXPECT_FALSE(Passes("ann", "Ann-First"));
        // After the remove_right case ann still exists and has to go before the next round adds
        // her. After the remove_user case there is nothing left to remove, so the result is not
        // checked.
        Security()->RemoveUser("ann");
    }
}

TEST_F(SecretChanges, AWrongSecretAfterARightOneIsRefusedTheSlowWay)
{
    AddAnn();
    ASSERT_TRUE(Passes("ann", "Ann-First"));
    // Near misses of the cached secret: another case, one character more, nothing at all and the
    // first letter missing. None may be answered from the cache, so the count has to rise each
    // time.
    for (const char *wrong : {"Ann-first", "Ann-First!", "", "nn-First"}) {
        const unsigned long long slow = Slow();
        EXPECT_FALSE(Passes("ann", wrong)) << wrong;
        EXPECT_GT(Slow(), slow) << wrong;
    }
    const unsigned long long slow = Slow();
    // The wrong attempts must not push the right secret out of the cache: it still passes without
    // another full check.
    EXPECT_TRUE(Passes("ann", "Ann-First"));
    EXPECT_EQ(Slow(), slow);
}

// A command set's commands are checked one after another against what the
// commands before them changed, though the set's reads share one view of
// the security database.
TEST_F(SecretChanges, ACommandSeesWhatTheCommandsBeforeItInItsSetChanged)
{
    const std::string userList = "<command type='get_user_list'/>";
    const struct {
        const char *name;
        std::string change;
    } cases[] = {
        {"the administrator's own secret changed",
         std::string("<command type='change_secret'><user>") + Administrator +
             "</user><new_secret>Chief-Changed</new_secret></command>"},
        {"the administrator's right removed",
         std::string("<command type='remove_right'><user>") + Administrator +
             "</user><command>1</command><capability>1</capability></command>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Read first, so that the set's view of the database is older than
        // the change.
        const std::string reply = Run(AsAdministrator(userList + c.change + userList));
        // The last block of this type belongs to the second list, and the two searches that start
        // from it leave out the first list, which did succeed.
        const std::string::size_type second = reply.rfind("<command type='get_user_list'>");
        ASSERT_NE(second, std::string::npos) << reply;
        EXPECT_NE(reply.find("<success/>"), std::string::npos) << reply;
        EXPECT_NE(reply.find("has no right to perform requested action", second), std::string::npos) << reply;
        EXPECT_EQ(reply.find("<success/>", second), std::string::npos) << reply;
        // Brings back the administrator's secret and right for the next case. It goes straight to
        // the database because the administrator can no longer run commands at this point.
        ASSERT_TRUE(Security()->ResetDatabase());
    }
    const std::string rename = "<command type='security_database_command'><description>rename</description><data>"
                               "UPDATE Data SET Value='Renamed' WHERE Name='DeviceName'</data></command>";
    const std::string info = "<command type='get_device_info'/>";
    // The same question before and after the change within one set: the first answer must carry
    // the old name and the second the new one, so the shared view has to be renewed in between.
    const std::string reply = Run(AsAdministrator(info + rename + info));
    const std::string::size_type first = reply.find("<name>CV2</name>");
    ASSERT_NE(first, std::string::npos) << reply;
    // The search starts at the old name, so the new one has to come after it.
    EXPECT_NE(reply.find("<name>Renamed</name>", first), std::string::npos) << reply;
}

}  // namespace
