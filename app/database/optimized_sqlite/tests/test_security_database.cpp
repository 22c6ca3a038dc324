// The security database: catalogues, users with hashed secrets, rights and
// the access decision, named values, the administrative SQL, resets, and a
// lock held by another process.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "protocol/client/capability/TCapability.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TCommand.h"
#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"
#include "database/optimized_sqlite/TSecretHash.h"

namespace {

// Tests the security database from the building of a new file to its use by many threads, mostly
// by acting through the database object and then reading the file over a separate connection.
// Access needs a user row, a secret that matches its stored hash, and a decision made from the
// user's rights and the default policy. Tests that are about the secret set the policy to
// Deny/Allow, so that missing rights cannot be the reason for a refusal. Later tests cover resets,
// damaged files, locks held by another process and the read view that a request keeps.
const std::string ProjectScripts = PQ_DEFAULT_SCRIPTS_DIR;

// The entries of the directory but the write-ahead log and its index,
// which belong to the open database.
std::vector<std::string> FilesBesideTheLog(const TTestDirectory &directory)
{
    std::vector<std::string> files;
    for (const std::string &name : directory.Entries())
        if (name != "cv2app_security.db-wal" && name != "cv2app_security.db-shm")
            files.push_back(name);
    return files;
}

// SetUp does not open the database: a test calls Open itself, so it can first change the path, the
// defaults or the file on disk.
class SecurityDatabaseTest : public ::testing::Test {
protected:
    SecurityDatabaseTest()
    {
        Defaults.SecurityScript = ProjectScripts + "/default_security.sql";
        Defaults.DataScript = ProjectScripts + "/default_data.sql";
        Defaults.AdministratorName = "chief";
        Defaults.AdministratorSecret = "Initial-Chief-Secret";
    }
    void TearDown() override
    {
        // The database is destroyed first, so the files are checked after their user is gone.
        // Scripts and other files without the .db ending are passed over.
        Database.reset();
        for (const std::string &name : Directory.Entries()) {
            // The length test comes first because name.size() - 3 is unsigned and would wrap
            // around for shorter names.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0) {
                EXPECT_EQ(IntegrityCheck(Directory.Path(name)), "ok") << name;
            }
        }
    }
    TFastSQLiteSecurityDatabase &Open()
    {
        // The new object is built before the assignment destroys an old one. A test that reopens
        // the same file therefore resets Database first, so that the two do not overlap.
        Database = std::make_unique<TFastSQLiteSecurityDatabase>(Path, Defaults);
        return *Database;
    }
    // Reads through the path and not through the Database object, so it shows what was really
    // committed to the file.
    std::string Query(const std::string &sql) { return QueryOne(Path, sql); }

    TLogCapture Log;
    TTestDirectory Directory;
    // Initialised from Directory, which therefore has to be declared above it.
    std::string Path = Directory.Path("cv2app_security.db");
    TSecurityDefaults Defaults;
    std::unique_ptr<TFastSQLiteSecurityDatabase> Database;
};

TEST_F(SecurityDatabaseTest, ANewFileHoldsTheCataloguesTheAdministratorAndTheDefaults)
{
    Open();
    // 182 rows between 0 and 181 leave no gap, provided that no identifier occurs twice.
    EXPECT_EQ(Query("SELECT COUNT(*) || ' ' || MIN(Identifier) || ' ' || MAX(Identifier) FROM Capability"),
              "182 0 181");
    EXPECT_EQ(Query("SELECT Description FROM Capability WHERE Identifier=1"), "CAP_CODE_WILDCARD");
    EXPECT_EQ(Query("SELECT Description FROM Capability WHERE Identifier=165"), "CAP_SENSOR");
    // An identifier without a name still has its row, with an empty description.
    EXPECT_EQ(Query("SELECT Description FROM Capability WHERE Identifier=3"), "");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Command"), "50");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Command WHERE Identifier IN (32, 43)"), "0");
    // The program's own command table is the reference: each of its entries must have a row with
    // the same identifier and name.
    for (const auto &row : TCommand::CommandTable)
        EXPECT_EQ(Query("SELECT Description FROM Command WHERE Identifier=" + std::to_string(row.id)), row.name);
    EXPECT_EQ(Query("SELECT Value FROM Data WHERE Id=1 AND Name='DefaultPolicy'"), "Allow/Deny");
    // QueryOne returns the first row, so the administrator has the lowest Id although "anonymous"
    // exists too.
    EXPECT_EQ(Query("SELECT Name FROM User ORDER BY Id"), "chief");
    EXPECT_EQ(QueryColumn(Path, "SELECT Name FROM User ORDER BY Name"),
              (std::vector<std::string>{"anonymous", "chief"}));
    std::string message;
    EXPECT_TRUE(Database->CheckAccess("chief", "Initial-Chief-Secret", 44, 77, message));
    EXPECT_EQ(message, "Access granted.");
}

