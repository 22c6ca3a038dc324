// security_database_command through command sets: the text runs whole or
// not at all, statements that would leave the database's own transaction
// or file are refused, the text shows up nowhere, and only an explicit
// grant under "Allow/Deny" lets anyone but "anonymous" run it.
#include <gtest/gtest.h>

#include <string>

#include "TProtocolFixture.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

const std::string SecurityStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
const std::string SecurityTrailer = "</command_set_result>";

// Takes the user as a parameter because the grant test compares replies for several users.
std::string SecurityHeader(const std::string &user)
{
    return "<command_set_result>\n  <user>\n    <name>" + user + "</name>\n    <secret></secret>\n  </user>\n";
}

// The text goes into the request as it stands, so characters with a meaning in XML have to be
// escaped by the caller.
std::string Sql(const std::string &text)
{
    return "<command type='security_database_command'><description>maintenance</description><data>" + text +
           "</data></command>";
}

std::string SecurityOutcome(const std::string &result)
{
    return "  <command type='security_database_command'>\n    <result>\n" + result + "    </result>\n  </command>\n";
}

const std::string SecuritySuccess = SecurityOutcome("      <success/>\n");
// Built at program start from SecurityStopLine, so it has to stay below that definition: objects
// in one source file are initialized from top to bottom. All failing texts share this message,
// which does not reveal the cause.
const std::string SecurityFailed =
    SecurityOutcome("      <failure>Security database command failed, bad data</failure>\n") + SecurityStopLine;

// Indented one space less than SecurityOutcome at every level. The stop line is included because a
// refusal ends the set.
std::string SecurityRefusal(const std::string &user)
{
    return " <command type='security_database_command'>\n   <result>\n     <failure>User " + user +
           " has no right to perform requested action, or " + user + "&apos;s secret is invalid.</failure>\n"
           "   </result>\n </command>\n" + SecurityStopLine;
}

class SecurityDatabaseCommand : public TProtocolFixture {
protected:
    std::string Db(const std::string &sql) { return QueryOne(SecurityPath(), sql); }
    // Everything a text could have changed, in one line.
    std::string Contents()
    {
        return Db("SELECT group_concat(Name, ',') FROM (SELECT Name FROM User ORDER BY Name)") + "|" +
               Db("SELECT COUNT(*) FROM AccessRight") + "|" +
               Db("SELECT group_concat(Name || '=' || Value, ',') FROM Data") + "|" +
               Db("PRAGMA user_version") + "|" + Db("SELECT COUNT(*) FROM sqlite_master");
    }
};

TEST_F(SecurityDatabaseCommand, TheAdministratorsTextRunsWholeWithItsRunsJoined)
{
    // The references make the parser report the text in several runs.
    const std::string text = "INSERT INTO User(Name, Secret, Description) VALUES(&apos;ops&apos;, &apos;x&apos;, "
                             "&apos;a &amp; b&apos;); INSERT INTO AccessRight(UserId, CapabilityId, CommandId) "
                             "VALUES((SELECT Id FROM User WHERE Name=&apos;ops&apos;), (SELECT Id FROM Capability "
                             "WHERE Identifier=1), (SELECT Id FROM Command WHERE Identifier=31))";
    bool result = false;
    EXPECT_EQ(Run(AsAdministrator(Sql(text)), &result), SecurityHeader("chief") + SecuritySuccess + SecurityTrailer);
    EXPECT_TRUE(result);
    // The description survives with its ampersand, which shows that the pieces around the
    // references were joined without loss.
    EXPECT_EQ(Db("SELECT Description FROM User WHERE Name='ops'"), "a & b");
    // The second statement looks up the user that the first one added, so one row here means that
    // both ran, in order.
    EXPECT_EQ(Db("SELECT COUNT(*) FROM AccessRight WHERE UserId=(SELECT Id FROM User WHERE Name='ops')"), "1");
}

