// Brings a database file into a usable state for its owner T: opens it,
// prepares the owner's statement table and, when that fails, rebuilds the
// file from the owner's schema script. A new or empty file is simply built;
// an existing file with contents that cannot be used is moved aside under a
// time-stamped name (never deleted) and logged at fatal level, and a file
// that is only busy or locked is left alone. Holds only references into its
// owner and has no lock: the owner calls it from its constructor, its
// destructor and, under its own mutex, its reset.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSQLITEOBJECT_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSQLITEOBJECT_H

#include <string>

#include "database/optimized_sqlite/ISQLiteEngine.h"
#include "database/optimized_sqlite/TDatabaseFile.h"

class IBusyHandler;

template <class T>
class TSQLiteObject {
public:
    typedef bool (T::*TSpecialSetup)();

    TSQLiteObject(T *owner, TSpecialSetup specialSetup, const char *name, const char *const *schemaScript,
                  std::string *path, int statementCount, TStatementEntry *statements, ISQLiteEngine **engine,
                  IBusyHandler **busyHandler)
        : Owner(owner), SpecialSetup(specialSetup), Name(name), SchemaScript(schemaScript), Path(path),
          StatementCount(statementCount), Statements(statements), Engine(engine), BusyHandler(busyHandler)
    {
    }

    bool OpenDatabase()
    {
        bool result = (*Engine)->Open(Path->c_str());
        if (!result)
            TDatabaseFile::LogError(Name, ": Unable to open database");
        // Waiting for an outside lock starts with the schema read of the
        // first prepare, so the handler is installed at once.
        (*Engine)->SetBusyHandler(*BusyHandler);
        return result;
    }

    bool DeleteDatabase()
    {
        if (!TDatabaseFile::Remove(*Path)) {
            TDatabaseFile::LogError(Name, ": Unable to delete database");
            return false;
        }
        return true;
    }

    bool CreateTables()
    {
        if (!(*Engine)->ExecuteSql(*SchemaScript, nullptr, "creation of tables failed"))
            TDatabaseFile::LogError(Name, ": Unable to recreate database");
        if (SpecialSetup == nullptr)
            return true;
        bool result = (Owner->*SpecialSetup)();
        if (!result)
            TDatabaseFile::LogError(Name, ": Unable to execute special setup");
        return result;
    }

    // Run on every opened file before its statements are prepared, so an
    // older file gains what the statements need instead of being set aside.
    void SetUpgrade(TSpecialSetup upgrade) { Upgrade = upgrade; }

    bool Open(int &attempts)
    {
        int left = attempts--;
        if (left < 1)
            return false;
        bool opened = OpenDatabase();
        if (opened && Upgrade != nullptr && !(Owner->*Upgrade)())
            TDatabaseFile::LogError(Name, ": Unable to upgrade the tables");
        if (opened && (*Engine)->PrepareStatements(Statements, StatementCount)) {
            (*Engine)->SetBusyHandler(*BusyHandler);
            return true;
        }
        if (!opened) {
            if (!TDatabaseFile::SetAside(Name, *Path))
                TDatabaseFile::LogError(Name, ": Unable to delete database");
            return Open(attempts);
        }
        bool busy = IsBusy((*Engine)->GetErrorCode());
        TDatabaseFile::LogError(Name, ": Unable to prepare statements, database is inconsistent");
        DestroyStatements();
        CloseDatabase();
        // A file held by someone else is not broken: never touched.
        if (busy)
            return Open(attempts);
        // Only a file without contents is deleted; one with contents is kept
        // aside for the service engineer.
        if (!TDatabaseFile::SetAside(Name, *Path))
            TDatabaseFile::LogError(Name, ": Unable to delete database");
        if (OpenDatabase())
            CreateTables();
        DestroyStatements();
        CloseDatabase();
        return Open(attempts);
    }

    bool DestroyStatements()
    {
        bool result = (*Engine)->FinalizeStatements(Statements, StatementCount);
        if (!result)
            TDatabaseFile::LogError(Name, ": Unable to destroy statements");
        return result;
    }

    bool CloseDatabase()
    {
        bool result = (*Engine)->Close();
        if (!result)
            TDatabaseFile::LogDebug(Name, ": Cannot close database");
        return result;
    }

    bool Close()
    {
        (*Engine)->SetBusyHandler(nullptr);
        if (!DestroyStatements())
            TDatabaseFile::LogError(Name, ": Unable to destroy statements");
        bool result = CloseDatabase();
        if (!result)
            TDatabaseFile::LogError(Name, ": Unable to close database");
        return result;
    }

    // Deliberately loses the stored data: the file is deleted and built anew.
    bool Recreate()
    {
        DestroyStatements();
        CloseDatabase();
        DeleteDatabase();
        if (OpenDatabase())
            CreateTables();
        DestroyStatements();
        CloseDatabase();
        int attempts = 3;
        return Open(attempts);
    }

private:
    static bool IsBusy(int code) { return code == 5 /* SQLITE_BUSY */ || code == 6 /* SQLITE_LOCKED */; }

    T *Owner;
    TSpecialSetup SpecialSetup;
    TSpecialSetup Upgrade = nullptr;
    std::string Name;
    const char *const *SchemaScript;
    std::string *Path;
    int StatementCount;
    TStatementEntry *Statements;
    ISQLiteEngine **Engine;
    IBusyHandler **BusyHandler;
};

#endif
