// The schema of the measurement-settings database and its statements.
// Versions are compared through CAST(Version AS INTEGER).
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"

// The two triggers keep the tables in step: deleting a measurement removes its versions, and
// deleting the last version removes the measurement, so none is left without versions. A missing
// value or a repeated version number rolls back the whole transaction, while a repeated Name fails
// only its own statement and leaves the transaction open.
const char *const TFastSQLiteMeasurementDatabase::BuildSqlCommand =
    "BEGIN TRANSACTION;\n"
    "CREATE TABLE Measurement (Id INTEGER PRIMARY KEY, Name VARCHAR NOT NULL ON CONFLICT ROLLBACK, "
    "Description VARCHAR, UNIQUE(Name));\n"
    "CREATE TABLE Version (Id INTEGER PRIMARY KEY, MeasurementId INTEGER NOT NULL ON CONFLICT ROLLBACK, "
    "Version VARCHAR NOT NULL ON CONFLICT ROLLBACK, Data BLOB NOT NULL ON CONFLICT ROLLBACK, "
    "FOREIGN KEY (MeasurementId) REFERENCES Measurement(Id), UNIQUE(MeasurementId, Version) ON CONFLICT ROLLBACK);\n"
    "CREATE TRIGGER DeleteMeasurementVersion AFTER DELETE ON Measurement FOR EACH ROW "
    "BEGIN DELETE FROM Version WHERE MeasurementId=old.Id; END;\n"
    "CREATE TRIGGER DeleteVersion AFTER DELETE ON Version FOR EACH ROW "
    "WHEN NOT EXISTS (SELECT 1 FROM Version WHERE MeasurementId=old.MeasurementId) "
    "BEGIN DELETE FROM Measurement WHERE Id=old.MeasurementId; END;\n"
    "COMMIT;\n";

// Every use brings its own placeholder, so the name must be bound once per use: VERSION_INSERT
// takes name, name, data, and FIRST_DELETE takes the name twice.
#define MEASUREMENT_ID "(SELECT Id FROM Measurement WHERE Name=?)"
// Ends inside the WHERE clause, so each user goes on with AND.
#define SELECTED "SELECT Name, Description, Version, Data FROM Measurement, Version WHERE MeasurementId=Measurement.Id "

// The entries must stand in the order of the enum that indexes them. VERSION_INSERT takes the
// highest number plus one: 9 and 10 give 11, where a comparison as text would put 9 last. Without
// versions the maximum is NULL and the added 1 wins. A deleted highest number is given out again.
// INSERTED_VERSION reads the chosen number back by row id.
const char *const TFastSQLiteMeasurementDatabase::StatementSql[STATEMENT_COUNT] = {
    // DEFINITION_INSERT
    "INSERT INTO Measurement(Name, Description) VALUES(?, ?)",
    // VERSION_INSERT
    "INSERT INTO Version(MeasurementId, Version, Data) VALUES(" MEASUREMENT_ID ", "
    "(SELECT MAX(Number) FROM (SELECT MAX(CAST(Version AS INTEGER))+1 AS Number FROM Version "
    "WHERE MeasurementId=" MEASUREMENT_ID " UNION SELECT 1 AS Number)), ?)",
    // EXACT_SELECT
    SELECTED "AND Name=? AND Version=?",
    // FIRST_SELECT
    SELECTED "AND Name=? AND CAST(Version AS INTEGER)=(SELECT MIN(CAST(Version AS INTEGER)) FROM Version "
             "WHERE MeasurementId=" MEASUREMENT_ID ")",
    // LAST_SELECT
    SELECTED "AND Name=? AND CAST(Version AS INTEGER)=(SELECT MAX(CAST(Version AS INTEGER)) FROM Version "
             "WHERE MeasurementId=" MEASUREMENT_ID ")",
    // ALL_SELECT
    SELECTED "AND Name=? ORDER BY CAST(Version AS INTEGER)",
    // LIST_QUERY
    "SELECT Name, Description, Version FROM Measurement, Version WHERE Version.MeasurementId=Measurement.Id "
    "ORDER BY Name, CAST(Version AS INTEGER)",
    // EXACT_DELETE
    "DELETE FROM Version WHERE MeasurementId=" MEASUREMENT_ID " AND Version=?",
    // FIRST_DELETE
    "DELETE FROM Version WHERE MeasurementId=" MEASUREMENT_ID " AND CAST(Version AS INTEGER)="
    "(SELECT MIN(CAST(Version AS INTEGER)) FROM Version WHERE MeasurementId=" MEASUREMENT_ID ")",
    // LAST_DELETE
    "DELETE FROM Version WHERE MeasurementId=" MEASUREMENT_ID " AND CAST(Version AS INTEGER)="
    "(SELECT MAX(CAST(Version AS INTEGER)) FROM Version WHERE MeasurementId=" MEASUREMENT_ID ")",
    // NAME_DELETE
    "DELETE FROM Measurement WHERE Name=?",
    // BEGIN
    "BEGIN TRANSACTION",
    // COMMIT
    "COMMIT TRANSACTION",
    // ROLLBACK
    "ROLLBACK TRANSACTION",
    // INSERTED_VERSION
    "SELECT Version FROM Version WHERE Id=?",
};
