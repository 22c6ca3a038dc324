/*
 * Deletes a database file or renames it out of the way, taking its journal companions along, so
 * that a new file can be made at the same path while old contents are kept; the log helpers put
 * the database's name in front of each message.
 */
#include "database/optimized_sqlite/TDatabaseFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/TLog.h"

static const char *const JournalSuffixes[] = {"-journal", "-wal", "-shm"};

void TDatabaseFile::LogError(const std::string &name, const char *message)
{
    TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) { text << name << message; });
}

void TDatabaseFile::LogDebug(const std::string &name, const char *message)
{
    TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &text) { text << name << message; });
}

bool TDatabaseFile::Remove(const std::string &path)
{
    // Only the main file decides the result; a journal companion is often absent, so its failure
    // is ignored.
    bool result = unlink(path.c_str()) == 0;
    for (const char *suffix : JournalSuffixes)
        unlink((path + suffix).c_str());
    return result;
}

static std::string AsideName(const std::string &path)
{
    char stamp[32];
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = path + ".broken-" + stamp;
    struct stat info;
    // Two failures within one second keep both files.
    for (int n = 2; lstat(aside.c_str(), &info) == 0; ++n)
        aside = path + ".broken-" + stamp + "-" + std::to_string(n);
    return aside;
}

bool TDatabaseFile::SetAside(const std::string &name, const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (info.st_size == 0)
        return Remove(path);
    std::string aside = AsideName(path);
    if (rename(path.c_str(), aside.c_str()) != 0) {
        // Taken before logging, since the stream calls may change errno.
        int error = errno;
        TLog::To(LoggerName, TLog::FATAL, [&](std::ostream &text) {
            text << name << ": Unable to move the unusable database " << path << " aside: " << std::strerror(error);
        });
        return false;
    }
    // SQLite could apply a journal left at the old path to the new database, and the moved file
    // may need it to recover its last transaction.
    for (const char *suffix : JournalSuffixes)
        rename((path + suffix).c_str(), (aside + suffix).c_str());
    TLog::To(LoggerName, TLog::FATAL, [&](std::ostream &text) {
        text << name << ": Unusable database " << path << " moved aside to " << aside
             << "; a new empty database is built";
    });
    return true;
}
