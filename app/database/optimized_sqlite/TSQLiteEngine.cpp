/*
 * Wraps one SQLite connection for an owner that opens it, prepares a table of statements, binds
 * values, executes and finalizes. Result rows and change counts go to a row processor, while
 * failures are logged and returned as false. Waiting for locks is left to a busy handler that
 * SQLite reaches through a static callback. In guarded mode an authorizer restricts what SQL may
 * be prepared, and the log leaves out the SQL text. The connection has no mutex of its own, so
 * calls must be serialized by the owner.
 */
#include "database/optimized_sqlite/TSQLiteEngine.h"

#include <sqlite3.h>

#include <cstring>

#include "core/TLog.h"
#include "core/TStorageFull.h"
#include "database/optimized_sqlite/IBusyHandler.h"
#include "database/optimized_sqlite/IRowProcessor.h"

TSQLiteEngine::TSQLiteEngine() : Connection(nullptr), BusyHandler(nullptr), LastErrorCode(SQLITE_OK), Guarded(false)
{
}

// Statements must be finalized before this runs, because sqlite3_close refuses a connection that
// still has some. The busy handler goes last, as SQLite can call it while the connection is open.
TSQLiteEngine::~TSQLiteEngine()
{
    if (Connection != nullptr) {
        Close();
        Connection = nullptr;
    }
    delete BusyHandler;
}

void TSQLiteEngine::NoteFailure(int code)
{
    // Keeps the primary code of an extended one: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
    // Without this the comparison with SQLITE_FULL could miss an extended variant.
    LastErrorCode = code & 0xff;
    if (LastErrorCode == SQLITE_FULL)
        TStorageFull::Report();
}

// Must run before the next call on the connection, since the error text is that of the most recent
// call.
void TSQLiteEngine::LogFailure(int level, const std::string &message, bool extraLineBreak)
{
    TLog::To(LoggerName, static_cast<TLog::Level>(level), [&](std::ostream &text) {
        // The library's message quotes names and tokens of the statement
        // (near "...", no such table: ...); of a guarded text only the
        // generic meaning of the code is shown.
        text << message << "\nDatabase error: "
             << (Guarded ? sqlite3_errstr(sqlite3_errcode(Connection)) : sqlite3_errmsg(Connection));
        if (extraLineBreak)
            text << "\n";
    });
}

