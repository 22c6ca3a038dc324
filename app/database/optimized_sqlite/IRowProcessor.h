// Receives the result rows of one statement that the engine steps, and the
// number of rows the finished statement changed.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_IROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_IROWPROCESSOR_H

struct sqlite3_stmt;

class IRowProcessor {
public:
    virtual ~IRowProcessor() = default;
    // The statement is positioned on a result row; read its columns.
    virtual void ProcessRow(sqlite3_stmt *statement) = 0;
    virtual void SetChanges(int changes) = 0;
    // The last value given to SetChanges; 0 before any.
    virtual int GetChanges() = 0;
};

#endif
