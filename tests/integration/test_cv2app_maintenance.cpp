// The maintenance commands against cv2app as a process, with file storage
// and buffering, on the daemon's simulated recorder: SQL on the security
// database, and the resets of the security, settings and data databases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"

namespace {

// Wraps the commands in one command set under the administrator's name and initial secret. The
// string goes in verbatim, so several command elements can be concatenated and run in order as one
// set.
std::string MaintenanceAsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

// The statement goes into the XML unescaped, so a caller has to write a less-than sign or an
// ampersand as an entity itself.
std::string Sql(const std::string &text)
{
    return "<command type='security_database_command'><data>" + text + "</data></command>";
}

std::string Reset(const std::string &selection)
{
    return "<command type='reset_database'>" + selection + "</command>";
}

// Matches a command's whole result block, indentation included, at 2, 4 and 6 spaces. The refusals
// checked below are indented by 1, 3 and 5 spaces, so they are spelled out there instead of being
// built here.
std::string Outcome(const std::string &type, const std::string &result)
{
    return "  <command type='" + type + "'>\n    <result>\n      " + result + "\n    </result>\n  </command>\n";
}

// Names come in readdir order, which is unspecified, so sort them before comparing with a list of
// several. Names starting with a dot are skipped, and a folder that cannot be opened gives the
// same empty list as an empty one.
std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// cv2app with file storage and buffering, started once so that its
// databases exist, then stopped: a test places its rows and files and
// starts it again.
class Cv2appMaintenance : public ::testing::Test {
protected:
    Cv2appMaintenance() : App(&Daemon, Options()) {}
    // Static because it runs in the constructor's initializer list, before App exists.
    static Cv2appOptions Options()
    {
        Cv2appOptions options;
        options.file_storage = true;
        options.buffering_layer = true;
        return options;
    }
    // A fatal failure here, also one inside Stop, makes gtest skip the test body, but TearDown
    // still runs.
    void SetUp() override
    {
        ASSERT_TRUE(App.start_and_wait_ready());
        Stop();
    }
    void TearDown() override
    {
        // A test may have stopped the process itself, as the data reset does; a second stop would
        // then wait for an exit already collected.
        if (App.running())
            Stop();
    }
    // Each stop also checks that SIGTERM ends the process with status 0. The assertion returns
    // from Stop alone, so a caller carries on after a failure.
    void Stop()
    {
        App.signal(SIGTERM);
        ASSERT_EQ(0, App.wait_exit());
    }
    // Works on the database file directly, without a command to cv2app, so tests use it both while
    // the process is stopped and while it runs.
    std::string Db(const std::string &name, const std::string &statement)
    {
        return Cv2appProcess::sql(App.path(name), statement);
    }
    // Sorting in the inner query lets a test compare the result with one fixed string, such as
    // "admin,anonymous,ops".
    std::string Users()
    {
        return Db("security.db", "SELECT group_concat(Name, ',') FROM (SELECT Name FROM User ORDER BY Name);");
    }

