// One entry of a database class's static table of prepared statements.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSTATEMENTENTRY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSTATEMENTENTRY_H

struct sqlite3_stmt;

struct TStatementEntry {
    sqlite3_stmt *handle;  // null while not prepared
    const char *sql;       // one statement, fixed for the program's lifetime
};

#endif
