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

    sqlite3 *Connection = nullptr;
    std::vector<sqlite3_stmt *> Prepared;
};

#endif