bool TSQLiteEngine::Open(const char *path)
{
    // Each owner (data, measurement, security database) makes every call
    // on its connection under its own mutex, so SQLite's mutex per
    // connection (taken again by every step and column read) is left out.
    int result = sqlite3_open_v2(path, &Connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
    if (result != SQLITE_OK) {
        NoteFailure(result);
        LogFailure(TLog::FATAL, std::string("Unable to open database \"") + path + "\"");
        // SQLite normally hands out a connection even when opening fails. It supplies the error
        // text above and still has to be closed.
        Close();
        // SQLite refuses to close only with statements prepared, which a
        // connection that never opened cannot have.
        Connection = nullptr;
        return false;
    }
    LastErrorCode = SQLITE_OK;
    return InstallBusyHandler();
}

bool TSQLiteEngine::InstallBusyHandler()
{
    // SQLite keeps this pointer, so the engine must stay at its address while the connection is
    // open.
    if (sqlite3_busy_handler(Connection, &TSQLiteEngine::StaticBusyHandler, this) != SQLITE_OK) {
        LogFailure(TLog::ERROR, "Initialization of static busy handler failed.");
        return false;
    }
    return true;
}

int TSQLiteEngine::StaticBusyHandler(void *engine, int count)
{
    // The handler is looked up at each call, so it can be set before or after Open. Without one
    // the 0 makes a locked file fail at once with SQLITE_BUSY.
    IBusyHandler *handler = static_cast<TSQLiteEngine *>(engine)->BusyHandler;
    if (handler == nullptr)
        return 0;
    return handler->HandleBusy(count);
}

bool TSQLiteEngine::Close()
{
    if (sqlite3_close(Connection) != SQLITE_OK) {
        LogFailure(TLog::ERROR, "Unable to close database");
        return false;
    }
    Connection = nullptr;
    return true;
}

// The engine owns the handler from here on and deletes it in its destructor.
void TSQLiteEngine::SetBusyHandler(IBusyHandler *handler)
{
    BusyHandler = handler;
}

// Prepares all entries or none: a failure finalizes what was prepared before it.
bool TSQLiteEngine::PrepareStatements(TStatementEntry *table, int count)
{
    for (int i = 0; i < count; ++i) {
        const char *sql = table[i].sql;
        int result = sqlite3_prepare_v2(Connection, sql, static_cast<int>(std::strlen(sql)), &table[i].handle, nullptr);
        if (result != SQLITE_OK) {
            NoteFailure(result);
            LogFailure(TLog::ERROR, "Unable to prepare statement no. " + std::to_string(i), true);
            // The failed entry may be included, as SQLite sets its handle to null and
            // FinalizeStatements skips null handles.
            FinalizeStatements(table, i + 1);
            return false;
        }
    }
    return true;
}

bool TSQLiteEngine::FinalizeStatements(TStatementEntry *table, int count)
{
    bool result = true;
    for (int i = 0; i < count; ++i) {
        if (table[i].handle == nullptr)
            continue;
        if (sqlite3_finalize(table[i].handle) == SQLITE_OK) {
            table[i].handle = nullptr;
        } else {
            LogFailure(TLog::FATAL, "Unable to finalize statement no. " + std::to_string(i));
            result = false;
        }
    }
    return result;
}

// Steps a statement to its end and resets it for the next use. Bound values survive the reset. On
// a failure, rows already passed to the processor stay there and its change count is not set.
bool TSQLiteEngine::Execute(sqlite3_stmt *statement, IRowProcessor *processor, const char *errorText)
{
    // A database that never opened has no prepared statements: every
    // operation on it fails here instead of inside the library.
    if (Connection == nullptr || statement == nullptr) {
        NoteFailure(SQLITE_MISUSE);
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << errorText << "\nDatabase error: database is not open"; });
        return false;
    }
    bool result = true;
    // sqlite3_changes keeps the count of the last data change; a query, a
    // schema statement or a change of no row must not report an older one.
    int64_t changesBefore = sqlite3_total_changes64(Connection);
    int step;
    do {
        step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            if (processor != nullptr)
                processor->ProcessRow(statement);
        } else if (step == SQLITE_DONE) {
            // The total count also includes changes made by triggers and serves only to tell
            // whether anything changed. The reported sqlite3_changes leaves them out: deleting one
            // row whose trigger deletes three others reports 1.
            if (processor != nullptr)
                processor->SetChanges(sqlite3_stmt_readonly(statement) != 0 ||
                                              sqlite3_total_changes64(Connection) == changesBefore
                                          ? 0
                                          : sqlite3_changes(Connection));
        } else {
            NoteFailure(step);
            LogFailure(TLog::ERROR, errorText);
            result = false;
        }
    } while (step == SQLITE_ROW);
    // Done after a failure as well, because a statement left unreset cannot be bound again and may
    // hold its lock on the file.
    int reset = sqlite3_reset(statement);
    // After a failed step the reset repeats that step's error; only a reset
    // failing on its own is a failure of its own.
    if (reset != SQLITE_OK && result) {
        NoteFailure(reset);
        LogFailure(TLog::ERROR, std::string(errorText) + ", reset failed");
        result = false;
    }
    return result;
}

// Runs a text of several statements in turn and stops at the first that cannot be prepared or
// executed. Earlier statements keep their effect unless a transaction around them is rolled back.
// All share the processor, which collects the rows of each and ends with the change count of the
// last.
bool TSQLiteEngine::ExecuteSql(const char *sql, IRowProcessor *processor, const char *errorText)
{
    if (Connection == nullptr) {
        NoteFailure(SQLITE_MISUSE);
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << errorText << "\nDatabase error: database is not open"; });
        return false;
    }
    const char *end = sql + std::strlen(sql);
    TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &text) {
        if (Guarded)
            text << "SQL: (a command text of " << (end - sql) << " bytes, not shown)";
        else
            text << "SQL: " << sql;
    });
    const char *position = sql;
    bool result = true;
    while (position < end) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        // Each statement is compiled only when its turn comes, since it may use a table that an
        // earlier one creates.
        int prepared = sqlite3_prepare_v2(Connection, position, static_cast<int>(end - position), &statement, &tail);
        if (prepared != SQLITE_OK) {
            NoteFailure(prepared);
            LogFailure(TLog::ERROR, std::string("Failed to prepare command when executing sql command: ") + errorText);
            sqlite3_finalize(statement);
            return false;
        }
        position = tail;
        // A stretch of only blanks or comments compiles to no statement, as after the last
        // semicolon.
        if (statement == nullptr)
            continue;
        if (!Execute(statement, processor, errorText)) {
            LogFailure(TLog::ERROR, std::string("Failed to execute statement, ") + errorText);
            sqlite3_finalize(statement);
            return false;
        }
        if (sqlite3_finalize(statement) != SQLITE_OK) {
            LogFailure(TLog::ERROR, std::string("Failed to finalize executed statement, ") + errorText);
            result = false;
        }
    }
    return result;
}