TEST_F(SecurityDatabaseCommand, AFailingOrForbiddenTextChangesNothingAndIsNeverShownOrLogged)
{
    // A valid insert put in front of most cases. If a text ran only in part, this user would stay
    // behind and change Contents(). The odd name can also be searched for in the log.
    const std::string first = "INSERT INTO User(Name, Secret) VALUES(&apos;marker_7f3a&apos;, &apos;x&apos;)";
    const std::string cases[] = {
        first + "; INSERT INTO NoSuchTable VALUES(1)",
        first + "; INSERT INTO User(Name, Secret) VALUES(&apos;chief&apos;, &apos;duplicate&apos;)",
        first + "; this is no sql",
        first + "; COMMIT",
        first + "; COMMIT TRANSACTION; DELETE FROM AccessRight",
        first + "; ROLLBACK TO security_database_command",
        first + "; ATTACH DATABASE &apos;" + Directory.Path("other.db") + "&apos; AS other",
        first + "; PRAGMA user_version=5",
        "PRAGMA user_version=5",
        "DELETE FROM AccessRight; VACUUM",
    };
    const std::string before = Contents();
    for (const std::string &text : cases) {
        bool result = true;
        EXPECT_EQ(Run(AsAdministrator(Sql(text)), &result), SecurityHeader("chief") + SecurityFailed + SecurityTrailer)
            << text;
        EXPECT_FALSE(result) << text;
        // Compared after each text and not just at the end, so the message names the one that left
        // a change.
        EXPECT_EQ(Contents(), before) << text;
    }
    EXPECT_EQ(Log.Count("marker_7f3a"), 0) << Log.Text();
    EXPECT_EQ(Log.Count("NoSuchTable"), 0);
    // The database still takes the next command.
    bool result = false;
    // A transaction left open by one of the refused texts would get in the way here.
    Run(AsAdministrator(Sql("UPDATE User SET Description=&apos;still&apos; WHERE Name=&apos;chief&apos;")), &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(Db("SELECT Description FROM User WHERE Name='chief'"), "still");
}

TEST_F(SecurityDatabaseCommand, OnlyAnExplicitGrantUnderAllowDenyRunsIt)
{
    ASSERT_TRUE(Security()->AddUser("ops", "o", ""));
    ASSERT_TRUE(Security()->AddUser("open", "p", ""));
    ASSERT_TRUE(Security()->AddUser("wild", "w", ""));
    // 18 is the number of this command. "ops" holds exactly that right, "wild" the wildcard for
    // everything and "open" nothing, while "anonymous" gets the same right as "ops" and must be
    // refused all the same.
    ASSERT_TRUE(Security()->AddRight("ops", 1, 18));
    ASSERT_TRUE(Security()->AddRight("wild", 1, 1));
    ASSERT_TRUE(Security()->AddRight("anonymous", 1, 18));
    // Under "Deny/Allow" nobody gets through, not even the administrator with the right secret.
    // Under "Allow/Deny" a wildcard counts as an explicit grant.
    const struct {
        std::string policy;
        std::string user;
        std::string secret;
        bool runs;
    } cases[] = {
        {"Allow/Deny", "ops", "o", true},
        {"Allow/Deny", "wild", "w", true},
        {"Allow/Deny", "open", "p", false},
        {"Allow/Deny", "ops", "wrong", false},
        // A right is a grant only under "Allow/Deny".
        {"Allow/Deny", "anonymous", "", false},
        {"Deny/Allow", "ops", "o", false},
        {"Deny/Allow", "open", "p", false},
        {"Deny/Allow", "wild", "w", false},
        {"Deny/Allow", "anonymous", "", false},
        {"Deny/Allow", "chief", "Chief-Secret", false},
    };
    for (const auto &c : cases) {
        // The policy is set directly in the database before each case, since under "Deny/Allow"
        // the command itself could not change it back.
        ASSERT_TRUE(Security()->SetDataValue("DefaultPolicy", c.policy));
        bool result = !c.runs;
        const std::string reply =
            Run(As(c.user, c.secret, Sql("UPDATE User SET Description=&apos;touched&apos; WHERE Name=&apos;open&apos;")),
                &result);
        const std::string description = Db("SELECT Description FROM User WHERE Name='open'");
        EXPECT_EQ(result, c.runs) << c.policy << " " << c.user;
        EXPECT_EQ(reply,
                  SecurityHeader(c.user) + (c.runs ? SecuritySuccess : SecurityRefusal(c.user)) + SecurityTrailer)
            << c.policy << " " << c.user;
        // The row is checked besides the reply, so a refusal that had still run the text would be
        // noticed.
        EXPECT_EQ(description, c.runs ? "touched" : "") << c.policy << " " << c.user;
        // Clears the description again, because the refused cases expect it to be empty and would
        // otherwise see the change of an earlier one. The direct call works under either policy.
        ASSERT_TRUE(Security()->ExecuteCommand("UPDATE User SET Description='' WHERE Name='open'"));
    }
}

}  // namespace
