// add_right, remove_right and get_rights through command sets of the
// administrator.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

const std::string RightsHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string RightsStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
const std::string RightsTrailer = "</command_set_result>";

// The result is inserted unchanged, indentation included, because it differs by command: the
// success line of add_right and remove_right has four spaces, that of get_rights six.
std::string RightsCommand(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

// Takes the command before the capability, while AddRight and RemoveRight of the database take the
// capability first. Right("ops", "21", "5") asks for the same right as AddRight("ops", 5, 21).
std::string Right(const std::string &user, const std::string &command, const std::string &capability,
                  const std::string &type = "add_right")
{
    return "<command type='" + type + "'><user>" + user + "</user><command>" + command +
           "</command><capability>" + capability + "</capability></command>";
}

class RightsCommands : public TProtocolFixture {
protected:
    // Gives each test a user "ops" who holds no rights yet.
    RightsCommands() { Security()->AddUser("ops", "o", ""); }
    // Lists the user's rights as command/capability pairs in sorted order, such as "21/1 22/7".
    // The joins turn row ids into the identifiers that the commands use. Over no rows group_concat
    // gives NULL, which coalesce makes an empty string.
    std::string Rights(const std::string &user = "ops")
    {
        return QueryOne(Directory.Path("security.db"),
                        "SELECT coalesce(group_concat(c, ' '), '') FROM (SELECT Command.Identifier || '/' || Capability.Identifier "
                        "AS c FROM AccessRight, Command, Capability WHERE Command.Id=AccessRight.CommandId AND "
                        "Capability.Id=AccessRight.CapabilityId AND AccessRight.UserId=(SELECT Id FROM User WHERE "
                        "Name='" + user + "') ORDER BY Command.Identifier, Capability.Identifier)");
    }
};

TEST_F(RightsCommands, AddRightReadsWildcardsNumbersAndDefaults)
{
    // An asterisk, a missing capability and a text without a leading number are all stored as 1,
    // the wildcard. Otherwise the leading digits count, so "7abc" is stored as 7 and "24 " as 24.
    const struct {
        std::string command;
        std::string stored;
    } cases[] = {
        {Right("ops", "*", "*"), "1/1"},
        {"<command type='add_right'><user>ops</user><command>21</command></command>", "21/1"},
        {Right("ops", "22", "7abc"), "22/7"},
        {Right("ops", "23", "many"), "23/1"},
        {Right("ops", "24 ", "*x"), "24/1"},
    };
    for (const auto &c : cases) {
        // Takes away the full wildcard that the first case leaves, so the later cases start
        // without it. In the first round there is nothing to remove, and the outcome is not
        // checked.
        Security()->RemoveRight("ops", 1, 1);
        bool result = false;
        const std::string reply = Run(AsAdministrator(c.command), &result);
        EXPECT_TRUE(result) << c.command << reply;
        EXPECT_EQ(reply, RightsHeader + RightsCommand("add_right", "    <success/>\n") + RightsTrailer);
        // The rights of the earlier cases are still there, so the pair is searched for in the
        // list. The blanks on both sides make it match whole: "21/1" would otherwise be found in
        // "21/15".
        EXPECT_NE((" " + Rights() + " ").find(" " + c.stored + " "), std::string::npos) << c.command << Rights();
    }
}

TEST_F(RightsCommands, AddRightFailures)
{
    // The first case asks for this very right again, which has to fail as a duplicate.
    ASSERT_TRUE(Security()->AddRight("ops", 5, 21));
    const std::string cases[] = {
        Right("ops", "21", "5"),
        Right("ghost", "21", "5"),
        "<command type='add_right'><command>21</command></command>",
        Right("ops", "32", "1"),
        Right("ops", "21", "999"),
    };
    for (const std::string &command : cases) {
        bool result = true;
        // Each cause gives the same text, be it a duplicate, an unknown or missing user, or a
        // command or capability that is not accepted. Unlike a failing get_rights, a failing
        // add_right ends the set.
        EXPECT_EQ(Run(AsAdministrator(command), &result),
                  RightsHeader + RightsCommand("add_right", "    <failure>Add Right command failed</failure>\n") +
                      RightsStopLine + RightsTrailer)
            << command;
        EXPECT_FALSE(result);
    }
}

TEST_F(RightsCommands, GetRightsGroupsByCommand)
{
    // Two capabilities of one command must share a single right element and be numbered from 0
    // inside it. The third right, on capability 1, is shown with an asterisk.
    ASSERT_TRUE(Security()->AddRight("ops", 5, 21));
    ASSERT_TRUE(Security()->AddRight("ops", 7, 21));
    ASSERT_TRUE(Security()->AddRight("ops", 1, 22));
    bool result = false;
    std::string reply = Run(AsAdministrator("<command type='get_rights'><user>ops</user></command>"), &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply, RightsHeader +
                         RightsCommand("get_rights",
                                 "      <success/>\n"
                                 "      <right id='0'>\n        <name>add_user</name>\n        <command>21</command>\n"
                                 "        <capability id='0'>5</capability>\n        <capability id='1'>7</capability>\n"
                                 "      </right>\n"
                                 "      <right id='1'>\n        <name>remove_user</name>\n        <command>22</command>\n"
                                 "        <capability id='0'>*</capability>\n      </right>\n") +
                         RightsTrailer);
    // The administrator's own right is the wildcard on both sides. The command then appears under
    // the name "wildcard" and its number as an asterisk.
    reply = Run(AsAdministrator("<command type='get_rights'><user>chief</user></command>"), &result);
    EXPECT_EQ(reply, RightsHeader +
                         RightsCommand("get_rights",
                                       "      <success/>\n      <right id='0'>\n        <name>wildcard</name>\n"
                                       "        <command>*</command>\n        <capability id='0'>*</capability>\n"
                                       "      </right>\n") +
                         RightsTrailer);
}

TEST_F(RightsCommands, GetRightsForAUserWithoutRightsFailsEmptyAndTheSetGoesOn)
{
    bool result = false;
    // An empty failure from get_rights is no error for the set: no stop line follows, the overall
    // result stays true and the add_right at the end still runs. Leaving out the user has the same
    // effect as naming one without rights.
    const std::string reply = Run(AsAdministrator("<command type='get_rights'><user>ops</user></command>"
                                                  "<command type='get_rights'/>"
                                                  "<command type='add_right'><user>ops</user><command>30</command></command>"),
                                  &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply, RightsHeader + RightsCommand("get_rights", "      <failure></failure>\n") +
                         RightsCommand("get_rights", "      <failure></failure>\n") +
                         RightsCommand("add_right", "    <success/>\n") + RightsTrailer);
    // The stored pair shows that the last command really ran, with the missing capability read as
    // 1.
    EXPECT_EQ(Rights(), "30/1");
}

TEST_F(RightsCommands, RemoveRight)
{
    ASSERT_TRUE(Security()->AddRight("ops", 5, 21));
    ASSERT_TRUE(Security()->AddRight("ops", 1, 22));
    bool result = false;
    std::string reply = Run(AsAdministrator(Right("ops", "21", "5", "remove_right")), &result);
    EXPECT_TRUE(result) << reply;
    EXPECT_EQ(reply, RightsHeader + RightsCommand("remove_right", "    <success/>\n") + RightsTrailer);
    EXPECT_EQ(Rights(), "22/1");
    // A right that does not exist and is not covered: nothing to do.
    reply = Run(AsAdministrator(Right("ops", "23", "9", "remove_right")), &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(Rights(), "22/1");
    // A missing user has a message of its own here and ends the set, while the right that does not
    // exist just above counted as a success.
    reply = Run(AsAdministrator("<command type='remove_right'><command>22</command></command>"), &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, RightsHeader + RightsCommand("remove_right", "    <failure>User not specified</failure>\n") +
                         RightsStopLine + RightsTrailer);
    EXPECT_EQ(Rights(), "22/1");
}

TEST_F(RightsCommands, RemovingARightThatAWildcardStillCoversFails)
{
    // A removal fails when another right would still grant the same thing. With "1/5 21/5" held,
    // taking away 21/5 leaves 1/5, which covers every command on capability 5, so it is refused
    // and both rows stay. With "1/5 21/6", taking away 21/6 works because 1/5 says nothing about
    // capability 6. A wildcard itself can be removed by naming it exactly.
    const struct {
        std::string held;  // rights as command/capability pairs added first
        std::string removed;  // command, capability
        bool result;
        std::string left;
    } cases[] = {
        {"1/1", "21 5", false, "1/1"},
        {"21/1", "21 5", false, "21/1"},
        {"1/5", "21 5", false, "1/5"},
        {"1/5 21/5", "21 5", false, "1/5 21/5"},
        {"1/1", "1 5", false, "1/1"},
        {"1/5", "21 6", true, "1/5"},
        {"1/5 21/6", "21 6", true, "1/5"},
        {"1/1", "1 1", true, ""},
        {"21/1", "21 1", true, ""},
        {"1/5", "1 5", true, ""},
    };
    for (const auto &c : cases) {
        // Removing and adding the user again drops the rights left by the previous case.
        Security()->RemoveUser("ops");
        ASSERT_TRUE(Security()->AddUser("ops", "o", ""));
        std::istringstream held(c.held);
        // Reads the pairs one by one at the blanks and cuts each at the slash. The number after
        // the slash goes first, because AddRight takes the capability before the command: "21/5"
        // becomes AddRight("ops", 5, 21).
        for (std::string pair; held >> pair;)
            ASSERT_TRUE(Security()->AddRight("ops", std::stoi(pair.substr(pair.find('/') + 1)),
                                             std::stoi(pair.substr(0, pair.find('/')))))
                << pair;
        std::istringstream removed(c.removed);
        std::string command, capability;
        removed >> command >> capability;
        bool result = !c.result;
        // The table writes the wildcard as 1, but the request sends it as an asterisk, the way a
        // user of the command would.
        const std::string reply = Run(AsAdministrator(Right("ops", command == "1" ? "*" : command,
                                                            capability == "1" ? "*" : capability, "remove_right")),
                                      &result);
        EXPECT_EQ(result, c.result) << c.held << " - " << c.removed << reply;
        if (!c.result) {
            EXPECT_NE(reply.find("<failure>Remove Right command failed</failure>"), std::string::npos);
        }
        // The rows are compared after refused removals as well, so a removal that reports failure
        // but deletes something is caught.
        EXPECT_EQ(Rights(), c.left) << c.held << " - " << c.removed;
    }
}

}  // namespace
