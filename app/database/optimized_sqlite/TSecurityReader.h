// One thread's read-only connection to the security database, so that
// rights checks on many connections run side by side instead of queueing
// on the writer's lock (the file is in write-ahead-log mode: readers never
// wait for the writer, and see each change once it is committed). It runs
// the security database's own statements, prepared on first use.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSECURITYREADER_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSECURITYREADER_H

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSecurityReader {
public:
    enum TResult { ROW, NO_ROW, FAILED };

    explicit TSecurityReader(const std::string &path);
    ~TSecurityReader();
    TSecurityReader(const TSecurityReader &) = delete;
    TSecurityReader &operator=(const TSecurityReader &) = delete;

    bool IsOpen() const { return Connection != nullptr; }
    // Shared reads join one transaction; turned off, the open one ends.
    void ShareTransaction(bool shared);
    // Ends the open transaction, if any: the next read sees every change
    // committed before it.
    void EndTransaction();
    bool InTransaction() const;
    // The first column of the first row of a statement of the security
    // database's table, its "?" bound in order to the texts and then the
    // integers (NULL reads as empty).
    TResult ReadText(int statement, const std::vector<const char *> &texts, const std::vector<int> &integers,
                     std::string &value);
    TResult ReadInteger(int statement, const std::vector<const char *> &texts, const std::vector<int> &integers,
                        long long &value);

private:
    // The statement ready to step with its values bound; null on failure.
    sqlite3_stmt *Bound(int statement, const std::vector<const char *> &texts, const std::vector<int> &integers);

    // Runs BEGIN or COMMIT, prepared once.
    void Run(sqlite3_stmt *&statement, const char *sql);

    sqlite3 *Connection = nullptr;
    std::vector<sqlite3_stmt *> Prepared;
    sqlite3_stmt *Begin = nullptr;
    sqlite3_stmt *Commit = nullptr;
    bool Shared = false;
};

#endif