// Positions count from 1, as in SQLite, here and in the other binding methods.
bool TSQLiteEngine::BindInt(sqlite3_stmt *statement, int position, int value)
{
    if (sqlite3_bind_int(statement, position, value) != SQLITE_OK) {
        LogFailure(TLog::ERROR, "Unable to bind int at position " + std::to_string(position) + " to value " +
                                    std::to_string(value));
        return false;
    }
    return true;
}

bool TSQLiteEngine::BindDouble(sqlite3_stmt *statement, int position, double value)
{
    if (sqlite3_bind_double(statement, position, value) != SQLITE_OK) {
        TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to bind double at position " << position << " to value " << value
                 << "\nDatabase error: " << sqlite3_errmsg(Connection);
        });
        return false;
    }
    return true;
}

bool TSQLiteEngine::BindText(sqlite3_stmt *statement, int position, const char *text)
{
    int length = static_cast<int>(std::strlen(text));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may release the text right
    // after. The text must not be null and ends at its first zero byte.
    if (sqlite3_bind_text(statement, position, text, length, SQLITE_TRANSIENT) != SQLITE_OK) {
        // Bound texts can be secrets: the line names only their length.
        LogFailure(TLog::ERROR, "Unable to bind text of " + std::to_string(length) + " bytes at position " +
                                    std::to_string(position));
        return false;
    }
    return true;
}

bool TSQLiteEngine::BindBlob(sqlite3_stmt *statement, int position, const void *data, int size)
{
    // Copied like a text, but with an explicit size, so zero bytes within the data are kept.
    if (sqlite3_bind_blob(statement, position, data, size, SQLITE_TRANSIENT) != SQLITE_OK) {
        TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to bind blob at position " << position << " from address " << data << " (" << size
                 << " bytes)\nDatabase error: " << sqlite3_errmsg(Connection);
        });
        return false;
    }
    return true;
}

bool TSQLiteEngine::BindNull(sqlite3_stmt *statement, int position)
{
    if (sqlite3_bind_null(statement, position) != SQLITE_OK) {
        LogFailure(TLog::ERROR, "Unable to bind null at position " + std::to_string(position));
        return false;
    }
    return true;
}

bool TSQLiteEngine::GetErrorMessage(std::string &message)
{
    message = sqlite3_errmsg(Connection);
    return true;
}

// Gives the row id of the connection's latest successful insert, so it must be read before the
// next one; 0 without a connection.
bool TSQLiteEngine::GetLastInsertRowId(int64_t &rowId)
{
    rowId = Connection == nullptr ? 0 : sqlite3_last_insert_rowid(Connection);
    return true;
}

int TSQLiteEngine::GetErrorCode()
{
    // The code of the last noted failure, not of the last call: a later success leaves it, and
    // only a successful Open clears it. Failed binds are not noted.
    return LastErrorCode;
}

// SQLite asks this while it compiles a statement, once for each action in it. A denial makes the
// preparation fail, so the statement does not run.
int TSQLiteEngine::GuardStatement(void *, int action, const char *first, const char *second, const char *,
                                  const char *)
{
    switch (action) {
    // A guarded text can thus neither end a transaction already open on the connection nor leave
    // one of its own behind.
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        // Reading a pragma is harmless; setting one can switch off the
        // journal or open the schema to writes.
        return second == nullptr ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // For a function the second argument is its name.
        return (second != nullptr && std::strcmp(second, "load_extension") == 0) ? SQLITE_DENY : SQLITE_OK;
    default:
        (void)first;
        return SQLITE_OK;
    }
}

// Switches both the log wording and the authorizer. Turn it off before running the owner's own
// transaction statements: they are refused when prepared under the guard, and SQLite may prepare a
// statement anew during a step.
void TSQLiteEngine::SetGuarded(bool guarded)
{
    Guarded = guarded;
    if (Connection == nullptr)
        return;
    if (guarded)
        sqlite3_set_authorizer(Connection, &TSQLiteEngine::GuardStatement, this);
    else
        sqlite3_set_authorizer(Connection, nullptr, nullptr);
}
