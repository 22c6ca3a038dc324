// ISQLiteEngine over the SQLite 3 C library. All its lines go to the logger
// "cv2app.database.optimized_sqlite.sqlite_engine". The connection has no
// mutex of its own: one thread at a time may use an engine, which its
// owner's lock ensures.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSQLITEENGINE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSQLITEENGINE_H

#include "database/optimized_sqlite/ISQLiteEngine.h"

struct sqlite3;

class TSQLiteEngine : public ISQLiteEngine {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.sqlite_engine";

    TSQLiteEngine();
    // Closes an open connection and deletes a busy handler still held.
    ~TSQLiteEngine() override;
    TSQLiteEngine(const TSQLiteEngine &) = delete;
    TSQLiteEngine &operator=(const TSQLiteEngine &) = delete;

    bool Open(const char *path) override;
    bool Close() override;
    void SetBusyHandler(IBusyHandler *handler) override;
    bool PrepareStatements(TStatementEntry *table, int count) override;
    bool FinalizeStatements(TStatementEntry *table, int count) override;
    bool Execute(sqlite3_stmt *statement, IRowProcessor *processor, const char *errorText) override;
    bool ExecuteSql(const char *sql, IRowProcessor *processor, const char *errorText) override;
    bool BindInt(sqlite3_stmt *statement, int position, int value) override;
    bool BindDouble(sqlite3_stmt *statement, int position, double value) override;
    bool BindText(sqlite3_stmt *statement, int position, const char *text) override;
    bool BindBlob(sqlite3_stmt *statement, int position, const void *data, int size) override;
    bool BindNull(sqlite3_stmt *statement, int position) override;
    bool GetErrorMessage(std::string &message) override;
    bool GetLastInsertRowId(int64_t &rowId) override;
    int GetErrorCode() override;
    void SetGuarded(bool guarded) override;

    bool InstallBusyHandler();
    static int StaticBusyHandler(void *engine, int count);

private:
    static int GuardStatement(void *engine, int action, const char *first, const char *second,
                              const char *database, const char *trigger);
    // The failure line: message, SQLite's error text, in the level's colour.
    void LogFailure(int level, const std::string &message, bool extraLineBreak = false);
    void NoteFailure(int code);

    sqlite3 *Connection;
    IBusyHandler *BusyHandler;
    int LastErrorCode;
    bool Guarded;
};

#endif
