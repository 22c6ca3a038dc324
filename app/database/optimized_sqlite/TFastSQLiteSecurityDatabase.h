// The security database over SQLite. A new file gets the schema, one
// Capability row per capability table row, one Command row per command
// table row, the initial administrator (all rights) and the two default
// scripts. Lines go to "cv2app.database.optimized_sqlite.fast_sqlite_security_database";
// secrets appear in none of them.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITESECURITYDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TFASTSQLITESECURITYDATABASE_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "core/TSecurityDefaults.h"
#include "database/optimized_sqlite/TCredentialCache.h"
#include "database/optimized_sqlite/TSecurityReader.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TSQLiteObject.h"

class IBusyHandler;
class ISQLiteEngine;
class ISynchronizationObject;

class TFastSQLiteSecurityDatabase : public ISecurityDatabase {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.fast_sqlite_security_database";
    static const char *const BuildSqlCommand;
    enum {
        ADD_RIGHT, REMOVE_RIGHT, GET_RIGHTS, ADD_USER, REMOVE_USER, GET_USER_LIST, GET_USER_ID, CHANGE_SECRET,
        GET_SECRET, COUNT_RIGHTS, GET_DEFAULT_POLICY, GET_DATA_VALUE, SET_DATA_VALUE, GET_DEVICE_NAME,
        GET_DEVICE_TYPE, GET_FIRMWARE_VERSION, GET_FIRMWARE_DATE, STATEMENT_COUNT
    };
    // The SQL of each statement; every one of them is prepared per object.
    static const char *const StatementSql[STATEMENT_COUNT];

    TFastSQLiteSecurityDatabase(const std::string &path, const TSecurityDefaults &defaults = TSecurityDefaults());
    ~TFastSQLiteSecurityDatabase() override;
    TFastSQLiteSecurityDatabase(const TFastSQLiteSecurityDatabase &) = delete;
    TFastSQLiteSecurityDatabase &operator=(const TFastSQLiteSecurityDatabase &) = delete;

    bool ExecuteCommand(const char *sql) override;
    bool AddRight(const char *user, int capability, int command) override;
    bool RemoveRight(const char *user, int capability, int command) override;
    bool GetRights(const char *user, TTextRows &rights) override;
    bool AddUser(const char *name, const char *secret, const char *description) override;
    bool RemoveUser(const char *name) override;
    bool GetUserList(TTextRows &users) override;
    bool ChangeSecret(const char *name, const char *secret) override;
    bool Authenticate(const char *user, const char *secret) override;
    bool CheckAccess(const char *user, const char *secret, int command, int capability,
                     std::string &message) override;
    bool CheckRights(const char *user, int command, int capability, std::string &message) override;
    bool GetDataValue(const std::string &name, std::string &value) override;
    bool SetDataValue(const std::string &name, const std::string &value) override;
    bool GetDeviceName(std::string &value) override;
    bool GetDeviceType(std::string &value) override;
    bool GetFirmwareVersion(std::string &value) override;
    bool GetFirmwareDate(std::string &value) override;
    bool ResetDatabase() override;
    void BeginRequestReads() override;
    void EndRequestReads() override;

    // The special setup of a freshly built file.
    bool RecreateDatabase();

    // Test hooks: the verified-credential cache (its clock and key) and
    // how many secrets were checked the slow way.
    TCredentialCache &GetCredentialCache() { return Credentials; }
    unsigned long long GetSlowCheckCount() const { return SlowChecks; }

private:
    // The user's stored secret hash; expects the lock.
    bool ReadStoredSecret(const char *user, std::string &stored);
    bool UserHasRight(const char *user, int command, int capability);
    // The same on this thread's read-only connection, else under the lock.
    bool HasRight(const char *user, int command, int capability);
    static void Refuse(const char *user, std::string &message);
    bool CheckDefaultPolicy(int count);
    static bool PolicyAllows(const std::string &policy, long long count);
    // A read on the calling thread's read-only connection (opened on its
    // first read); FAILED when there is none, and the caller then reads
    // through the writer's connection under the lock.
    template <class Read>
    TSecurityReader::TResult WithReader(Read &&read);
    // After a write of the calling thread: its request's next read begins
    // a new transaction, which sees the write.
    void EndThisThreadsRead();
    // A single text through a reader, else under the lock.
    bool ReadText(int statement, const char *parameter, const char *errorText, std::string &value);
    // The file is in write-ahead-log mode so that readers and the writer
    // never wait for each other.
    void UseWriteAheadLog();
    // Closes every reader; the caller holds ReadersFile exclusively.
    void CloseReaders();
    bool ExecuteSqlFile(const std::string &path);
    bool FillCatalogues();
    bool AddMissingCapabilities();
    bool CreateAdministrator();
    // Runs a statement of the table that reads one text; false also when it
    // found no row.
    bool ReadSingleText(int statement, const char *errorText, std::string &value);
    sqlite3_stmt *Statement(int index) { return Statements[index].handle; }

    std::string Path;
    TSecurityDefaults Defaults;
    ISQLiteEngine *Engine;
    IBusyHandler *BusyHandler;
    TStatementEntry Statements[STATEMENT_COUNT];
    TSQLiteObject<TFastSQLiteSecurityDatabase> SQLiteObject;
    ISynchronizationObject *Mutex;
    // Every change of a user, a secret or a right forgets what it touches
    // before it answers; a reset or an administrative SQL text forgets all.
    TCredentialCache Credentials;
    std::atomic<unsigned long long> SlowChecks{0};
    // Readers hold the file shared while they read; a reset and the
    // destructor hold it exclusively while they close the readers and
    // rebuild or close the file. Opened says the writer has a file.
    std::shared_mutex ReadersFile;
    std::mutex ReadersLock;
    static constexpr std::size_t MaxReaders = 64;
    struct TThreadReads {
        std::unique_ptr<TSecurityReader> Reader;
        // Between BeginRequestReads and EndRequestReads; kept when a reset
        // closes the reader, so the request's reads after it share again.
        bool InRequest = false;
    };
    std::map<std::thread::id, TThreadReads> Readers;
    std::atomic<bool> Opened{false};
};

#endif
