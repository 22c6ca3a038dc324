// add_user, remove_user, change_secret and get_user_list through command
// sets of the administrator.
#include <gtest/gtest.h>

#include <string>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

// Sets of user commands run as the administrator and are checked by their replies, by SQL on the
// security database file and by trying to log in. The login check is needed because secrets are
// stored hashed, so a query cannot tell which secret is valid. It works only for a user who holds
// the right that Authenticates asks about, so tests call AddRight first. After a failed command
// the set ends with UserStopLine.
const std::string UserHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string UserStopLine = "  <command_set_error>Not continuing because of the error above</command_set_error>\n";

// The result carries its own indentation: get_user_list answers success at six spaces, the
// commands that change users at four.
std::string UserCommand(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

class UserCommands : public TProtocolFixture {
protected:
    bool Authenticates(const std::string &user, const std::string &secret)
    {
        // The user holds the right on get_user_list: only the secret decides.
        std::string message;
        // The pair 30, 1 has to match the 1, 30 given to AddRight, which takes it in the other
        // order. The message is required by the call and not looked at.
        return Security()->CheckAccess(user.c_str(), secret.c_str(), 30, 1, message);
    }
    // Values come back as text, so counts are compared with "0" or "1".
    std::string Db(const std::string &sql) { return QueryOne(Directory.Path("security.db"), sql); }
};

TEST_F(UserCommands, AddListChangeAndRemove)
{
    bool result = false;
    std::string reply = Run(AsAdministrator("<command type='add_user'><user>ann</user><secret>first</secret>"
                                            "<description>Ann's login</description></command>"
                                            "<command type='add_user'><user>bob</user><secret>b</secret></command>"
                                            "<command type='get_user_list'/>"),
                            &result);
    EXPECT_TRUE(result);
    std::string list = "      <success/>\n";
    // chief and anonymous exist before the set runs; new users follow in the order they were
    // added. The six asterisks are the same for "first" and "b", so they do not give away a
    // secret's length.
    const char *names[] = {"chief", "anonymous", "ann", "bob"};
    for (int i = 0; i < 4; ++i)
        list += "      <user id='" + std::to_string(i) + "'>\n        <name>" + names[i] +
                "</name>\n        <secret>******</secret>\n      </user>\n";
    EXPECT_EQ(reply, UserHeader + UserCommand("add_user", "    <success/>\n") +
                         UserCommand("add_user", "    <success/>\n") + UserCommand("get_user_list", list) +
                         "</command_set_result>");
    EXPECT_EQ(Db("SELECT Description FROM User WHERE Name='ann'"), "Ann's login");
    EXPECT_EQ(Db("SELECT Description FROM User WHERE Name='bob'"), "No description provided");
    EXPECT_EQ(Db("SELECT COUNT(*) FROM User WHERE Secret IN ('first', 'b')"), "0") << "secrets are hashed";
    ASSERT_TRUE(Security()->AddRight("ann", 1, 30));
    EXPECT_TRUE(Authenticates("ann", "first"));

    reply = Run(AsAdministrator("<command type='change_secret'><user>ann</user><new_secret>second</new_secret></command>"),
                &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply, UserHeader + UserCommand("change_secret", "    <success/>\n") + "</command_set_result>");
    EXPECT_TRUE(Authenticates("ann", "second"));
    // This secret was accepted just before the change, so the check also fails if that earlier
    // acceptance were still remembered.
    EXPECT_FALSE(Authenticates("ann", "first"));

    reply = Run(AsAdministrator("<command type='remove_user'><user>ann</user></command>"
                                "<command type='remove_user'><user>never-was</user></command>"),
                &result);
    // Removing never-was, a user who does not exist, counts as success too.
    EXPECT_TRUE(result);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM User WHERE Name='ann'"), "0");
    // ann held a right, so this shows that removing a user takes the rights along.
    EXPECT_EQ(Db("SELECT COUNT(*) FROM AccessRight WHERE UserId NOT IN (SELECT Id FROM User)"), "0");
}

TEST_F(UserCommands, FailuresAndRefusedSecrets)
{
    // kept is the existing user for the cases of a duplicate name and of a change without a
    // secret; the last check shows that the old secret survived them.
    ASSERT_TRUE(Security()->AddUser("kept", "k", ""));
    ASSERT_TRUE(Security()->AddRight("kept", 1, 30));
    // A missing and an empty secret give the same message. The wording is compared exactly, and
    // remove_user says "User not specified" where the others say "User was not specified".
    const struct {
        std::string command;
        std::string type;
        std::string message;
    } cases[] = {
        {"<command type='add_user'><secret>s</secret></command>", "add_user", "User was not specified"},
        {"<command type='add_user'><user>kept</user><secret>s</secret></command>", "add_user", "Unable to add user"},
        {"<command type='add_user'><user>open</user></command>", "add_user", "Secret was not specified"},
        {"<command type='add_user'><user>open</user><secret></secret></command>", "add_user", "Secret was not specified"},
        {"<command type='remove_user'/>", "remove_user", "User not specified"},
        {"<command type='change_secret'><new_secret>n</new_secret></command>", "change_secret", "User was not specified"},
        {"<command type='change_secret'><user>ghost</user><new_secret>n</new_secret></command>", "change_secret",
         "Unable to change secret, does user exist?"},
        {"<command type='change_secret'><user>kept</user></command>", "change_secret", "Secret was not specified"},
    };
    for (const auto &c : cases) {
        bool result = true;
        EXPECT_EQ(Run(AsAdministrator(c.command), &result),
                  UserHeader + UserCommand(c.type, "    <failure>" + c.message + "</failure>\n") + UserStopLine +
                      "</command_set_result>")
            << c.command;
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(Db("SELECT COUNT(*) FROM User WHERE Name='open'"), "0");
    EXPECT_TRUE(Authenticates("kept", "k"));
}

TEST_F(UserCommands, AnonymousMayHaveAnEmptySecret)
{
    bool result = false;
    // The removal has to come first, since adding a name that exists fails.
    Run(AsAdministrator("<command type='remove_user'><user>anonymous</user></command>"
                        "<command type='add_user'><user>anonymous</user></command>"),
        &result);
    EXPECT_TRUE(result);
    // The right went with the removed user, so the new anonymous needs it again before it may list
    // users.
    ASSERT_TRUE(Security()->AddRight("anonymous", 1, 30));
    Run("<command_set><command type='get_user_list'/></command_set>", &result);
    EXPECT_TRUE(result);
    // The same request without new_secret fails for kept with "Secret was not specified"; only the
    // name anonymous makes the difference.
    Run(AsAdministrator("<command type='change_secret'><user>anonymous</user></command>"), &result);
    EXPECT_TRUE(result);
}

TEST_F(UserCommands, ASplitNameIsStoredWhole)
{
    bool result = false;
    // An XML parser may deliver text in several pieces around references such as &#246; and &amp;,
    // so the name has to be joined and not overwritten by its last piece.
    Run(AsAdministrator("<command type='add_user'><user>J&#246;rg &amp; Co</user><secret>p&amp;q</secret></command>"),
        &result);
    EXPECT_TRUE(result);
    // Character 246 is stored as UTF-8, the two bytes c3 b6.
    EXPECT_EQ(Db("SELECT COUNT(*) FROM User WHERE Name='J\xc3\xb6rg & Co'"), "1");
}

}  // namespace