TEST_F(SecurityDatabaseTest, PolicyMatrix)
{
    // Under Allow/Deny a matching right grants and everything else is refused; under Deny/Allow a
    // matching right refuses and everything else is granted. The value 1 in a right matches any
    // capability or any command: the right (1,15) covers command 15 with capability 99 but not
    // command 16. The last two cases show that a policy spelled differently or left empty refuses,
    // even with the right (1,1) that Allow/Deny would honour.
    const struct {
        const char *policy;
        int rightCapability;  // 0: no right at all
        int rightCommand;
        int command;
        int capability;
        bool granted;
    } cases[] = {
        {"Allow/Deny", 0, 0, 15, 20, false},  {"Deny/Allow", 0, 0, 15, 20, true},
        {"Allow/Deny", 20, 15, 15, 20, true}, {"Deny/Allow", 20, 15, 15, 20, false},
        {"Allow/Deny", 20, 15, 15, 21, false}, {"Deny/Allow", 20, 15, 15, 21, true},
        {"Allow/Deny", 20, 15, 16, 20, false}, {"Deny/Allow", 20, 15, 16, 20, true},
        {"Allow/Deny", 1, 15, 15, 99, true},  {"Deny/Allow", 1, 15, 15, 99, false},
        {"Allow/Deny", 1, 15, 16, 99, false}, {"Deny/Allow", 1, 15, 16, 99, true},
        {"Allow/Deny", 20, 1, 37, 20, true},  {"Deny/Allow", 20, 1, 37, 20, false},
        {"Allow/Deny", 20, 1, 37, 21, false}, {"Deny/Allow", 20, 1, 37, 21, true},
        {"Allow/Deny", 1, 1, 51, 150, true},  {"Deny/Allow", 1, 1, 51, 150, false},
        {"allow/deny", 1, 1, 51, 150, false}, {"", 0, 0, 51, 150, false},
    };
    TFastSQLiteSecurityDatabase &database = Open();
    for (const auto &c : cases) {
        // Each case starts from a fresh database, since the user, right and policy of the previous
        // case would otherwise remain. The policy is set after the reset because the reset
        // restores the default.
        ASSERT_TRUE(database.ResetDatabase());
        ASSERT_TRUE(database.SetDataValue("DefaultPolicy", c.policy));
        ASSERT_TRUE(database.AddUser("u", "s", "user"));
        if (c.rightCapability != 0) {
            ASSERT_TRUE(database.AddRight("u", c.rightCapability, c.rightCommand));
        }
        std::string message;
        EXPECT_EQ(database.CheckAccess("u", "s", c.command, c.capability, message), c.granted)
            << c.policy << " right (" << c.rightCapability << "," << c.rightCommand << ") asked (" << c.command
            << "," << c.capability << ")";
        // A vouched-for user gets the same decision without its secret.
        std::string rights;
        EXPECT_EQ(database.CheckRights("u", c.command, c.capability, rights), c.granted) << c.policy;
        // Both ways of asking must also give the same message, for grants and for refusals.
        EXPECT_EQ(rights, message);
    }
}

TEST_F(SecurityDatabaseTest, CheckingRightsWithoutASecretRefusesUsersWithoutARow)
{
    TFastSQLiteSecurityDatabase &database = Open();
    // This policy grants whatever no right forbids, so the refusal of "system" can only come from
    // its missing row.
    ASSERT_TRUE(database.SetDataValue("DefaultPolicy", "Deny/Allow"));
    std::string message;
    EXPECT_FALSE(database.CheckRights("system", 44, 1, message));
    EXPECT_EQ(message, "User system has no right to perform requested action, or system's secret is invalid.");
    EXPECT_EQ(Log.Count("Unknown user 'system'"), 1);
    // With the stricter policy back, each user depends on its own rights: chief passes, and
    // anonymous passes for command 30 but not for 21.
    ASSERT_TRUE(database.SetDataValue("DefaultPolicy", "Allow/Deny"));
    // Cleared so that the text compared below cannot be left over from the refusal above.
    message.clear();
    EXPECT_TRUE(database.CheckRights("chief", 44, 77, message));
    EXPECT_EQ(message, "Access granted.");
    EXPECT_TRUE(database.CheckRights("anonymous", 30, 1, message));
    EXPECT_FALSE(database.CheckRights("anonymous", 21, 1, message));
}

TEST_F(SecurityDatabaseTest, AMissingPolicyRowRefusesEveryone)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.ExecuteCommand("DELETE FROM Data WHERE Name='DefaultPolicy'"));
    std::string message;
    // The administrator gives the right secret and is refused all the same: without the row no
    // policy is assumed.
    EXPECT_FALSE(database.CheckAccess("chief", "Initial-Chief-Secret", 15, 1, message));
}

TEST_F(SecurityDatabaseTest, AWrongSecretOrAnUnknownUserIsRefusedAndNoSecretIsLogged)
{
    TFastSQLiteSecurityDatabase &database = Open();
    // Bob has no rights, so under Allow/Deny he would be refused with any secret. This policy
    // leaves the decision to the secret.
    ASSERT_TRUE(database.ExecuteCommand("UPDATE Data SET Value='Deny/Allow' WHERE Name='DefaultPolicy'"));
    ASSERT_TRUE(database.AddUser("bob", "Correct-Horse", "test user"));
    // The cases cover a wrong secret, an empty one, one that differs in case alone, and a user
    // that does not exist.
    const struct {
        const char *user;
        const char *secret;
    } cases[] = {{"bob", "Wrong-Horse"}, {"bob", ""}, {"bob", "correct-horse"}, {"nobody", ""},
                 {"nobody", "Any-Guess"}};
    const unsigned long long slowBefore = database.GetSlowCheckCount();
    for (const auto &c : cases) {
        std::string message;
        // This counter belongs to the hash class and is read around each single check, while the
        // database's own count of slow checks is compared once over all five cases.
        const unsigned long long hashedBefore = TSecretHash::CheckCount();
        EXPECT_FALSE(database.CheckAccess(c.user, c.secret, 15, 1, message)) << c.user << "/" << c.secret;
        // One secret hashed for every refusal: against the user's own
        // hash, or for an unknown user against the dummy one.
        EXPECT_EQ(TSecretHash::CheckCount() - hashedBefore, 1u) << c.user << "/" << c.secret;
        // The wording is the same for a wrong secret and for an unknown user, so the message does
        // not reveal which names exist.
        EXPECT_EQ(message, std::string("User ") + c.user + " has no right to perform requested action, or " +
                               c.user + "'s secret is invalid.");
    }
    // An unknown user is checked against the dummy hash as slowly as a
    // known one, so the time of a refusal tells nothing.
    EXPECT_EQ(database.GetSlowCheckCount() - slowBefore, 5u);
    std::string message;
    EXPECT_TRUE(database.CheckAccess("bob", "Correct-Horse", 15, 1, message));
    // Each attempt only at debug: the rights check logs bursts.
    EXPECT_EQ(Log.Count("|WARN|\x1b[36mUnable to authenticate"), 0);
    // Three of the five cases name bob and two name nobody; the successful check adds no line.
    EXPECT_EQ(Log.Count("Unable to authenticate user 'bob'"), 3);
    EXPECT_EQ(Log.Count("Unable to authenticate user 'nobody'"), 2);
    // The correct secrets are searched for as well as the wrong ones.
    for (const char *secret : {"Wrong-Horse", "Correct-Horse", "Any-Guess", "Initial-Chief-Secret"})
        EXPECT_EQ(Log.Count(secret), 0) << secret;
}

