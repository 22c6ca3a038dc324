// File operations and log lines of the SQLite object, kept out of the
// template. Lines go to "cv2app.database.optimized_sqlite.sqlite_object"
// and start with the database's short name.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TDATABASEFILE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TDATABASEFILE_H

#include <string>

class TDatabaseFile {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.sqlite_object";

    static void LogError(const std::string &name, const char *message);
    static void LogDebug(const std::string &name, const char *message);
    // Removes the file (and its journals); false when it could not be
    // removed, also when it did not exist.
    static bool Remove(const std::string &path);
    // Makes room for a fresh database: a missing file needs nothing (false,
    // as for a removal of nothing), an empty one is removed, one with
    // contents is renamed to path + ".broken-YYYYMMDDTHHMMSSZ" with its
    // journals, with a fatal line naming the new name.
    static bool SetAside(const std::string &name, const std::string &path);
};

#endif
