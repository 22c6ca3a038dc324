// The schema of the data database and its statement table.
// Ids are AUTOINCREMENT: the file storage keeps its open data files by
// capability id, so an id handed out again after a deletion would append a
// new measurement's samples to an old measurement's file. Index rows go
// with their capability for the same reason.
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"

// Goes straight after a column type, so the leading space is needed: "Name VARCHAR" REQUIRED joins
// to "Name VARCHAR NOT NULL ON CONFLICT ROLLBACK". A NULL in such a column ends the whole open
// transaction, not just the statement, so a ROLLBACK issued afterwards finds nothing to undo and
// fails. Columns that are filled later must stay without it: an index row that is opened first has
// no end time and no size until the closing UPDATE.
#define REQUIRED " NOT NULL ON CONFLICT ROLLBACK"
// Ends with a comma and a space because another column must follow in a table that uses it. As an
// INTEGER PRIMARY KEY the column is SQLite's row id itself, so the last insert row id that
// LastInsertId reads is the Id of the new row, and the prepared INSERT statements leave the column
// out.
#define ROW_ID "Id INTEGER PRIMARY KEY AUTOINCREMENT, "

// Synchronous is set before BEGIN, since SQLite does not change it inside a transaction; the rest
// is one transaction, so no half-built schema is committed. The delete triggers walk down the
// references: removing a measurement removes its capabilities and triggers, these their records,
// indices and events, and a record its data, so one DELETE on Measurement is enough. Row 0 is
// 'always_active', which the insert trigger's test for 'active' does not match, so it does not
// block a new measurement; it is also the row that the default ContinuationId of 0 refers to.
const char *const TFastSQLiteDatabase::BuildSqlCommand =
    "PRAGMA synchronous = 0;\n"
    "BEGIN TRANSACTION;\n"
    "CREATE TABLE Measurement(" ROW_ID "ContinuationId INTEGER DEFAULT 0, Name VARCHAR" REQUIRED
    ", Version VARCHAR" REQUIRED ", TimeSync INTEGER" REQUIRED ", State VARCHAR" REQUIRED
    ", StartTime INTEGER" REQUIRED ", StopTime INTEGER, Description VARCHAR, User VARCHAR DEFAULT '', "
    "FOREIGN KEY(ContinuationId) REFERENCES Measurement(Id));\n"
    "CREATE TABLE Trigger(" ROW_ID "ParentTriggerId INTEGER DEFAULT 0, MeasurementId INTEGER" REQUIRED
    ", TriggerHandle INTEGER" REQUIRED ", Type INTEGER" REQUIRED ", Channel INTEGER" REQUIRED
    ", CapabilityType INTEGER" REQUIRED ", Action INTEGER" REQUIRED ", Flags INTEGER" REQUIRED
    ", SubIndex_1 INTEGER" REQUIRED ", SubIndex_2 INTEGER" REQUIRED ", Collection VARCHAR" REQUIRED
    ", Entity INTEGER" REQUIRED ", BeginSeconds INTEGER" REQUIRED ", BeginNanoseconds INTEGER" REQUIRED
    ", EndSeconds INTEGER" REQUIRED ", EndNanoseconds INTEGER" REQUIRED
    ", Slope INTEGER, Level DOUBLE, Hysteresis DOUBLE, HoldOff DOUBLE, Rated DOUBLE, TriggerLimit DOUBLE, "
    "Seconds INTEGER, Nanoseconds INTEGER, Delta DOUBLE, Dphi DOUBLE, Expression VARCHAR, "
    "FOREIGN KEY (ParentTriggerId) REFERENCES Trigger(Id), "
    "FOREIGN KEY (MeasurementId) REFERENCES Measurement(Id));\n"
    "CREATE TABLE Capability(" ROW_ID "MeasurementId INTEGER" REQUIRED ", TriggerId INTEGER" REQUIRED
    ", CapabilityHandle INTEGER" REQUIRED ", Type INTEGER" REQUIRED ", Channel INTEGER" REQUIRED
    ", Flags INTEGER" REQUIRED ", SubIndex_1 INTEGER" REQUIRED ", SubIndex_2 INTEGER" REQUIRED
    ", FreeInterval INTEGER" REQUIRED ", FreeStart INTEGER" REQUIRED ", BufferTime INTEGER" REQUIRED
    ", BufferSize INTEGER" REQUIRED ", Collection VARCHAR" REQUIRED ", Entity INTEGER" REQUIRED
    ", FOREIGN KEY (MeasurementId) REFERENCES Measurement(Id));\n"
    "CREATE TABLE Indices(" ROW_ID "CapabilityId INTEGER" REQUIRED ", BeginTimeSeconds INTEGER" REQUIRED
    ", BeginTimeNanoseconds INTEGER" REQUIRED ", EndTimeSeconds INTEGER, EndTimeNanoseconds INTEGER, "
    "Size INTEGER, FOREIGN KEY (CapabilityId) REFERENCES Capability(Id));\n"
    "CREATE TABLE Event(" ROW_ID "TriggerId INTEGER" REQUIRED ", TimeSeconds INTEGER" REQUIRED
    ", TimeNanoseconds INTEGER" REQUIRED ", TriggerType INTEGER" REQUIRED ", Flags INTEGER" REQUIRED
    ", DurationSeconds INTEGER" REQUIRED ", DurationNanoseconds INTEGER" REQUIRED ", Value DOUBLE" REQUIRED
    ", Depth INTEGER, Channel INTEGER, FOREIGN KEY (TriggerId) REFERENCES Trigger(Id));\n"
    "CREATE TABLE Record(" ROW_ID "CapabilityId INTEGER" REQUIRED ", EventId INTEGER" REQUIRED
    ", Samples INTEGER" REQUIRED ", Lost INTEGER" REQUIRED
    ", FOREIGN KEY (CapabilityId) REFERENCES Capability(Id), FOREIGN KEY (EventId) REFERENCES Event(Id));\n"
    "CREATE TABLE Data(" ROW_ID "CapabilityId INTEGER" REQUIRED ", RecordId INTEGER" REQUIRED
    ", Value DOUBLE" REQUIRED ", Seconds INTEGER" REQUIRED ", Nanoseconds INTEGER" REQUIRED
    ", Status INTEGER" REQUIRED
    ", FOREIGN KEY (CapabilityId) REFERENCES Capability(Id), FOREIGN KEY (RecordId) REFERENCES Record(Id));\n"
    // The group query's indexes: the capabilities of a collection by entity,
    // and each capability's rows by time and arrival with every column the
    // query reads, so the rows come in the reply's order from the indexes
    // alone, without a sort.
    "CREATE INDEX IdxCapabilityEntity ON Capability(Collection, Entity);\n"
    "CREATE INDEX IdxDataOrdered ON Data(CapabilityId, Seconds, Nanoseconds, Id, Value, Status);\n"
    "CREATE TABLE UniqueId(Id INTEGER" REQUIRED ");\n"
    "CREATE TRIGGER RemoveMeasurement BEFORE DELETE ON Measurement FOR EACH ROW BEGIN "
    "DELETE FROM Capability WHERE MeasurementId=old.Id; DELETE FROM Trigger WHERE MeasurementId=old.Id; END;\n"
    "CREATE TRIGGER RemoveCapability BEFORE DELETE ON Capability FOR EACH ROW BEGIN "
    "DELETE FROM Record WHERE CapabilityId=old.Id; DELETE FROM Indices WHERE CapabilityId=old.Id; END;\n"
    "CREATE TRIGGER RemoveRecord BEFORE DELETE ON Record FOR EACH ROW BEGIN "
    "DELETE FROM Data WHERE RecordId=old.Id; END;\n"
    "CREATE TRIGGER RemoveTrigger BEFORE DELETE ON Trigger FOR EACH ROW BEGIN "
    "DELETE FROM Event WHERE TriggerId=old.Id; DELETE FROM Capability WHERE TriggerId=old.Id; END;\n"
    "CREATE TRIGGER RemoveEvent BEFORE DELETE ON Event FOR EACH ROW BEGIN "
    "DELETE FROM Record WHERE EventId=old.Id; END;\n"
    "CREATE TRIGGER OnlyOneMeasurementAtATime BEFORE INSERT ON Measurement FOR EACH ROW BEGIN "
    "SELECT RAISE(ROLLBACK, 'A Measurement is already active, stop it first') FROM Measurement "
    "WHERE State='active'; END;\n"
    "INSERT INTO Measurement VALUES(0, 0, 'Unspecified', 'Unspecified', 0,'always_active', 0, 0, "
    "'This measurement is not a measurement, it is used for registration of triggers/capabilities, that do "
    "not belong to any measurement (e.g. for so called online data)', '');\n"
    "INSERT INTO UniqueId VALUES(1);\n"
    "COMMIT;\n";

