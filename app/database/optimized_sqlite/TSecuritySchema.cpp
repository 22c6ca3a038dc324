// The schema of the security database and the SQL of its statements.
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"

const char *const TFastSQLiteSecurityDatabase::BuildSqlCommand =
    "BEGIN TRANSACTION;\n"
    "CREATE TABLE Data (Id INTEGER PRIMARY KEY, Name VARCHAR NOT NULL ON CONFLICT ROLLBACK, "
    "Value VARCHAR NOT NULL ON CONFLICT ROLLBACK, Description VARCHAR NOT NULL ON CONFLICT ROLLBACK);\n"
    "CREATE TABLE User (Id INTEGER PRIMARY KEY, Name VARCHAR NOT NULL ON CONFLICT ROLLBACK, Secret VARCHAR, "
    "Description VARCHAR, UNIQUE(Name));\n"
    "CREATE TABLE Capability (Id INTEGER PRIMARY KEY, Identifier INTEGER NOT NULL ON CONFLICT ROLLBACK, "
    "Description VARCHAR NOT NULL ON CONFLICT ROLLBACK);\n"
    "CREATE TABLE Command (Id INTEGER PRIMARY KEY, Identifier INTEGER NOT NULL ON CONFLICT ROLLBACK, "
    "Description VARCHAR NOT NULL ON CONFLICT ROLLBACK);\n"
    "CREATE TABLE AccessRight (Id INTEGER PRIMARY KEY, UserId INTEGER NOT NULL ON CONFLICT ROLLBACK, "
    "CapabilityId INTEGER NOT NULL ON CONFLICT ROLLBACK, CommandId INTEGER NOT NULL ON CONFLICT ROLLBACK, "
    "FOREIGN KEY (UserId) REFERENCES User(Id), FOREIGN KEY (CapabilityId) REFERENCES Capability(Id), "
    "FOREIGN KEY (CommandId) REFERENCES Command(Id), UNIQUE (UserId, CapabilityId, CommandId));\n"
    "CREATE TRIGGER WildcardExist BEFORE INSERT ON AccessRight FOR EACH ROW WHEN EXISTS ("
    "SELECT 1 FROM AccessRight WHERE UserId=new.UserId "
    "AND CapabilityId=(SELECT Id FROM Capability WHERE Identifier=1) "
    "AND (CommandId=(SELECT Id FROM Command WHERE Identifier=1) OR CommandId=new.CommandId)) "
    "BEGIN SELECT RAISE(ROLLBACK, 'Wildcard exists'); END;\n"
    "CREATE TRIGGER AddingWildcard BEFORE INSERT ON AccessRight FOR EACH ROW WHEN EXISTS ("
    "SELECT 1 FROM AccessRight WHERE UserId=new.UserId AND ("
    "(new.CommandId=(SELECT Id FROM Command WHERE Identifier=1) AND CommandId<>new.CommandId) "
    "OR (new.CapabilityId=(SELECT Id FROM Capability WHERE Identifier=1) AND CapabilityId<>new.CapabilityId "
    "AND CommandId=new.CommandId))) "
    "BEGIN SELECT RAISE(ROLLBACK, 'Nonwildcard command/capability exists'); END;\n"
    "CREATE TRIGGER RemoveUser BEFORE DELETE ON USER FOR EACH ROW "
    "BEGIN DELETE FROM AccessRight WHERE UserId=old.Id; END;\n"
    "COMMIT;\n";

const char *const TFastSQLiteSecurityDatabase::StatementSql[STATEMENT_COUNT] = {
    // ADD_RIGHT
    "INSERT INTO AccessRight(UserId, CapabilityId, CommandId) VALUES((SELECT Id FROM User WHERE Name=?), "
    "(SELECT Id FROM Capability WHERE Identifier=?), (SELECT Id FROM Command WHERE Identifier=?))",
    // REMOVE_RIGHT
    "DELETE FROM AccessRight WHERE UserId=(SELECT Id FROM USER WHERE Name=?) AND "
    "CapabilityId=(SELECT Id FROM Capability WHERE Identifier=?) AND "
    "CommandId=(SELECT Id FROM Command WHERE Identifier=?)",
    // GET_RIGHTS
    "SELECT Command.Description, Capability.Identifier, Command.Identifier FROM Capability, Command, AccessRight "
    "WHERE Command.Id=AccessRight.CommandId AND Capability.Id=AccessRight.CapabilityId AND "
    "AccessRight.UserId=(SELECT Id FROM User WHERE Name=?) "
    "GROUP BY Command.Description, Capability.Identifier, Command.Identifier",
    // ADD_USER
    "INSERT INTO User(Name, Secret, Description) VALUES(?, ?, ?)",
    // REMOVE_USER
    "DELETE FROM User WHERE Name=?",
    // GET_USER_LIST
    "SELECT Name, Secret FROM User",
    // GET_USER_ID
    "SELECT Id FROM User WHERE Name=?",
    // CHANGE_SECRET
    "UPDATE User SET Secret=? WHERE Name=?",
    // GET_SECRET
    "SELECT Secret FROM User WHERE Name=?",
    // COUNT_RIGHTS: runs on every request, so the user's rights are found
    // through the unique index and each one's capability and command by
    // their keys. The same test written with IN (SELECT ...) builds two
    // temporary tables per run, each with a page cache of its own that is
    // allocated and freed again: the workers' heaps grew and shrank by
    // tens of kilobytes on every request.
    "SELECT COUNT(*) FROM AccessRight JOIN Capability ON Capability.Id=AccessRight.CapabilityId "
    "JOIN Command ON Command.Id=AccessRight.CommandId "
    "WHERE AccessRight.UserId=(SELECT Id FROM User WHERE Name=?) AND "
    "(Capability.Identifier=? OR Capability.Identifier=1) AND (Command.Identifier=? OR Command.Identifier=1)",
    // GET_DEFAULT_POLICY
    "SELECT Value FROM Data WHERE Name='DefaultPolicy' AND Id=1",
    // GET_DATA_VALUE
    "SELECT Value FROM Data WHERE Name=?",
    // SET_DATA_VALUE
    "UPDATE Data SET Value=? WHERE Name=?",
    // GET_DEVICE_NAME
    "SELECT Value FROM Data WHERE Name='DeviceName' AND Id=2",
    // GET_DEVICE_TYPE
    "SELECT Value FROM Data WHERE Name='DeviceType' AND Id=3",
    // GET_FIRMWARE_VERSION
    "SELECT Value FROM Data WHERE Name='FirmwareVersion' AND Id=4",
    // GET_FIRMWARE_DATE
    "SELECT Value FROM Data WHERE Name='FirmwareDate' AND Id=5",
};
