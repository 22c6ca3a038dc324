// The measurement-settings database over SQLite. Versions are stored as
// text but numbered, chosen and ordered as numbers, so version 10 follows
// version 9. The settings data are a BLOB read back with its length.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITEMEASUREMENTDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITEMEASUREMENTDATABASE_H

#include <string>
#include <vector>

#include "database/optimized_sqlite/IMeasurementDatabase.h"
#include "database/optimized_sqlite/TSQLiteObject.h"

class IBusyHandler;
class ISQLiteEngine;
class ISynchronizationObject;

class TFastSQLiteMeasurementDatabase : public IMeasurementDatabase {
public:
    static const char *const BuildSqlCommand;
    enum {
        DEFINITION_INSERT, VERSION_INSERT, EXACT_SELECT, FIRST_SELECT, LAST_SELECT, ALL_SELECT, LIST_QUERY,
        EXACT_DELETE, FIRST_DELETE, LAST_DELETE, NAME_DELETE, BEGIN, COMMIT, ROLLBACK, INSERTED_VERSION, STATEMENT_COUNT
    };
    static const char *const StatementSql[STATEMENT_COUNT];
    enum {
        NO_ERROR = 0, ADD_FAILED = 1, REMOVE_FAILED = 2, LIST_FAILED = 3, GET_FAILED = 4, CHANGE_FAILED = 5,
        NOT_FOUND = 6, BEGIN_FAILED = 7, COMMIT_FAILED = 8
    };

    explicit TFastSQLiteMeasurementDatabase(const std::string &path);
    ~TFastSQLiteMeasurementDatabase() override;
    TFastSQLiteMeasurementDatabase(const TFastSQLiteMeasurementDatabase &) = delete;
    TFastSQLiteMeasurementDatabase &operator=(const TFastSQLiteMeasurementDatabase &) = delete;

    bool AddMeasurement(const TMeasurementData &entry, std::string &version) override;
    bool RemoveMeasurement(const TMeasurementData &selection) override;
    bool GetMeasurementList(std::vector<TMeasurementData> &list) override;
    bool GetMeasurement(std::vector<TMeasurementData> &list) override;
    bool ChangeMeasurement(const TMeasurementData &entry, std::string &version) override;
    void GetErrorMessage(std::string &text, int &kind) override;
    bool ResetDatabase() override;

private:
    sqlite3_stmt *Statement(int index) { return Statements[index].handle; }
    // Binds the name to one or two parameters and, with a version number,
    // the version; picks the statement of the selection's version text.
    sqlite3_stmt *Select(const TMeasurementData &selection, int exact, int first, int last, int all);
    bool InsertVersion(const TMeasurementData &entry, const char *errorText);
    // The version text of the row the last insert made.
    bool ReadInsertedVersion(std::string &version);
    void Rollback();

    ISQLiteEngine *Engine;
    IBusyHandler *BusyHandler;
    std::string Path;
    int LastError;
    TStatementEntry Statements[STATEMENT_COUNT];
    TSQLiteObject<TFastSQLiteMeasurementDatabase> SQLiteObject;
    ISynchronizationObject *Mutex;
};

#endif