// Holds two placeholders, so in the two INSERTs that use it parameters 1 and 2 are the
// measurement's name and version, and the next column starts at parameter 3. When no row fits it
// gives NULL, which the REQUIRED MeasurementId turns into a rollback, so nothing can be stored for
// a measurement that is already 'active' or does not exist. Name and version 'Unspecified' find
// row 0 through its 'always_active' state, which gives MeasurementId 0 to entries that belong to
// no measurement.
#define STARTING_MEASUREMENT \
    "(SELECT Id FROM Measurement WHERE Name=? AND Version=? AND (State='starting' OR State='always_active'))"
// Has no placeholder and is used as a single id, which relies on the insert trigger and the last
// condition of the state UPDATE keeping at most one row 'active'. With none active it is NULL, and
// MeasurementId=NULL is true for no row, so the lookups find nothing instead of failing. Row 0 is
// 'always_active' and is therefore left out of these lookups.
#define ACTIVE_MEASUREMENT "(SELECT Id FROM Measurement WHERE State='active')"

// The constructor copies these by index and the methods pick them by enumerator, so an entry's
// place must match its enumerator; a moved entry runs the wrong SQL without a compile error.
// Placeholders count from 1, left to right, and a value used twice is bound twice. The Data insert
// takes MAX(Id) of Record as its parent, which is right only while samples directly follow their
// own record's insert. Handle lookups join triggers and capabilities with UNION, which also
// returns a handle found in both only once.
const char *const TFastSQLiteDatabase::StatementSql[STATEMENT_COUNT] = {
    "BEGIN TRANSACTION",
    "COMMIT TRANSACTION",
    "ROLLBACK TRANSACTION",
    "INSERT INTO Event(TriggerId, TimeSeconds, TimeNanoseconds, TriggerType, Flags, DurationSeconds, "
    "DurationNanoseconds, Value, Depth, Channel) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "SELECT Event.Id FROM Event, Capability WHERE Capability.TriggerId=Event.TriggerId AND Capability.Id=? "
    "ORDER BY Event.Id",
    "INSERT INTO Record(CapabilityId, EventId, Samples, Lost) VALUES(?, ?, ?, ?)",
    "INSERT INTO Data(CapabilityId,RecordId,Value,Seconds,Nanoseconds,Status)VALUES(?, (SELECT MAX(Id) FROM "
    "Record), ?, ?, ?, ?)",
    "INSERT INTO Capability(MeasurementId, TriggerId, CapabilityHandle, Type, Channel, Flags, SubIndex_1, "
    "SubIndex_2, FreeInterval, FreeStart, BufferTime, BufferSize, Collection, Entity) VALUES(" STARTING_MEASUREMENT
    ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "INSERT INTO Trigger(MeasurementId, TriggerHandle, Type, Channel, CapabilityType, Action, Flags, SubIndex_1, "
    "SubIndex_2, Collection, Entity, BeginSeconds, BeginNanoseconds, EndSeconds, EndNanoseconds, Slope, Level, "
    "Hysteresis, HoldOff, Rated, TriggerLimit, Seconds, Nanoseconds, Delta, Dphi, Expression) "
    "VALUES(" STARTING_MEASUREMENT ",?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "INSERT INTO Measurement(Name, Version, TimeSync, State, StartTime, StopTime, Description, User)"
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
    "DELETE FROM Measurement WHERE Name=? AND Version=?",
    "SELECT CapabilityHandle FROM Capability WHERE MeasurementId=(SELECT Id FROM Measurement WHERE "
    "State='active' AND Name=?)UNION SELECT TriggerHandle FROM Trigger WHERE MeasurementId=(SELECT Id FROM "
    "Measurement WHERE State='active' AND Name=?) ORDER BY CapabilityHandle DESC",
    "SELECT Name, Version, TimeSync, Description, User FROM Measurement WHERE State=?",
    // The last condition keeps a second row from becoming active: the
    // insert trigger alone cannot see an update.
    "UPDATE Measurement SET State=?, StopTime=? WHERE Name=? AND Version=? AND State =? "
    "AND NOT (? = 'active' AND EXISTS (SELECT 1 FROM Measurement WHERE State='active'))",
    "UPDATE Measurement SET ContinuationId=(SELECT Id FROM Measurement WHERE Name=? AND Version=? AND "
    "State='starting'), State='interrupted' WHERE Name=? AND Version=? AND State='pending'",
    "INSERT INTO Indices(CapabilityId,BeginTimeSeconds,BeginTimeNanoseconds,EndTimeSeconds,EndTimeNanoseconds,"
    "Size)VALUES(?,?,?,?,?,?)",
    "INSERT INTO Indices(CapabilityId,BeginTimeSeconds,BeginTimeNanoseconds)VALUES(?,?,?)",
    "UPDATE Indices SET EndTimeSeconds=?,EndTimeNanoseconds=?,Size=? WHERE Id=?",
    "SELECT Name, Version, Collection, Entity FROM Measurement, Capability WHERE Capability.Id=? AND "
    "MeasurementId=Measurement.Id",
    "SELECT DISTINCT Entity FROM Capability, Measurement WHERE MeasurementId=Measurement.Id AND Name=? AND "
    "Version=? AND Collection=?",
    "SELECT Collection, Entity FROM Trigger WHERE TriggerHandle=? AND MeasurementId=" ACTIVE_MEASUREMENT
    " UNION SELECT Collection, Entity FROM Capability WHERE CapabilityHandle=? AND MeasurementId="
    ACTIVE_MEASUREMENT,
    "SELECT TriggerHandle FROM Trigger WHERE Collection=? AND Entity=? AND MeasurementId=" ACTIVE_MEASUREMENT
    " UNION SELECT CapabilityHandle FROM Capability WHERE Collection=? AND Entity=? AND MeasurementId="
    ACTIVE_MEASUREMENT,
    "SELECT CapabilityHandle FROM Capability WHERE MeasurementId=(SELECT Id FROM Measurement WHERE "
    "State='starting' AND Name=? AND Version=?) UNION SELECT TriggerHandle FROM Trigger WHERE MeasurementId="
    "(SELECT Id FROM Measurement WHERE State='starting' AND Name=? AND Version=?) ORDER BY CapabilityHandle DESC",
    "DELETE FROM Trigger WHERE Id=?",
    "DELETE FROM Capability WHERE Id=?",
};

