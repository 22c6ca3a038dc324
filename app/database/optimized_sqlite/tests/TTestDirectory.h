// Test helpers: a private directory removed at the end, and a second,
// independent SQLite connection to look into a database file.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TESTS_TTESTDIRECTORY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TESTS_TTESTDIRECTORY_H

#include <string>
#include <vector>

class TTestDirectory {
public:
    TTestDirectory();
    ~TTestDirectory();
    TTestDirectory(const TTestDirectory &) = delete;
    TTestDirectory &operator=(const TTestDirectory &) = delete;

    std::string Path(const std::string &name) const { return Dir + "/" + name; }
    const std::string &Directory() const { return Dir; }
    // Names of the entries, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string Dir;
};

// Column 0 of every row of a query, read on a connection of its own; the
// text "ERROR: ..." when the query fails.
std::vector<std::string> QueryColumn(const std::string &database, const std::string &sql);
std::string QueryOne(const std::string &database, const std::string &sql);
std::string IntegrityCheck(const std::string &database);
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &content);

#endif
