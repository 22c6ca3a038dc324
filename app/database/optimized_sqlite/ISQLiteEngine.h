// The only way the application reaches the SQLite library: one connection,
// tables of prepared statements, parameter binding and whole SQL texts.
// Failures are never thrown: every operation answers false and logs
// SQLite's own error text. The engine has no lock; its owner serialises.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_ISQLITEENGINE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_ISQLITEENGINE_H

#include <cstdint>
#include <string>

#include "database/optimized_sqlite/TStatementEntry.h"

class IBusyHandler;
class IRowProcessor;

class ISQLiteEngine {
public:
    virtual ~ISQLiteEngine() = default;
    virtual bool Open(const char *path) = 0;
    virtual bool Close() = 0;
    // Only stores the pointer; the caller keeps ownership.
    virtual void SetBusyHandler(IBusyHandler *handler) = 0;
    virtual bool PrepareStatements(TStatementEntry *table, int count) = 0;
    virtual bool FinalizeStatements(TStatementEntry *table, int count) = 0;
    // Steps the statement to its end, handing rows to the processor (may be
    // null), and resets it for the next use.
    virtual bool Execute(sqlite3_stmt *statement, IRowProcessor *processor, const char *errorText) = 0;
    // Runs every statement of the text in turn, stopping at the first failure.
    virtual bool ExecuteSql(const char *sql, IRowProcessor *processor, const char *errorText) = 0;
    virtual bool BindInt(sqlite3_stmt *statement, int position, int value) = 0;
    virtual bool BindDouble(sqlite3_stmt *statement, int position, double value) = 0;
    virtual bool BindText(sqlite3_stmt *statement, int position, const char *text) = 0;
    virtual bool BindBlob(sqlite3_stmt *statement, int position, const void *data, int size) = 0;
    virtual bool BindNull(sqlite3_stmt *statement, int position) = 0;
    virtual bool GetErrorMessage(std::string &message) = 0;
    virtual bool GetLastInsertRowId(int64_t &rowId) = 0;
    // SQLite's primary result code of the last failed call on the connection
    // (SQLITE_BUSY, SQLITE_CORRUPT, ...); the code of a failed open included.
    virtual int GetErrorCode() = 0;
    // While guarded, statements that end or open transactions or reach other
    // files (ATTACH, DETACH, VACUUM) are refused when prepared, and the
    // "SQL: " debug line does not show the text, which may come from outside.
    virtual void SetGuarded(bool guarded) = 0;
};

#endif