// Run on an existing file before the statements are prepared: a file made
// before runs kept their user gets the column (its old runs have none).
const char *const TFastSQLiteDatabase::UserColumnQuery =
    "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='Measurement'), "
    "(SELECT COUNT(*) FROM pragma_table_info('Measurement') WHERE name='User')";
// SQLite has no IF NOT EXISTS for ADD COLUMN and refuses a column that is already there, so this
// runs only after UserColumnQuery has counted zero. It has to come before the statements are
// prepared, because two of them name User and would not compile against the older table. ALTER
// TABLE puts the column last, where BuildSqlCommand has it too, so both kinds of file share one
// column order.
const char *const TFastSQLiteDatabase::UserColumnUpgrade = "ALTER TABLE Measurement ADD COLUMN User VARCHAR DEFAULT ''";
// A file made before the group query's indexes gets them once, in place of
// the earlier data indexes they extend (each insert keeps one data index).
const char *const TFastSQLiteDatabase::DataIndexUpgrade =
    "CREATE INDEX IF NOT EXISTS IdxCapabilityEntity ON Capability(Collection, Entity);\n"
    "CREATE INDEX IF NOT EXISTS IdxDataOrdered ON Data(CapabilityId, Seconds, Nanoseconds, Id, Value, Status);\n"
    "DROP INDEX IF EXISTS IdxDataCovering;\n"
    "DROP INDEX IF EXISTS IdxData;\n";
