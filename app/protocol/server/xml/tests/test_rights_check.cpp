// The rights check through real command sets: who may run what, and the
// refusal block (one space less at every level, no error id).
#include <gtest/gtest.h>

#include <string>

#include "TProbeCommands.h"
#include "TProtocolFixture.h"

namespace {

// The same sentence covers a missing right, a wrong secret and an unknown user, so a reply does
// not tell which of them it was. The apostrophe is expected in its escaped form.
std::string Refusal(const std::string &type, const std::string &user)
{
    return " <command type='" + type + "'>\n   <result>\n     <failure>User " + user +
            " has no right to perform requested action, or " + user + "&apos;s secret is invalid.</failure>\n"
           "   </result>\n </command>\n";
}

// Installing in the constructor and removing in the destructor ties the probe commands to a single
// test, and they are removed even when an assertion ends the test early.
class RightsCheck : public TProtocolFixture {
protected:
    RightsCheck() { InstallProbeCommands(); }
    ~RightsCheck() override { RemoveProbeCommands(); }
};

TEST_F(RightsCheck, Matrix)
{
    // The user is created and removed again, so one of the cases below can present a secret that
    // used to be valid.
    ASSERT_TRUE(Security()->AddUser("norow_later", "x", ""));
    ASSERT_TRUE(Security()->RemoveUser("norow_later"));
    const std::string listUsers = "<command type='get_user_list'/>";
    const std::string addUser = "<command type='add_user'><user>new</user><secret>n</secret></command>";
    // A case without a user element runs as "anonymous", which is why shownUser is kept apart from
    // what was sent. The refusals include an "anonymous" that sends a secret, and an administrator
    // whose secret is missing or differs only in upper and lower case.
    const struct {
        std::string userElement;
        std::string shownUser;
        std::string command;
        std::string type;
        bool allowed;
    } cases[] = {
        {"<user><name>chief</name><secret>Chief-Secret</secret></user>", "chief", addUser, "add_user", true},
        {"<user><name>chief</name><secret>Chief-Secret</secret></user>", "chief", listUsers, "get_user_list", true},
        {"", "anonymous", listUsers, "get_user_list", true},
        {"", "anonymous", addUser, "add_user", false},
        {"<user><name>anonymous</name><secret>something</secret></user>", "anonymous", listUsers, "get_user_list", false},
        {"<user><name>norow_later</name><secret>x</secret></user>", "norow_later", listUsers, "get_user_list", false},
        {"<user><name>nobody</name></user>", "nobody", listUsers, "get_user_list", false},
        {"<user><name>chief</name><secret>chief-secret</secret></user>", "chief", addUser, "add_user", false},
        {"<user><name>chief</name></user>", "chief", listUsers, "get_user_list", false},
        {"", "anonymous", "<command type='get_status'/>", "get_status", false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so a run that leaves it untouched fails
        // the case.
        bool result = !c.allowed;
        const std::string reply = Run("<command_set>" + c.userElement + c.command + "</command_set>", &result);
        EXPECT_EQ(result, c.allowed) << c.userElement << c.command;
        const std::string head =
            "<command_set_result>\n  <user>\n    <name>" + c.shownUser + "</name>\n    <secret></secret>\n  </user>\n";
        if (c.allowed) {
            // An rfind limited to position 0 asks whether the reply starts with this text. The
            // rest depends on the command and is not compared here, whereas a refusal is compared
            // whole.
            EXPECT_EQ(reply.rfind(head + "  <command type='" + c.type + "'>\n    <result>\n", 0), 0u) << reply;
        } else {
            EXPECT_EQ(reply, head + Refusal(c.type, c.shownUser) +
                                 "  <command_set_error>Not continuing because of the error above</command_set_error>\n"
                                 "</command_set_result>")
                << c.userElement << c.command;
        }
        // An empty answer from XmlLint means it had nothing to object to. Granted and refused
        // replies both go through it.
        EXPECT_EQ(XmlLint(reply), "");
    }
    // Three cases send the add_user command and one of them is allowed, so exactly one row must
    // exist.
    EXPECT_EQ(QueryOne(Directory.Path("security.db"), "SELECT COUNT(*) FROM User WHERE Name='new'"), "1");
    EXPECT_EQ(Log.Count("Chief-Secret"), 0) << "no secret in the log";
}

TEST_F(RightsCheck, AWrongSecretStopsTheParseAtTheFirstCommand)
{
    // What follows the first command's start tag is broken and nested past
    // any limit: a refused user's request never gets that far, an
    // authenticated one's does.
    std::string rest = "<command type='get_user_list'>";
    // A thousand levels are far beyond the limit of 64 that the second half of the test expects to
    // be reported.
    for (int level = 0; level < 1000; ++level)
        rest += "<a>";
    rest += "<<broken";
    const std::string head = "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
    bool result = true;
    // The refusal comes back as a complete result document with no word of a parse error, which
    // shows that the nested part was not read.
    std::string reply = Run("<command_set><user><name>chief</name><secret>wrong</secret></user><description>d"
                            "</description>" + rest,
                            &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, head + Refusal("get_user_list", "chief") +
                         "  <command_set_error>Not continuing because of the error above</command_set_error>\n"
                         "</command_set_result>");
    // With the right secret the parser reads on and reaches the nesting limit before it gets to
    // the broken tag. The reply is then the bare error text instead of a result document.
    reply = Run("<command_set><user><name>chief</name><secret>Chief-Secret</secret></user>" + rest, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, "document nested deeper than 64 elements at line 1");
}

TEST_F(RightsCheck, ASecretWithAnEntityReferenceIsCheckedWhole)
{
    // The database takes the secret as plain text, while the requests below carry the same
    // characters as entity references. The two match only if the parser's pieces are joined again.
    ASSERT_TRUE(Security()->AddUser("amp", "a&b<c", ""));
    ASSERT_TRUE(Security()->AddRight("amp", 1, 30));
    bool result = false;
    std::string reply = Run(As("amp", "a&amp;b&lt;c", "<command type='get_user_list'/>"), &result);
    EXPECT_TRUE(result) << reply;
    // Only the last run ("c") or the first ("a") must not authenticate.
    for (const char *part : {"c", "a", "&lt;c"}) {
        // Turns the check round: the stored secret becomes one piece while the request still sends
        // the whole. If only the last piece were compared, the stored "c" would let the user in.
        // ChangeSecret takes plain text, hence the translation of the third piece.
        ASSERT_TRUE(Security()->ChangeSecret("amp", part[0] == '&' ? "<c" : part));
        reply = Run(As("amp", "a&amp;b&lt;c", "<command type='get_user_list'/>"), &result);
        EXPECT_FALSE(result) << part;
    }
}

TEST_F(RightsCheck, AWildcardRightCoversEveryCommandAndCapability)
{
    ASSERT_TRUE(Security()->AddUser("ops", "o", ""));
    bool result = true;
    // Shows first that the user has no rights, so the success below can come only from the
    // wildcard.
    Run(As("ops", "o", "<command type='get_user_list'/>"), &result);
    EXPECT_FALSE(result);
    // The number 1 is the wildcard for the capability as well as for the command, so two unrelated
    // commands must pass in one set.
    ASSERT_TRUE(Security()->AddRight("ops", 1, 1));
    Run(As("ops", "o", "<command type='get_user_list'/><command type='get_status'/>"), &result);
    EXPECT_TRUE(result);
}

}  // namespace
