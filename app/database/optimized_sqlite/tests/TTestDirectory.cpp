/*
 * Gives each test a fresh directory that is removed with its object, and reads a database file
 * through a read-only connection separate from the one under test. QueryOne and IntegrityCheck
 * build on QueryColumn, which reports trouble with opening or preparing as text in the result, so
 * a failing query shows up in the compared value.
 */
#include "TTestDirectory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TTestDirectory::TTestDirectory()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/cv2app_sqlite_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
}

TTestDirectory::~TTestDirectory()
{
    std::error_code ignored;
    // The error code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(Dir, ignored);
}

std::vector<std::string> TTestDirectory::Entries() const
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> QueryColumn(const std::string &database, const std::string &sql)
{
    std::vector<std::string> values;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return {"ERROR: open"};
    }
    // Waits up to two seconds for a lock held by another connection.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        values.push_back(std::string("ERROR: ") + sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(statement, 0);
            values.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char *>(text));
        }
    }
    // Finalized before the close; after a failed prepare the pointer is null and this does
    // nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

std::string QueryOne(const std::string &database, const std::string &sql)
{
    std::vector<std::string> values = QueryColumn(database, sql);
    // No row and an empty text both come back as "".
    return values.empty() ? "" : values[0];
}

std::string IntegrityCheck(const std::string &database)
{
    return QueryOne(database, "PRAGMA integrity_check");
}

std::string ReadFile(const std::string &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &content)
{
    // Replaces what the file held before.
    std::ofstream out(path, std::ios::binary);
    out << content;
}
