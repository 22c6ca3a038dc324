/*
 * Runs single-value reads of the security database over a read-only SQLite connection. ReadText
 * and ReadInteger both go through Bound, which prepares a statement on first use, begins the
 * shared transaction when one is wanted and binds the values; they then step once and reset. The
 * connection is opened without SQLite's mutex, so one thread at a time may use a reader. After a
 * failed open Connection stays null and each read returns FAILED.
 */
#include "database/optimized_sqlite/TSecurityReader.h"

#include <sqlite3.h>

#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"

TSecurityReader::TSecurityReader(const std::string &path)
    : Prepared(TFastSQLiteSecurityDatabase::STATEMENT_COUNT, nullptr)
{
    // Never creates the file: only the writer builds it.
    if (sqlite3_open_v2(path.c_str(), &Connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_busy_timeout(Connection, 5000) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, so it has to be closed
        // here too.
        sqlite3_close(Connection);
        Connection = nullptr;
    }
}

TSecurityReader::~TSecurityReader()
{
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // left. Finalizing a null entry does nothing.
    for (sqlite3_stmt *statement : Prepared)
        sqlite3_finalize(statement);
    sqlite3_finalize(Begin);
    sqlite3_finalize(Commit);
    // Closing also ends an open read transaction.
    sqlite3_close(Connection);
}

// The statement is passed by reference so that the caller's member keeps it for the next run.
// Connection must be open. The step's outcome is not returned; InTransaction tells the resulting
// state.
void TSecurityReader::Run(sqlite3_stmt *&statement, const char *sql)
{
    if (statement == nullptr && sqlite3_prepare_v2(Connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return;
    }
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

void TSecurityReader::ShareTransaction(bool shared)
{
    Shared = shared;
    if (!shared)
        EndTransaction();
}

bool TSecurityReader::InTransaction() const
{
    // SQLite's own word: a failed read inside the transaction may have
    // ended it already.
    return Connection != nullptr && sqlite3_get_autocommit(Connection) == 0;
}

void TSecurityReader::EndTransaction()
{
    if (InTransaction())
        Run(Commit, "COMMIT");
}

sqlite3_stmt *TSecurityReader::Bound(int index, const std::vector<const char *> &texts,
                                     const std::vector<int> &integers)
{
    if (Connection == nullptr || index < 0 || index >= static_cast<int>(Prepared.size()))
        return nullptr;
    // A reference into Prepared, so a statement compiled here is found again by the next call with
    // this index.
    sqlite3_stmt *&statement = Prepared[index];
    if (statement == nullptr &&
        sqlite3_prepare_v2(Connection, TFastSQLiteSecurityDatabase::StatementSql[index], -1, &statement, nullptr) !=
            SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return nullptr;
    }
    // SQLite refuses to bind to a statement that is still being stepped, and a reset alone keeps
    // the old bindings.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A deferred BEGIN: the read lock is taken by the first step and kept
    // by the reads after it, since a reset no longer ends the transaction.
    if (Shared && !InTransaction())
        Run(Begin, "BEGIN");
    // SQLite counts parameters from 1. COUNT_RIGHTS, given one text and two integers, gets the
    // name at 1, the capability at 2 and the command at 3.
    int position = 1;
    for (const char *text : texts)
        if (sqlite3_bind_text(statement, position++, text, -1, SQLITE_TRANSIENT) != SQLITE_OK)
            return nullptr;
    for (int integer : integers)
        if (sqlite3_bind_int(statement, position++, integer) != SQLITE_OK)
            return nullptr;
    return statement;
}

TSecurityReader::TResult TSecurityReader::ReadText(int index, const std::vector<const char *> &texts,
                                                   const std::vector<int> &integers, std::string &value)
{
    sqlite3_stmt *statement = Bound(index, texts, integers);
    if (statement == nullptr)
        return FAILED;
    TResult result = FAILED;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(statement, 0);
        // The byte count is asked for after the text, so it fits the converted form. For NULL it
        // is 0, which matches the empty string.
        value.assign(text != nullptr ? reinterpret_cast<const char *>(text) : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        result = ROW;
    } else if (step == SQLITE_DONE) {
        result = NO_ROW;
    }
    // Outside a shared transaction this ends the read: the next read sees
    // every later commit.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result;
}

// Works as ReadText does; value is written only on ROW, and a NULL column reads as 0.
TSecurityReader::TResult TSecurityReader::ReadInteger(int index, const std::vector<const char *> &texts,
                                                      const std::vector<int> &integers, long long &value)
{
    sqlite3_stmt *statement = Bound(index, texts, integers);
    if (statement == nullptr)
        return FAILED;
    TResult result = FAILED;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
        result = ROW;
    } else if (step == SQLITE_DONE) {
        result = NO_ROW;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result;
}