// The hash is computed outside the database's lock: checks on many threads
// at once, beside writes of other users, still decide each by its own
// secret and rights.
TEST_F(SecurityDatabaseTest, ConcurrentChecksDecideEachRoundTripByItsOwnSecret)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.ExecuteCommand("UPDATE Data SET Value='Deny/Allow' WHERE Name='DefaultPolicy'"));
    ASSERT_TRUE(database.AddUser("bob", "Correct-Horse", "test user"));
    ASSERT_TRUE(database.AddUser("eve", "Battery-Staple", "test user"));
    ASSERT_TRUE(database.AddRight("eve", 1, 15));  // a refusal under Deny/Allow
    std::vector<std::thread> threads;
    // One counter for each thread. A thread touches its own element alone, so the vector needs no
    // lock, and it is read after the joins.
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                std::string message;
                // The parity of round plus thread number alternates right and wrong secrets, so at
                // the same round neighbouring threads expect opposite answers for bob.
                const bool good = (i + t) % 2 == 0;
                if (database.CheckAccess("bob", good ? "Correct-Horse" : "Wrong-Horse", 15, 1, message) != good)
                    ++wrong[t];
                // Eve's secret is correct, and her right refuses her under this policy, so any
                // grant counts as wrong.
                if (database.CheckAccess("eve", "Battery-Staple", 15, 1, message))
                    ++wrong[t];
            }
        });
    // Adding users while the threads run mixes writes into their checks, and the policy must stay
    // readable throughout.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(database.AddUser(("user" + std::to_string(i)).c_str(), "Some-Secret", "added meanwhile"));
        std::string policy;
        EXPECT_TRUE(database.GetDataValue("DefaultPolicy", policy));
        EXPECT_EQ(policy, "Deny/Allow");
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST_F(SecurityDatabaseTest, SecretsAreStoredOnlyAsSaltedHashes)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.AddUser("bob", "Correct-Horse", "test user"));
    // Eve first gets the same secret as bob and then a new one. Bob's hash must still match the
    // old one afterwards.
    ASSERT_TRUE(database.AddUser("eve", "Correct-Horse", "same secret"));
    ASSERT_TRUE(database.ChangeSecret("eve", "Battery-Staple"));
    std::string bob = Query("SELECT Secret FROM User WHERE Name='bob'");
    EXPECT_TRUE(TSecretHash::IsValidHash(bob)) << bob;
    EXPECT_TRUE(TSecretHash::Matches("Correct-Horse", bob));
    // The marker $6$ is the prefix of crypt's SHA-512 scheme.
    EXPECT_NE(Query("SELECT Secret FROM User WHERE Name='chief'").find("$6$"), std::string::npos);
    TTextRows users;
    ASSERT_TRUE(database.GetUserList(users));
    // The second column of the user list is the stored secret. Each row must hold a well-formed
    // hash, that of the anonymous user included.
    for (const auto &row : users)
        EXPECT_TRUE(TSecretHash::IsValidHash(row[1])) << row[0];
    std::string message;
    EXPECT_FALSE(database.CheckAccess("eve", "Correct-Horse", 30, 1, message));
    // The database is closed before the raw bytes are searched, so the search sees the files as
    // they are left behind.
    Database.reset();
    // Neither the file nor its journal holds a secret in the clear.
    for (const std::string &name : Directory.Entries()) {
        std::string bytes = ReadFile(Directory.Path(name));
        for (const char *secret : {"Correct-Horse", "Battery-Staple", "Initial-Chief-Secret"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << name;
    }
    EXPECT_EQ(Log.Count("Correct-Horse") + Log.Count("Battery-Staple") + Log.Count("Initial-Chief-Secret"), 0);
}

TEST_F(SecurityDatabaseTest, StoredValuesThatAreNoHashAuthenticateNobody)
{
    TFastSQLiteSecurityDatabase &database = Open();
    // With this policy user x would pass on a matching secret, so each refusal must come from the
    // stored value.
    ASSERT_TRUE(database.ExecuteCommand("UPDATE Data SET Value='Deny/Allow' WHERE Name='DefaultPolicy'"));
    // Each secret is chosen to match if the stored value were compared directly or an empty one
    // let through. The text *0 is what crypt returns on failure, so a hash attempt gone wrong
    // could otherwise equal it.
    const struct {
        const char *stored;  // SQL literal
        const char *secret;
    } cases[] = {{"NULL", ""}, {"''", ""}, {"'plain'", "plain"}, {"'$6$salt$short'", ""}, {"'*0'", "*0"}};
    for (const auto &c : cases) {
        // The row is written by SQL because AddUser would store a hash. The old row is deleted
        // first so that the name is free for the next case.
        ASSERT_TRUE(database.ExecuteCommand(
            (std::string("DELETE FROM User WHERE Name='x'; INSERT INTO User(Name, Secret) VALUES('x', ") + c.stored +
             ")")
                .c_str()));
        std::string message;
        EXPECT_FALSE(database.CheckAccess("x", c.secret, 15, 1, message)) << c.stored;
    }
}

TEST_F(SecurityDatabaseTest, AnonymousPassesOnlyWithItsRowAndOnlyForItsCommands)
{
    TFastSQLiteSecurityDatabase &database = Open();
    // The default policy is Allow/Deny here, so the granted commands are those the default rights
    // list for anonymous.
    const struct {
        int command;
        bool granted;
    } cases[] = {{3, true},  {8, true},   {14, true},  {15, true},  {17, true}, {28, true}, {30, true},
                 {16, false}, {18, false}, {21, false}, {36, false}, {44, false}, {47, false}, {51, false}};
    for (const auto &c : cases) {
        std::string message;
        EXPECT_EQ(database.CheckAccess("anonymous", "", c.command, 8, message), c.granted) << c.command;
    }
    std::string message;
    // Command 15 is granted with an empty secret, so this refusal is due to the secret alone.
    EXPECT_FALSE(database.CheckAccess("anonymous", "guess", 15, 8, message));
    // Without its row, not even the open policy lets it in.
    ASSERT_TRUE(database.ExecuteCommand("DELETE FROM User WHERE Name='anonymous';"
                                        "UPDATE Data SET Value='Deny/Allow' WHERE Name='DefaultPolicy'"));
    EXPECT_FALSE(database.CheckAccess("anonymous", "", 15, 8, message));
    // The counter-check: under the same policy an ordinary user without rights does pass, so
    // anonymous was refused for its missing row.
    ASSERT_TRUE(database.AddUser("plain", "p", "no rights"));
    EXPECT_TRUE(database.CheckAccess("plain", "p", 15, 8, message));
}

TEST_F(SecurityDatabaseTest, DefaultScriptsComeFromTheConfiguredAbsolutePaths)
{
    // The paths must be set before Open, because the scripts are read while a new file is being
    // built.
    Defaults.SecurityScript = Directory.Path("mine_security.sql");
    Defaults.DataScript = Directory.Path("mine_data.sql");
    WriteFile(Defaults.SecurityScript, "INSERT INTO User(Name, Description) VALUES('scripted', 'x');");
    WriteFile(Defaults.DataScript, "INSERT INTO Data(Id, Name, Value, Description) VALUES(2, 'DeviceName', "
                                   "'From the configured script', 'x');");
    Path = Directory.Path("custom.db");
    TFastSQLiteSecurityDatabase &database = Open();
    std::string name;
    EXPECT_TRUE(database.GetDeviceName(name));
    EXPECT_EQ(name, "From the configured script");
    // The script does not mention chief: the administrator is added from the name and secret in
    // the defaults, whatever the script contains.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM User WHERE Name IN ('scripted', 'chief')"), "2");
}

TEST_F(SecurityDatabaseTest, MissingEmptyOrRelativeScriptsStopTheSetupButLeaveAUsableDatabase)
{
    const struct {
        const char *security;  // file name in the test directory, "" for a relative name
        const char *content;   // null: not created
        const char *line;
    } cases[] = {
        {"missing.sql", nullptr, "|INFO|\x1b[34mUnable to open file "},
        {"empty.sql", "", "Unable to read content of the file "},
        {"", nullptr, "Default script path is not absolute, not read: default_security.sql"},
    };
    for (const auto &c : cases) {
        // Each round has its own log capture and directory, so the counts below cover one case and
        // the files of the rounds do not meet.
        TLogCapture log;
        TTestDirectory directory;
        // An empty name in the table selects the relative path, which must be refused without
        // being read.
        Defaults.SecurityScript = *c.security ? directory.Path(c.security) : "default_security.sql";
        if (c.content != nullptr)
            WriteFile(Defaults.SecurityScript, c.content);
        Defaults.DataScript = directory.Path("data.sql");
        // This script is valid and would add a row. The absence of the row below shows that the
        // setup stopped at the security script.
        WriteFile(Defaults.DataScript, "INSERT INTO Data(Name, Value, Description) VALUES('DataRan', '1', 'x');");
        Path = directory.Path("security.db");
        TFastSQLiteSecurityDatabase &database = Open();
        EXPECT_EQ(log.Count(c.line), 1) << c.line;
        EXPECT_EQ(log.Count("Unable to setup default security tables"), 1) << c.line;
        EXPECT_EQ(Query("SELECT COUNT(*) FROM Data WHERE Name='DataRan'"), "0");
        // The catalogue is complete although no script ran, so it does not depend on the scripts.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM Capability"), "182");
        EXPECT_TRUE(database.AddUser("later", "s", "usable"));
        // Closed and checked inside the loop, because TearDown looks at the fixture's directory
        // and not at the one of this round.
        Database.reset();
        EXPECT_EQ(IntegrityCheck(Path), "ok");
    }
}

TEST_F(SecurityDatabaseTest, AFileOfTheOldCatalogueGainsTheNewCapabilitiesAndKeepsItsRights)
{
    {
        TFastSQLiteSecurityDatabase &database = Open();
        ASSERT_TRUE(database.AddUser("kept", "k", "from before"));
        ASSERT_TRUE(database.AddRight("kept", 3, 3));
        Database.reset();
    }
    // The catalogue as an older program wrote it: positions 0 to 167.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &file), SQLITE_OK);
    // A current file is cut back to the older state by deleting the rows from 168 on, which leaves
    // 0 to 167.
    EXPECT_EQ(sqlite3_exec(file, "DELETE FROM Capability WHERE Identifier >= 168", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);
    ASSERT_EQ(Query("SELECT COUNT(*) FROM Capability"), "168");
    // All rights are joined into one text, so that one comparison after reopening covers every
    // row.
    const std::string rightsBefore = Query("SELECT group_concat(UserId || ':' || CapabilityId || ':' || CommandId) "
                                           "FROM AccessRight");
    TFastSQLiteSecurityDatabase &database = Open();
    // Rows 168 to 181 with the daemon's names, in code order 167 to 180.
    const char *names[] = {"CAP_UNDERDEV_200MS",  "CAP_UNDERDEV_3S",  "CAP_UNDERDEV_10MIN",
                           "CAP_UNDERDEV_2H",     "CAP_UNDERDEV_FREE", "CAP_OVERDEV_200MS",
                           "CAP_OVERDEV_3S",      "CAP_OVERDEV_10MIN", "CAP_OVERDEV_2H",
                           "CAP_OVERDEV_FREE",    "CAP_FLICKER_INST_MAX_HCYCLE", "CAP_FLICKER_INST_MAX_HCYCLE2",
                           "CAP_FLICKER_INST_MAX_200MS", "CAP_FLICKER_INST_MAX_3S"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(Query("SELECT Description FROM Capability WHERE Identifier=" + std::to_string(168 + i)), names[i]);
        // The row number is the code plus one: code 167 has row 168, and code 180 has row 181.
        EXPECT_EQ(TCapability::GetIndexByCode(167 + i), 168 + i);
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Capability"), "182");
    EXPECT_EQ(Query("SELECT Description FROM User WHERE Name='kept'"), "from before");
    EXPECT_EQ(Query("SELECT group_concat(UserId || ':' || CapabilityId || ':' || CommandId) FROM AccessRight"),
              rightsBefore);
    // Rights can be given only for capabilities in the catalogue, so the newly added last row must
    // be usable at once.
    EXPECT_TRUE(database.AddRight("kept", 181, 3));
    // Opening again adds nothing twice.
    Database.reset();
    Open();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Capability"), "182");
}

TEST_F(SecurityDatabaseTest, RightsAndTheirWildcardRules)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.AddUser("u", "s", "user"));
    EXPECT_TRUE(database.AddRight("u", 7, 5));
    // The same right cannot be added twice. The next lines fail for an unknown user, for
    // capability 182, one past the last, and for command 32, which is missing from the catalogue.
    EXPECT_FALSE(database.AddRight("u", 7, 5));
    EXPECT_FALSE(database.AddRight("nobody", 7, 5));
    EXPECT_FALSE(database.AddRight("u", 182, 5));
    EXPECT_FALSE(database.AddRight("u", 7, 32));
    // A wildcard and a single capability exclude each other for the same command. Here (7,5)
    // exists, so (1,5) is refused.
    EXPECT_FALSE(database.AddRight("u", 1, 5));
    EXPECT_GE(Log.Count("Unable to add right\nDatabase error: Nonwildcard command/capability exists"), 1);
    // Another command does not conflict with the rights for command 5.
    EXPECT_TRUE(database.AddRight("u", 9, 6));
    ASSERT_TRUE(database.AddUser("w", "s", "user"));
    EXPECT_TRUE(database.AddRight("w", 1, 5));
    // The rule also holds the other way round: w has the wildcard for command 5, so a single
    // capability for it is refused.
    EXPECT_FALSE(database.AddRight("w", 7, 5));
    EXPECT_GE(Log.Count("Unable to add right\nDatabase error: Wildcard exists"), 1);

    TTextRows rights{{"kept"}};
    EXPECT_TRUE(database.GetRights("u", rights));
    // Rows are appended to the caller's list, each with the command's name, the capability and the
    // command number.
    EXPECT_EQ(rights, (TTextRows{{"kept"}, {"request_configure", "7", "5"}, {"request_transient_configure", "9", "6"}}));
    TTextRows none;
    // A user without a row is no error here: the call succeeds and returns no rights.
    EXPECT_TRUE(database.GetRights("nobody", none));
    EXPECT_TRUE(none.empty());

    EXPECT_TRUE(database.RemoveRight("u", 9, 6));
    // Removing what is already gone succeeds, for rights and for users alike.
    EXPECT_TRUE(database.RemoveRight("u", 9, 6));
    EXPECT_TRUE(database.RemoveUser("u"));
    EXPECT_TRUE(database.RemoveUser("u"));
    // Removing the user must take its remaining right (7,5) with it, so that no right points to a
    // missing user.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM AccessRight WHERE UserId NOT IN (SELECT Id FROM User)"), "0");
    EXPECT_FALSE(database.AddUser("w", "other", "duplicate"));
    // Changing a secret must not create the user, which the count below confirms.
    EXPECT_FALSE(database.ChangeSecret("nobody", "x"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM User WHERE Name='nobody'"), "0");
}

TEST_F(SecurityDatabaseTest, NamedValuesAreFoundOrTheReadFails)
{
    TFastSQLiteSecurityDatabase &database = Open();
    std::string value = "untouched";
    EXPECT_FALSE(database.GetDataValue("NoSuchRow", value));
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(value, "untouched");
    // Setting a value changes an existing row and does not create one, so an unknown name fails.
    EXPECT_FALSE(database.SetDataValue("NoSuchRow", "1"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Data WHERE Name='NoSuchRow'"), "0");
    EXPECT_TRUE(database.SetDataValue("RTCNsPerTick", "1000042"));
    EXPECT_TRUE(database.GetDataValue("RTCNsPerTick", value));
    EXPECT_EQ(value, "1000042");
    // A value written once more unchanged still counts as written.
    EXPECT_TRUE(database.SetDataValue("RTCNsPerTick", "1000042"));

    // The getters share one signature, so a pointer to member lets a loop call all four, first
    // with their rows and then without.
    typedef bool (TFastSQLiteSecurityDatabase::*Getter)(std::string &);
    const struct {
        Getter get;
        const char *name;
        const char *value;
    } getters[] = {
        {&TFastSQLiteSecurityDatabase::GetDeviceName, "DeviceName", "CV2"},
        // The type word of a second-generation recorder, the only one the PC
        // program accepts from this recorder.
        {&TFastSQLiteSecurityDatabase::GetDeviceType, "DeviceType", "CORVAN2"},
        {&TFastSQLiteSecurityDatabase::GetFirmwareVersion, "FirmwareVersion", "1.0"},
        {&TFastSQLiteSecurityDatabase::GetFirmwareDate, "FirmwareDate", "2026-01-01"},
    };
    for (const auto &g : getters) {
        std::string read;
        EXPECT_TRUE((database.*g.get)(read)) << g.name;
        EXPECT_EQ(read, g.value);
    }
    // These four rows hold the values the getters read. With them gone each getter must fail
    // instead of returning a default.
    ASSERT_TRUE(database.ExecuteCommand("DELETE FROM Data WHERE Id BETWEEN 2 AND 5"));
    for (const auto &g : getters) {
        std::string read;
        EXPECT_FALSE((database.*g.get)(read)) << g.name;
    }
}

TEST_F(SecurityDatabaseTest, AdministrativeSqlIsAllOrNothing)
{
    TFastSQLiteSecurityDatabase &database = Open();
    // The names of all users in one text: every failing command must leave exactly this list
    // behind.
    const std::string before = Query("SELECT group_concat(Name) FROM User");
    const std::string attach = "ATTACH '" + Directory.Path("copy.db") + "' AS copy; CREATE TABLE copy.U AS "
                               "SELECT * FROM User";
    const std::string vacuum = "VACUUM INTO '" + Directory.Path("copy.db") + "'";
    // Nearly all of these begin with a valid insert, so a partial run would leave the user 'one'
    // in the list. They then fail through transaction control, a missing table, a duplicate or a
    // refused right; the last three reach for other files or a setting.
    const std::string failing[] = {
        "INSERT INTO User(Name) VALUES('one'); COMMIT; INSERT INTO User(Name) VALUES('two')",
        "INSERT INTO User(Name) VALUES('one'); INSERT INTO Nothing VALUES(1)",
        "INSERT INTO User(Name) VALUES('one'); INSERT INTO User(Name) VALUES('one')",
        "INSERT INTO User(Name) VALUES('one'); END",
        "INSERT INTO User(Name) VALUES('one'); ROLLBACK; INSERT INTO User(Name) VALUES('two')",
        "INSERT INTO User(Name) VALUES('one'); RELEASE security_database_command",
        "INSERT INTO User(Name) VALUES('one'); INSERT INTO AccessRight(UserId, CapabilityId, CommandId) "
        "VALUES((SELECT Id FROM User WHERE Name='chief'), 7, 5)",
        attach,
        vacuum,
        "PRAGMA writable_schema=ON",
    };
    for (const std::string &sql : failing) {
        EXPECT_FALSE(database.ExecuteCommand(sql.c_str())) << sql;
        EXPECT_EQ(Query("SELECT group_concat(Name) FROM User"), before) << sql;
        // Another write after each failure shows that no transaction was left open. Removing the
        // user again restores the list for the next round.
        EXPECT_TRUE(database.AddUser("probe", "p", "the database still works"));
        EXPECT_TRUE(database.RemoveUser("probe"));
    }
    // Neither the ATTACH nor the VACUUM created copy.db.
    EXPECT_EQ(FilesBesideTheLog(Directory), (std::vector<std::string>{"cv2app_security.db"}));
    // A query between two inserts is allowed; its rows go nowhere, and the last statement needs no
    // semicolon.
    EXPECT_TRUE(database.ExecuteCommand("INSERT INTO User(Name) VALUES('one'); SELECT * FROM User;"
                                        "INSERT INTO User(Name) VALUES('two')"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM User WHERE Name IN ('one', 'two')"), "2");
}

TEST_F(SecurityDatabaseTest, ResetRemovesEverythingAddedSinceTheFileWasBuilt)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.AddUser("u", "s", "user"));
    ASSERT_TRUE(database.AddRight("u", 1, 1));
    ASSERT_TRUE(database.SetDataValue("SerialNumber", "4711"));
    EXPECT_TRUE(database.ResetDatabase());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM User WHERE Name='u'"), "0");
    std::string serial;
    EXPECT_TRUE(database.GetDataValue("SerialNumber", serial));
    // The serial number is back at its default, not merely missing.
    EXPECT_EQ(serial, "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Capability"), "182");
    // The reset leaves no second database file in the directory.
    EXPECT_EQ(FilesBesideTheLog(Directory), (std::vector<std::string>{"cv2app_security.db"}));
}

TEST_F(SecurityDatabaseTest, AnOutsideWriterHoldingTheLockDelaysAStoreInsteadOfFailingIt)
{
    TFastSQLiteSecurityDatabase &database = Open();
    const std::string flag = Directory.Path("locked.flag");
    const std::string script = Directory.Path("lock.sql");
    // The shell takes the lock, then creates the flag file, sleeps 0.4 seconds and commits. The
    // flag comes after BEGIN EXCLUSIVE, so its existence tells that the lock is held.
    WriteFile(script, "BEGIN EXCLUSIVE;\n.shell touch '" + flag + "'\n.shell sleep 0.4\nCOMMIT;\n");
    // std::system blocks until the shell has ended, so it runs on a thread of its own.
    std::thread outside([&] {
        std::string command = "sqlite3 '" + Path + "' < '" + script + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    });
    struct stat info;
    // The deadline keeps the test from waiting forever when the flag does not appear.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stat(flag.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    // The store meets the lock and has to wait for the other process to commit instead of
    // returning an error.
    EXPECT_TRUE(database.SetDataValue("SerialNumber", "4711"));
    auto waited = std::chrono::steady_clock::now() - start;
    outside.join();
    // The lock lasts about 400 ms. The bound is much lower because part of that time passes before
    // the flag is noticed, but it still proves a real wait.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    std::string serial;
    EXPECT_TRUE(database.GetDataValue("SerialNumber", serial));
    EXPECT_EQ(serial, "4711");
}

}  // namespace

namespace {

TEST_F(SecurityDatabaseTest, ThreadsShareOneDatabaseObject)
{
    TFastSQLiteSecurityDatabase &database = Open();
    std::vector<std::thread> threads;
    std::vector<int> granted(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run;
        // everything else is shared by reference.
        threads.emplace_back([&, t] {
            const std::string value = std::to_string(t);
            for (int i = 0; i < 8; ++i) {
                std::string message;
                if (database.CheckAccess("anonymous", "", 15, 1, message))
                    ++granted[static_cast<size_t>(t)];
                database.SetDataValue("SerialNumber", value);
                std::string read;
                database.GetDataValue("SerialNumber", read);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // All 32 checks must succeed although every thread keeps writing in between.
    EXPECT_EQ(granted, (std::vector<int>{8, 8, 8, 8}));
    std::string serial;
    EXPECT_TRUE(database.GetDataValue("SerialNumber", serial));
    // The order of the writes is open, so any thread's number may be the last, but a mixture or an
    // empty text may not.
    EXPECT_TRUE(serial == "0" || serial == "1" || serial == "2" || serial == "3") << serial;
}

}  // namespace

namespace {

TEST_F(SecurityDatabaseTest, ACorruptFileIsKeptAsideAndANewDatabaseIsBuilt)
{
    // The header is the one a real SQLite file begins with, its closing zero byte added
    // separately, so the file looks genuine until the content behind it is read.
    const std::string garbage = std::string("SQLite format 3") + std::string(1, '\0') + std::string(3000, '\x5a');
    WriteFile(Path, garbage);
    TFastSQLiteSecurityDatabase &database = Open();
    std::vector<std::string> entries = Directory.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "cv2app_security.db");
    // The unusable file must be kept byte for byte under its new name.
    EXPECT_EQ(ReadFile(Directory.Path(entries[1])), garbage);
    EXPECT_EQ(Log.Count("security: Unusable database " + Path + " moved aside to "), 1);
    std::string message;
    EXPECT_TRUE(database.CheckAccess("anonymous", "", 15, 1, message));
    EXPECT_TRUE(database.AddUser("after", "s", "works"));
}

}  // namespace

namespace {

TEST_F(SecurityDatabaseTest, ADatabaseThatNeverOpenedRefusesEverything)
{
    // The directory does not exist, so no file can be created, and each call has to report the
    // failure itself.
    Path = "/nonexistent-dir/cv2app_security.db";
    TFastSQLiteSecurityDatabase &database = Open();
    std::string message;
    EXPECT_FALSE(database.CheckAccess("anonymous", "", 15, 1, message));
    EXPECT_FALSE(database.AddUser("u", "s", "d"));
    EXPECT_FALSE(database.ExecuteCommand("DELETE FROM User"));
    std::string value;
    EXPECT_FALSE(database.GetDataValue("SerialNumber", value));
    EXPECT_FALSE(database.GetDeviceName(value));
    TTextRows rows;
    EXPECT_FALSE(database.GetUserList(rows));
}

// Rights checks read on read-only connections of their own threads: the
// file is in write-ahead-log mode, and a check on another thread sees each
// committed change at once, also across a reset.
TEST_F(SecurityDatabaseTest, ChecksOnOtherThreadsSeeEachCommittedChangeAtOnce)
{
    TFastSQLiteSecurityDatabase &database = Open();
    EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
    // Every check runs on a new thread. The join before the return makes the result ready to read
    // and ends that thread before the next change.
    auto checkElsewhere = [&](const char *user, const char *secret, int command) {
        bool allowed = false;
        std::thread([&] {
            std::string message;
            allowed = database.CheckAccess(user, secret, command, 1, message);
        }).join();
        return allowed;
    };
    ASSERT_TRUE(database.AddUser("ops", "Ops-Secret", "test user"));
    // The secret is right but no right exists yet, so the default policy refuses. After the right
    // is added the same call passes.
    EXPECT_FALSE(checkElsewhere("ops", "Ops-Secret", 21));
    ASSERT_TRUE(database.AddRight("ops", 1, 21));
    EXPECT_TRUE(checkElsewhere("ops", "Ops-Secret", 21));
    std::string name;
    EXPECT_TRUE(database.GetDeviceName(name));
    ASSERT_TRUE(database.ResetDatabase());
    EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
    // The reset removed ops, so a new thread must not find it, while chief was built again.
    EXPECT_FALSE(checkElsewhere("ops", "Ops-Secret", 21));
    EXPECT_TRUE(checkElsewhere("chief", "Initial-Chief-Secret", 21));
}

// The statements of the rights check run on every request. A temporary
// table in one of them (what IN (SELECT ...) builds) brings a page cache of
// its own each run: tens of kilobytes allocated and freed per request, and
// the worker's heap trimmed and faulted back in every time.
TEST_F(SecurityDatabaseTest, TheRightsCheckStatementsBuildNoTemporaryTable)
{
    // Builds the file, which is then opened read-only and directly, so that the statements compile
    // against the real tables.
    Open();
    sqlite3 *connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (int statement : {TFastSQLiteSecurityDatabase::GET_USER_ID, TFastSQLiteSecurityDatabase::GET_SECRET,
                          TFastSQLiteSecurityDatabase::COUNT_RIGHTS, TFastSQLiteSecurityDatabase::GET_DEFAULT_POLICY}) {
        // EXPLAIN returns one row for each instruction of the compiled statement instead of
        // running it; column 1 is the name of the instruction.
        const std::string sql = std::string("EXPLAIN ") + TFastSQLiteSecurityDatabase::StatementSql[statement];
        sqlite3_stmt *program = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &program, nullptr), SQLITE_OK) << sql;
        std::vector<std::string> opcodes;
        while (sqlite3_step(program) == SQLITE_ROW)
            opcodes.push_back(reinterpret_cast<const char *>(sqlite3_column_text(program, 1)));
        sqlite3_finalize(program);
        // Without this check an empty listing would pass the loop below unnoticed.
        EXPECT_FALSE(opcodes.empty()) << sql;
        // OpenEphemeral is the instruction with which SQLite opens a temporary table.
        for (const std::string &opcode : opcodes)
            EXPECT_NE(opcode, "OpenEphemeral") << sql;
    }
    sqlite3_close(connection);
}

// Whether a full checkpoint can empty the write-ahead log now: not while
// some connection still reads a snapshot older than the last commit.
bool LogCanBeEmptied(const std::string &path)
{
    // Uses a connection of its own. A truncating checkpoint returns busy while a reader still
    // needs older content, and on success it reports 0 frames in the log. The counters start at
    // -1, so a checkpoint that did not run cannot be taken for an empty log.
    sqlite3 *connection = nullptr;
    bool emptied = false;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // A first read tells the new connection that the file is in
        // write-ahead-log mode; before it the checkpoint does not run.
        int log = -1, copied = -1;
        emptied = sqlite3_exec(connection, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                      SQLITE_OK &&
                  sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied) ==
                      SQLITE_OK &&
                  log == 0;
    }
    // Also reached when the open failed, since SQLite normally hands out a handle to close even
    // then.
    sqlite3_close(connection);
    return emptied;
}

// A request's reads on its thread share one read transaction from its
// first read to its end: changes committed by other threads meanwhile show
// from the next request on, and nothing is held after the request.
TEST_F(SecurityDatabaseTest, ARequestReadsOneViewAndHoldsNothingAfterItsEnd)
{
    TFastSQLiteSecurityDatabase &database = Open();
    ASSERT_TRUE(database.AddUser("ops", "Ops-Secret", "test user"));
    ASSERT_TRUE(database.AddRight("ops", 1, 21));
    // Runs the change on another thread and waits for it, so it is committed when the call
    // returns.
    auto elsewhere = [](const std::function<void()> &change) { std::thread(change).join(); };
    auto deviceName = [&] {
        std::string name;
        EXPECT_TRUE(database.GetDeviceName(name));
        return name;
    };
    auto allowed = [&](const char *secret) {
        std::string message;
        return database.CheckAccess("ops", secret, 21, 1, message);
    };

    database.BeginRequestReads();
    // This first read fixes the view of the request. The two changes that follow come from another
    // thread and must stay hidden until the request ends.
    EXPECT_EQ(deviceName(), "CV2");
    EXPECT_TRUE(allowed("Ops-Secret"));
    elsewhere([&] {
        EXPECT_TRUE(database.SetDataValue("DeviceName", "Renamed"));
        EXPECT_TRUE(database.ChangeSecret("ops", "Ops-Second"));
    });
    // A separate connection already sees the new name, so the old one read below comes from the
    // held view and not from a late commit.
    EXPECT_EQ(QueryOne(Path, "SELECT Value FROM Data WHERE Name='DeviceName'"), "Renamed");
    // The request's view is the one of its first read.
    EXPECT_EQ(deviceName(), "CV2");
    EXPECT_FALSE(LogCanBeEmptied(Path)) << "the request holds its snapshot";
    database.EndRequestReads();

    EXPECT_TRUE(LogCanBeEmptied(Path)) << "the request's read transaction outlived it";
    database.BeginRequestReads();
    EXPECT_EQ(deviceName(), "Renamed");
    // The next request sees both changes: the old secret fails and the second one works.
    EXPECT_FALSE(allowed("Ops-Secret"));
    EXPECT_TRUE(allowed("Ops-Second"));
    database.EndRequestReads();
    // Outside a request every read stands alone, as before.
    elsewhere([&] { EXPECT_TRUE(database.SetDataValue("DeviceName", "Third")); });
    // Outside a request no view is kept, so the third name shows at once, and the log can be
    // emptied directly afterwards.
    EXPECT_EQ(deviceName(), "Third");
    EXPECT_TRUE(LogCanBeEmptied(Path));
}

// What the requesting thread writes itself, its next read sees: a command
// set's later commands are checked against the changes of those before.
TEST_F(SecurityDatabaseTest, ARequestSeesItsOwnChangesAtOnce)
{
    // Each case makes one change within a request and then tries a secret. Both outcomes occur, so
    // a check that refused everything after a change would fail too.
    const struct {
        const char *name;
        std::function<bool(TFastSQLiteSecurityDatabase &)> change;
        const char *secret;  // what ops then tries
        bool allowed;
    } cases[] = {
        {"the secret changed", [](TFastSQLiteSecurityDatabase &d) { return d.ChangeSecret("ops", "Ops-Second"); },
         "Ops-Secret", false},
        {"the new secret", [](TFastSQLiteSecurityDatabase &d) { return d.ChangeSecret("ops", "Ops-Second"); },
         "Ops-Second", true},
        {"the right removed", [](TFastSQLiteSecurityDatabase &d) { return d.RemoveRight("ops", 1, 21); },
         "Ops-Secret", false},
        {"the user removed", [](TFastSQLiteSecurityDatabase &d) { return d.RemoveUser("ops"); }, "Ops-Secret",
         false},
        {"the user and a right added anew",
         [](TFastSQLiteSecurityDatabase &d) {
             return d.RemoveUser("ops") && d.AddUser("ops", "Ops-Other", "again") && d.AddRight("ops", 1, 21);
         },
         "Ops-Other", true},
        {"administrative SQL",
         [](TFastSQLiteSecurityDatabase &d) {
             // The user and its secret stay, so the refusal must come from the deleted right.
             return d.ExecuteCommand("DELETE FROM AccessRight WHERE UserId=(SELECT Id FROM User WHERE Name='ops')");
         },
         "Ops-Secret", false},
        {"a reset", [](TFastSQLiteSecurityDatabase &d) { return d.ResetDatabase(); }, "Ops-Secret", false},
    };
    TFastSQLiteSecurityDatabase &database = Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is not checked: in the first round there is no such user beyond this line,
        // and later rounds remove what the case before left.
        database.RemoveUser("ops");
        ASSERT_TRUE(database.AddUser("ops", "Ops-Secret", "test user"));
        ASSERT_TRUE(database.AddRight("ops", 1, 21));
        database.BeginRequestReads();
        std::string message;
        // The check has to pass before the change, and it opens the request's view. Without this
        // read the change would come first, and there would be no older view to get past.
        EXPECT_TRUE(database.CheckAccess("ops", "Ops-Secret", 21, 1, message));
        ASSERT_TRUE(c.change(database));
        EXPECT_EQ(database.CheckAccess("ops", c.secret, 21, 1, message), c.allowed);
        // A named value written in the request reads back in it.
        EXPECT_TRUE(database.SetDataValue("SerialNumber", c.name));
        std::string serial;
        EXPECT_TRUE(database.GetDataValue("SerialNumber", serial));
        EXPECT_EQ(serial, c.name);
        database.EndRequestReads();
        // After its own writes, too, the request must leave no read transaction behind.
        EXPECT_TRUE(LogCanBeEmptied(Path));
    }
}

}  // namespace