    // Declared before App because App is constructed with its address: members are built in this
    // order and destroyed in reverse, so the daemon outlives the process using it.
    DaemonProcess Daemon;
    Cv2appProcess App;
};

TEST_F(Cv2appMaintenance, SecurityDatabaseCommandAddsARightOnlyForTheAdministratorAndOnlyWhole)
{
    ASSERT_TRUE(App.start_and_wait_ready());
    const std::string rights = "SELECT COUNT(*) FROM AccessRight;";
    const std::string before = Db("security.db", rights);
    // Looks up the row ids by name and identifier, so the statement does not depend on how the
    // tables were numbered.
    const std::string grant =
        "INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE "
        "Name=&apos;anonymous&apos;), (SELECT Id FROM Capability WHERE Identifier=1), (SELECT Id FROM Command "
        "WHERE Identifier=44))";
    // A failing second statement takes the first with it.
    Cv2appReply reply = App.send(MaintenanceAsAdministrator(Sql(grant + "; INSERT INTO NoSuchTable VALUES(1)")));
    EXPECT_NE(reply.text.find(Outcome("security_database_command",
                                      "<failure>Security database command failed, bad data</failure>")),
              std::string::npos)
        << reply.text;
    EXPECT_EQ(Db("security.db", rights), before);
    // "anonymous" is refused, whatever its rows say.
    reply = App.send("<command_set>" + Sql(grant) + "</command_set>");
    EXPECT_NE(reply.text.find(" <command type='security_database_command'>\n   <result>\n     <failure>User "
                              "anonymous has no right"),
              std::string::npos)
        << reply.text;
    EXPECT_EQ(Db("security.db", rights), before);
    reply = App.send(
        MaintenanceAsAdministrator(Sql(grant) + "<command type='get_rights'><user>anonymous</user></command>"));
    // The rights are read in the same set as the insert, so the new row has to take effect for the
    // next command without a restart.
    EXPECT_NE(reply.text.find(Outcome("security_database_command", "<success/>")), std::string::npos) << reply.text;
    EXPECT_NE(reply.text.find("<command>44</command>\n        <capability id='0'>*</capability>"), std::string::npos)
        << reply.text;
    // Of the three attempts, the first was undone and the second refused, so the count rises by
    // exactly one.
    EXPECT_EQ(std::stoi(Db("security.db", rights)), std::stoi(before) + 1);
    // The table name occurs only in the failed statement, so finding it would mean that the SQL
    // text reached the log.
    EXPECT_EQ(App.log().find("NoSuchTable"), std::string::npos);
}

TEST_F(Cv2appMaintenance, DataResetRemovesTheDataFilesAndRowsPlacedBeforeTheStart)
{
    ASSERT_EQ("", Db("data.db", "INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime) "
                                "VALUES('grid', '1', 0, 'finished', 0);"));
    ASSERT_EQ("1", Db("data.db", "SELECT COUNT(*) FROM Measurement WHERE Name='grid';"));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // cv2app starts.
    std::ofstream(App.path("files/grid_1_u_1.bin")) << std::string(80, 'x');
    std::ofstream(App.path("files/grid_1_u_2.bin")) << std::string(40, 'y');
    ASSERT_TRUE(App.start_and_wait_ready());
    Cv2appReply reply = App.send(MaintenanceAsAdministrator(Reset("<data/>")));
    EXPECT_NE(reply.text.find(Outcome("reset_database", "<success/>")), std::string::npos) << reply.text;
    EXPECT_EQ(Entries(App.path("files")), std::vector<std::string>());
    EXPECT_EQ("0", Db("data.db", "SELECT COUNT(*) FROM Measurement WHERE Name='grid';"));
    EXPECT_EQ("ok", Db("data.db", "PRAGMA integrity_check;"));
    // Checked again after the exit, so that nothing still buffered at shutdown brings the files or
    // the row back.
    Stop();
    EXPECT_EQ(Entries(App.path("files")), std::vector<std::string>());
    EXPECT_EQ("0", Db("data.db", "SELECT COUNT(*) FROM Measurement WHERE Name='grid';"));
}

TEST_F(Cv2appMaintenance, SettingsResetEmptiesTheSettingsDatabaseAndShowsLedZeroAsAtStart)
{
    // A table of the test's own shows whether the whole database is emptied, not just the tables
    // cv2app knows.
    ASSERT_EQ("", Db("measurement.db", "CREATE TABLE Marker(x); INSERT INTO Marker VALUES(1);"));
    ASSERT_TRUE(App.start_and_wait_ready());
    // LED 0 in colour 2 lights its red (68) and green (76) driver LEDs,
    // blink mode 0 with the steady pattern 0.
    App.set_sim_state("led.68", "0x0000ffff");
    App.set_sim_state("led.76", "0x00005555");
    // Only the settings reset shows it.
    Cv2appReply reply = App.send(MaintenanceAsAdministrator(Reset("<data/>")));
    EXPECT_NE(reply.text.find(Outcome("reset_database", "<success/>")), std::string::npos) << reply.text;
    // The data reset serves as the control: the LED value and the marker row must both survive it.
    EXPECT_EQ("0x0000ffff", App.sim_state("led.68"));
    EXPECT_EQ("1", Db("measurement.db", "SELECT COUNT(*) FROM Marker;"));
    reply = App.send(MaintenanceAsAdministrator(Reset("<measurement/>")));
    EXPECT_NE(reply.text.find(Outcome("reset_database", "<success/>")), std::string::npos) << reply.text;
    // Asks the schema table, since counting rows in a dropped table would be an error and not "0".
    EXPECT_EQ("0", Db("measurement.db", "SELECT COUNT(*) FROM sqlite_master WHERE name='Marker';"));
    EXPECT_EQ("ok", Db("measurement.db", "PRAGMA integrity_check;"));
    EXPECT_EQ("0x00000000", App.sim_state("led.68"));
    EXPECT_EQ("0x00000000", App.sim_state("led.76"));
}

TEST_F(Cv2appMaintenance, SecurityResetBringsBackTheConfiguredUsersAndTheSameSetRunsUnderThem)
{
    ASSERT_TRUE(App.start_and_wait_ready());
    Cv2appReply reply = App.send(MaintenanceAsAdministrator(
        "<command type='add_user'><user>ops</user><secret>ops-secret</secret></command>"
        "<command type='add_right'><user>ops</user><command>*</command><capability>*</capability></command>"));
    ASSERT_EQ("admin,anonymous,ops", Users()) << reply.text;
    // "ops" may reset, and is gone for the next command of its own set.
    reply = App.send("<command_set><user><name>ops</name><secret>ops-secret</secret></user>" +
                     Reset("<security/>") + "<command type='get_user_list'/></command_set>");
    // The reset succeeds and the next command is refused, so the user is checked for each command
    // and not once for the set.
    EXPECT_NE(reply.text.find(Outcome("reset_database", "<success/>")), std::string::npos) << reply.text;
    EXPECT_NE(reply.text.find(" <command type='get_user_list'>\n   <result>\n     <failure>User ops has no right"),
              std::string::npos)
        << reply.text;
    EXPECT_EQ("admin,anonymous", Users());
    // Follows command 1 through its access right to the user holding it, which must be the
    // administrator again.
    EXPECT_EQ("admin", Db("security.db", "SELECT Name FROM User WHERE Id=(SELECT UserId FROM AccessRight WHERE "
                                         "CommandId=(SELECT Id FROM Command WHERE Identifier=1));"));
    // The configured administrator with the configured secret works again.
    reply = App.send(MaintenanceAsAdministrator(Reset("<security/>") + "<command type='get_user_list'/>"));
    // Unlike "ops", the administrator exists after the reset too, so the second command of this
    // set still gets its user list.
    EXPECT_NE(reply.text.find(Outcome("reset_database", "<success/>")), std::string::npos) << reply.text;
    EXPECT_NE(reply.text.find("<name>anonymous</name>"), std::string::npos) << reply.text;
    EXPECT_EQ(reply.text.find("<command_set_error>"), std::string::npos) << reply.text;
}

}  // namespace
