/*
 * Keeps users, secrets, rights, a default policy and device data in an SQLite file, and decides
 * from them whether a user may run a command. One connection, the writer, is used under Mutex.
 * Common reads first try a connection of the calling thread's own and fall back to the writer when
 * that one cannot serve. Access checks compare the secret with its stored hash, helped by a cache
 * of verified credentials, then weigh the count of matching rights against the default policy.
 * Locks are taken in the order Mutex, ReadersFile, ReadersLock.
 */
#include "database/optimized_sqlite/TFastSQLiteSecurityDatabase.h"

#include <fstream>
#include <sstream>

#include "TCommand.h"
#include "core/TLog.h"
#include "core/TPthreadMutex.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/TRetryBusyHandler.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSecretHash.h"
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"
#include "database/optimized_sqlite/TSingleTextRowProcessor.h"
#include "protocol/client/capability/TCapability.h"

// ExecuteCommand opens, rolls back and releases its savepoint by this one name, so the three
// statements must keep using the same constant.
static const char SavepointName[] = "security_database_command";

TFastSQLiteSecurityDatabase::TFastSQLiteSecurityDatabase(const std::string &path, const TSecurityDefaults &defaults)
    : Path(path), Defaults(defaults), Engine(new TSQLiteEngine()), BusyHandler(new TRetryBusyHandler()),
      Statements(),
      SQLiteObject(this, &TFastSQLiteSecurityDatabase::RecreateDatabase, "security", &BuildSqlCommand, &Path,
                   STATEMENT_COUNT, Statements, &Engine, &BusyHandler),
      Mutex(new TPthreadMutex(TPthreadMutex::ADAPTIVE))
{
    // SQLiteObject was handed this array, so every entry must carry its SQL and a null handle
    // before Open is called.
    for (int i = 0; i < STATEMENT_COUNT; ++i)
        Statements[i] = TStatementEntry{nullptr, StatementSql[i]};
    int attempts = 3;
    // Opened stays unset when the open fails, and WithReader then refuses to create readers on a
    // file that is not ready.
    if (SQLiteObject.Open(attempts)) {
        AddMissingCapabilities();
        UseWriteAheadLog();
        Opened = true;
    }
}

// In this mode readers on other connections can go on reading while the writer writes, which the
// per-thread readers rely on. SQLite records the mode in the database file, so a file built anew
// by ResetDatabase needs the call again.
void TFastSQLiteSecurityDatabase::UseWriteAheadLog()
{
    Engine->ExecuteSql("PRAGMA journal_mode=WAL;", nullptr, "Unable to use write-ahead logging");
}

// The caller must hold ReadersFile exclusively, so that no thread is inside a read when its reader
// is destroyed. The map entries stay, with their InRequest flags; WithReader opens a new reader in
// the same slot at the next use.
void TFastSQLiteSecurityDatabase::CloseReaders()
{
    std::lock_guard<std::mutex> hold(ReadersLock);
    for (auto &entry : Readers)
        entry.second.Reader.reset();
}

// Runs read on the calling thread's own reader, opening it if needed. FAILED means that no answer
// was obtained and the caller should ask the writer, whereas NO_ROW is a real answer. The callers
// let this return before they take Mutex: holding ReadersFile while waiting for Mutex would
// reverse the order used by ResetDatabase and could deadlock.
template <class Read>
TSecurityReader::TResult TFastSQLiteSecurityDatabase::WithReader(Read &&read)
{
    // Held in shared mode until the read is over, which keeps the reader alive: CloseReaders runs
    // under the exclusive lock, and a slot's reader is otherwise replaced just by its own thread.
    std::shared_lock<std::shared_mutex> file(ReadersFile);
    if (!Opened)
        return TSecurityReader::FAILED;
    TSecurityReader *reader = nullptr;
    {
        // Guards the map alone. It is released before the query runs, so that slow reads in
        // different threads do not wait for each other.
        std::lock_guard<std::mutex> hold(ReadersLock);
        // The server's workers are a fixed few; threads that come and go
        // beyond the bound read through the writer as before.
        if (Readers.size() >= MaxReaders && Readers.count(std::this_thread::get_id()) == 0)
            return TSecurityReader::FAILED;
        TThreadReads &slot = Readers[std::this_thread::get_id()];
        if (slot.Reader == nullptr || !slot.Reader->IsOpen())
            slot.Reader = std::make_unique<TSecurityReader>(Path);
        reader = slot.Reader.get();
        // The flag is passed on at each use because BeginRequestReads sets it in the slot without
        // touching a reader, and the reader may have been opened since.
        reader->ShareTransaction(slot.InRequest);
    }
    if (!reader->IsOpen())
        return TSecurityReader::FAILED;
    return read(*reader);
}

// Marks the slot so that this thread's reads share a transaction until EndRequestReads. No reader
// is opened here; the first read does that, so a request that reads nothing costs no connection.
void TFastSQLiteSecurityDatabase::BeginRequestReads()
{
    std::lock_guard<std::mutex> hold(ReadersLock);
    // A thread beyond the bound gets no reader: its reads go through the
    // writer, one at a time, as before.
    if (Readers.size() < MaxReaders || Readers.count(std::this_thread::get_id()) != 0)
        Readers[std::this_thread::get_id()].InRequest = true;
}

void TFastSQLiteSecurityDatabase::EndRequestReads()
{
    // Shared: a reset or the destructor may be closing the readers.
    std::shared_lock<std::shared_mutex> file(ReadersFile);
    TSecurityReader *reader = nullptr;
    {
        std::lock_guard<std::mutex> hold(ReadersLock);
        const auto entry = Readers.find(std::this_thread::get_id());
        if (entry == Readers.end())
            return;
        entry->second.InRequest = false;
        // Null when the thread has not read yet or when CloseReaders has dropped the reader;
        // clearing the flag is then enough.
        reader = entry->second.Reader.get();
    }
    // Only this thread reads through its reader.
    if (reader != nullptr)
        reader->ShareTransaction(false);
}

// Called after a write by this thread. A read transaction in write-ahead mode keeps showing the
// database as it was when the transaction began, so one left open would hide the thread's own
// change. InRequest is left as it is, so later reads of the request share again. ReadersFile is
// not recursive: do not call this from a WithReader callback or while holding that lock
// exclusively.
void TFastSQLiteSecurityDatabase::EndThisThreadsRead()
{
    std::shared_lock<std::shared_mutex> file(ReadersFile);
    TSecurityReader *reader = nullptr;
    {
        std::lock_guard<std::mutex> hold(ReadersLock);
        const auto entry = Readers.find(std::this_thread::get_id());
        if (entry != Readers.end())
            reader = entry->second.Reader.get();
    }
    if (reader != nullptr)
        reader->EndTransaction();
}

// Tries the thread's reader, then the writer. A null parameter means that the statement takes
// none. No row gives false without a second try on the writer; FAILED alone leads there, and
// errorText is used on that path alone.
bool TFastSQLiteSecurityDatabase::ReadText(int statement, const char *parameter, const char *errorText,
                                           std::string &value)
{
    std::vector<const char *> texts;
    if (parameter != nullptr)
        texts.push_back(parameter);
    const TSecurityReader::TResult read =
        WithReader([&](TSecurityReader &reader) { return reader.ReadText(statement, texts, {}, value); });
    if (read != TSecurityReader::FAILED)
        return read == TSecurityReader::ROW;
    TScopedLock lock(Mutex);
    if (parameter == nullptr)
        return ReadSingleText(statement, errorText, value);
    bool result = Engine->BindText(Statement(statement), 1, parameter) && ReadSingleText(statement, errorText, value);
    // SQLite keeps bindings when a statement is reset, so the shared statement is cleared of this
    // caller's text, whether or not the read succeeded.
    Engine->BindNull(Statement(statement), 1);
    return result;
}

TFastSQLiteSecurityDatabase::~TFastSQLiteSecurityDatabase()
{
    // Hits and misses together are the checks: 90 hits and 10 misses are logged as 90 of 100.
    const unsigned long long hits = Credentials.Hits(), checks = hits + Credentials.Misses();
    TLog::To(LoggerName, TLog::INFO, [&](std::ostream &text) {
        text << "Verified-credential cache: " << hits << " of " << checks << " secret checks answered from it";
    });
    {
        // Waits for running reads to finish. Opened is cleared under the same lock, so a read that
        // gets the lock afterwards does not open a new reader on the closing database.
        std::unique_lock<std::shared_mutex> file(ReadersFile);
        Opened = false;
        CloseReaders();
    }
    // SQLiteObject holds the addresses of the Engine and BusyHandler pointers, so it is closed
    // before they are deleted.
    SQLiteObject.Close();
    delete Mutex;
    delete Engine;
    delete BusyHandler;
}

bool TFastSQLiteSecurityDatabase::ExecuteCommand(const char *sql)
{
    TScopedLock lock(Mutex);
    // The text may change any user, secret or right.
    struct TForgetAll {
        // A destructor does this so that each return below is covered, the failing ones included.
        // Being declared after the lock, the object is destroyed first, while Mutex is still held.
        TFastSQLiteSecurityDatabase &Database;
        ~TForgetAll()
        {
            Database.Credentials.Clear();
            Database.EndThisThreadsRead();
        }
    } forget{*this};
    // A savepoint around the text, run statement by statement: the first
    // failure undoes everything before it, and the text itself can neither
    // end that transaction nor write outside the database.
    std::string begin = std::string("SAVEPOINT ") + SavepointName;
    if (!Engine->ExecuteSql(begin.c_str(), nullptr, "Unable to begin security database command"))
        return false;
    // The guard covers the caller's text alone. It goes up after our own SAVEPOINT and comes down
    // before RELEASE or ROLLBACK TO, which have to act on the transaction themselves.
    Engine->SetGuarded(true);
    bool result = Engine->ExecuteSql(sql, nullptr, "Security database command failure");
    Engine->SetGuarded(false);
    std::string release = std::string("RELEASE ") + SavepointName;
    // Releasing the outermost savepoint commits, so this can fail even though the text ran; that
    // case goes on to the rollback below.
    if (result && Engine->ExecuteSql(release.c_str(), nullptr, "Security database command failure"))
        return true;
    // A trigger's RAISE(ROLLBACK) may already have ended the transaction;
    // then these find nothing to undo.
    std::string rollback = std::string("ROLLBACK TO ") + SavepointName;
    Engine->ExecuteSql(rollback.c_str(), nullptr, "Unable to rollback");
    // ROLLBACK TO undoes the changes but leaves the savepoint itself open. Without this release
    // the transaction would stay open after the command.
    Engine->ExecuteSql(release.c_str(), nullptr, "Unable to rollback");
    return false;
}

// Capability comes before command here, while CheckAccess, CheckRights and HasRight take them the
// other way round; both are ints, so the compiler will not notice a swap. Whether the added row
// grants or refuses depends on the default policy, see PolicyAllows.
bool TFastSQLiteSecurityDatabase::AddRight(const char *user, int capability, int command)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(ADD_RIGHT);
    // The chain stops at the first binding that fails, so the statement does not run with a value
    // left over from an earlier call. The steps after it run in either case.
    const bool result = Engine->BindText(statement, 1, user) && Engine->BindInt(statement, 2, capability) &&
                        Engine->BindInt(statement, 3, command) &&
                        Engine->Execute(statement, nullptr, "Unable to add right");
    Credentials.Forget(user);
    EndThisThreadsRead();
    return result;
}

bool TFastSQLiteSecurityDatabase::RemoveRight(const char *user, int capability, int command)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(REMOVE_RIGHT);
    const bool result = Engine->BindText(statement, 1, user) && Engine->BindInt(statement, 2, capability) &&
                        Engine->BindInt(statement, 3, command) &&
                        Engine->Execute(statement, nullptr, "Unable to remove right");
    Credentials.Forget(user);
    EndThisThreadsRead();
    return result;
}

// Reads through the writer under Mutex, not through the thread's reader.
bool TFastSQLiteSecurityDatabase::GetRights(const char *user, TTextRows &rights)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(GET_RIGHTS);
    TGeneralRowProcessor processor(&rights);
    return Engine->BindText(statement, 1, user) &&
           Engine->Execute(statement, &processor, "Unable to retrieve rights");
}

bool TFastSQLiteSecurityDatabase::AddUser(const char *name, const char *secret, const char *description)
{
    // Hashing is slow on purpose, so it is done before Mutex is taken. An empty result means that
    // hashing failed, and no user is written then.
    std::string hash = TSecretHash::Hash(secret);
    if (hash.empty()) {
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to add user: the secret could not be hashed"; });
        return false;
    }
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(ADD_USER);
    const bool result = Engine->BindText(statement, 1, name) && Engine->BindText(statement, 2, hash.c_str()) &&
                        Engine->BindText(statement, 3, description) &&
                        Engine->Execute(statement, nullptr, "Unable to add user");
    Credentials.Forget(name);
    EndThisThreadsRead();
    return result;
}

bool TFastSQLiteSecurityDatabase::RemoveUser(const char *name)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(REMOVE_USER);
    const bool result =
        Engine->BindText(statement, 1, name) && Engine->Execute(statement, nullptr, "Unable to remove user");
    Credentials.Forget(name);
    EndThisThreadsRead();
    return result;
}

bool TFastSQLiteSecurityDatabase::GetUserList(TTextRows &users)
{
    TScopedLock lock(Mutex);
    users.clear();
    TGeneralRowProcessor processor(&users);
    return Engine->Execute(Statement(GET_USER_LIST), &processor, "Unable to get user list");
}

// Looks up the id first, so an unknown name returns false instead of passing for a change. Both
// steps run under one hold of Mutex, so no other caller of this object can remove the user in
// between.
bool TFastSQLiteSecurityDatabase::ChangeSecret(const char *name, const char *secret)
{
    std::string hash = TSecretHash::Hash(secret);
    if (hash.empty())
        return false;
    TScopedLock lock(Mutex);
    sqlite3_stmt *query = Statement(GET_USER_ID);
    TSingleIntegerRowProcessor processor;
    if (!Engine->BindText(query, 1, name) ||
        !Engine->Execute(query, &processor, "Unable to check if user exists") || processor.GetValue() == 0)
        return false;
    sqlite3_stmt *update = Statement(CHANGE_SECRET);
    // The hash is parameter 1 and the name parameter 2, the reverse of ADD_USER.
    const bool result = Engine->BindText(update, 1, hash.c_str()) && Engine->BindText(update, 2, name) &&
                        Engine->Execute(update, nullptr, "Unable to change secret");
    Credentials.Forget(name);
    EndThisThreadsRead();
    return result;
}

// Reads the stored hash, asks the cache, and computes the slow hash if the cache cannot confirm.
// Mutex must not be held by the caller, since the fallback takes it.
bool TFastSQLiteSecurityDatabase::Authenticate(const char *user, const char *secret)
{
    // The salted hash costs milliseconds by design; computed outside the
    // lock it keeps the database free for the other connections meanwhile.
    // A secret changed in between counts as changed after this check: its
    // entry is made against the hash that was read, which no longer
    // matches the next time.
    std::string stored;
    const TSecurityReader::TResult read =
        WithReader([&](TSecurityReader &reader) { return reader.ReadText(GET_SECRET, {user}, {}, stored); });
    bool found = read == TSecurityReader::ROW;
    // NO_ROW is final, the user does not exist; the writer is asked just when the reader could not
    // answer.
    if (read == TSecurityReader::FAILED) {
        TScopedLock lock(Mutex);
        found = ReadStoredSecret(user, stored);
    }
    // The stored hash is read on every call, even for a cached user, and is part of the question,
    // so a cached success counts against the current hash and not merely for the name and secret.
    if (found && Credentials.Verified(user, secret, stored))
        return true;
    ++SlowChecks;
    bool authenticated = false;
    if (found && TSecretHash::IsValidHash(stored)) {
        authenticated = TSecretHash::Matches(secret, stored);
        // Successes alone are entered; a wrong secret goes through the full hash each time it is
        // tried.
        if (authenticated)
            Credentials.Enter(user, secret, stored);
    } else {
        // No user (or no usable hash) to check against: the same work all
        // the same, so the time of the refusal does not tell which.
        TSecretHash::Matches(secret, TSecretHash::Dummy());
    }
    if (!authenticated)
        // One line per attempt only at debug: the rights check logs the
        // bursts of failures.
        TLog::To(LoggerName, TLog::DEBUG,
                 [&](std::ostream &text) { text << "Unable to authenticate user '" << user << "'"; });
    return authenticated;
}

// Rights are looked up after the secret has passed. On success message is replaced; on refusal
// text is appended to what it already holds.
bool TFastSQLiteSecurityDatabase::CheckAccess(const char *user, const char *secret, int command, int capability,
                                              std::string &message)
{
    if (Authenticate(user, secret) && HasRight(user, command, capability)) {
        message = "Access granted.";
        return true;
    }
    Refuse(user, message);
    return false;
}

// Checks no secret: the caller must already have established who the user is. An id of 0 counts as
// an unknown user.
bool TFastSQLiteSecurityDatabase::CheckRights(const char *user, int command, int capability, std::string &message)
{
    long long id = 0;
    const TSecurityReader::TResult read =
        WithReader([&](TSecurityReader &reader) { return reader.ReadInteger(GET_USER_ID, {user}, {}, id); });
    bool known = read == TSecurityReader::ROW && id != 0;
    if (read == TSecurityReader::FAILED) {
        // This lock ends with the block, because HasRight below may take Mutex itself.
        TScopedLock lock(Mutex);
        sqlite3_stmt *query = Statement(GET_USER_ID);
        TSingleIntegerRowProcessor row;
        known = Engine->BindText(query, 1, user) &&
                Engine->Execute(query, &row, "Unable to check if user exists") && row.GetValue() != 0;
    }
    if (known && HasRight(user, command, capability)) {
        message = "Access granted.";
        return true;
    }
    if (!known)
        TLog::To(LoggerName, TLog::WARN, [&](std::ostream &text) { text << "Unknown user '" << user << "'"; });
    Refuse(user, message);
    return false;
}

// One wording covers a missing right, a wrong secret and an unknown user, so the caller of the
// command is not told which it was.
void TFastSQLiteSecurityDatabase::Refuse(const char *user, std::string &message)
{
    message += std::string("User ") + user + " has no right to perform requested action," + " or " + user +
               "'s secret is invalid.";
}

// Needs Mutex held by the caller. A failed query and a missing row both give false, and stored is
// then left unchanged.
bool TFastSQLiteSecurityDatabase::ReadStoredSecret(const char *user, std::string &stored)
{
    // No row, a NULL or empty stored value, or anything that is not a hash
    // authenticates nobody (the hash check refuses what is not one);
    // "anonymous" passes only with a row that holds the hash of the empty
    // secret.
    sqlite3_stmt *query = Statement(GET_SECRET);
    TSingleTextRowProcessor row;
    if (!Engine->BindText(query, 1, user) || !Engine->Execute(query, &row, "Unable to get user secret") ||
        row.GetRowCount() == 0)
        return false;
    stored = row.GetText();
    return true;
}

// The writer's half of HasRight, to be called with Mutex held. An error in the query refuses
// access.
bool TFastSQLiteSecurityDatabase::UserHasRight(const char *user, int command, int capability)
{
    sqlite3_stmt *count = Statement(COUNT_RIGHTS);
    TSingleIntegerRowProcessor rights;
    if (!Engine->BindText(count, 1, user) || !Engine->BindInt(count, 2, capability) ||
        !Engine->BindInt(count, 3, command) || !Engine->Execute(count, &rights, "Unable to get user right")) {
        TLog::To(LoggerName, TLog::WARN, [&](std::ostream &text) {
            text << "Unable to authorize user '" << user << "' for command = " << command
                 << ", and capability = " << capability;
        });
        return false;
    }
    return CheckDefaultPolicy(rights.GetValue());
}

// Counts the matching rights and reads the policy on one reader. If either read fails, the whole
// decision is made again on the writer, so a count from one connection is not paired with a policy
// from the other.
bool TFastSQLiteSecurityDatabase::HasRight(const char *user, int command, int capability)
{
    long long count = 0;
    std::string policy;
    const TSecurityReader::TResult read = WithReader([&](TSecurityReader &reader) {
        // Capability goes before command, as in the writer's bindings 2 and 3. A count query
        // should yield a row, so anything else is treated as a failure.
        const TSecurityReader::TResult counted = reader.ReadInteger(COUNT_RIGHTS, {user}, {capability, command}, count);
        if (counted != TSecurityReader::ROW)
            return TSecurityReader::FAILED;
        return reader.ReadText(GET_DEFAULT_POLICY, {}, {}, policy);
    });
    if (read == TSecurityReader::ROW)
        return PolicyAllows(policy, count);
    // Can come from the policy read alone, since a missing count was turned into FAILED above:
    // without a policy nobody gets access.
    if (read == TSecurityReader::NO_ROW)
        return false;
    TScopedLock lock(Mutex);
    return UserHasRight(user, command, capability);
}

// With a count of 2, "Allow/Deny" gives true and "Deny/Allow" false; with 0 it is the other way
// round. Any other text, the empty one included, refuses.
bool TFastSQLiteSecurityDatabase::PolicyAllows(const std::string &policy, long long count)
{
    // "Allow/Deny": the rights are the grants; "Deny/Allow": the refusals.
    if (policy == "Deny/Allow")
        return count == 0;
    if (policy == "Allow/Deny")
        return count != 0;
    return false;
}

bool TFastSQLiteSecurityDatabase::CheckDefaultPolicy(int count)
{
    std::string policy;
    if (!ReadSingleText(GET_DEFAULT_POLICY, "Unable to get default policy", policy))
        return false;
    return PolicyAllows(policy, count);
}

// Needs Mutex held, as it runs a shared statement on the writer. No row counts as failure, and
// value is written on success alone.
bool TFastSQLiteSecurityDatabase::ReadSingleText(int index, const char *errorText, std::string &value)
{
    TSingleTextRowProcessor processor;
    if (!Engine->Execute(Statement(index), &processor, errorText) || processor.GetRowCount() == 0)
        return false;
    value = processor.GetText();
    return true;
}

bool TFastSQLiteSecurityDatabase::GetDataValue(const std::string &name, std::string &value)
{
    const std::string errorText = "Unable to get " + name;
    return ReadText(GET_DATA_VALUE, name.c_str(), errorText.c_str(), value);
}

bool TFastSQLiteSecurityDatabase::SetDataValue(const std::string &name, const std::string &value)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Statement(SET_DATA_VALUE);
    std::string errorText = "Unable to set " + name;
    TSingleIntegerRowProcessor processor;
    // A statement that runs but changes no row is reported as false, so success means that a row
    // was really written.
    bool result = Engine->BindText(statement, 1, value.c_str()) && Engine->BindText(statement, 2, name.c_str()) &&
                  Engine->Execute(statement, &processor, errorText.c_str()) && processor.GetChanges() != 0;
    Engine->BindNull(statement, 1);
    Engine->BindNull(statement, 2);
    EndThisThreadsRead();
    return result;
}

bool TFastSQLiteSecurityDatabase::GetDeviceName(std::string &value)
{
    return ReadText(GET_DEVICE_NAME, nullptr, "Unable to get device name", value);
}

bool TFastSQLiteSecurityDatabase::GetDeviceType(std::string &value)
{
    return ReadText(GET_DEVICE_TYPE, nullptr, "Unable to get device type", value);
}

bool TFastSQLiteSecurityDatabase::GetFirmwareVersion(std::string &value)
{
    return ReadText(GET_FIRMWARE_VERSION, nullptr, "Unable to get firmware version", value);
}

bool TFastSQLiteSecurityDatabase::GetFirmwareDate(std::string &value)
{
    return ReadText(GET_FIRMWARE_DATE, nullptr, "Unable to get firmware date", value);
}

// Mutex comes first and ReadersFile second, the same order as in the writing methods that call
// EndThisThreadsRead. Both stay held during Recreate, so RecreateDatabase and what it calls must
// use Engine directly and take neither lock.
bool TFastSQLiteSecurityDatabase::ResetDatabase()
{
    TScopedLock lock(Mutex);
    // No reader may hold the file while it is deleted and built anew.
    std::unique_lock<std::shared_mutex> file(ReadersFile);
    CloseReaders();
    const bool result = SQLiteObject.Recreate();
    if (result)
        UseWriteAheadLog();
    // After a failed rebuild the readers stay off. The cache is emptied in both cases, since the
    // old users may be gone either way.
    Opened = result;
    Credentials.Clear();
    return result;
}

// The callback given to SQLiteObject for filling a new file. Catalogues come first because rights
// point at their rows, then the administrator, then the two scripts. The first failure ends the
// work and is returned.
bool TFastSQLiteSecurityDatabase::RecreateDatabase()
{
    if (!FillCatalogues()) {
        TLog::To(LoggerName, TLog::ERROR,
                 [](std::ostream &text) { text << "Unable to fill command and capability tables"; });
        return false;
    }
    if (!CreateAdministrator() || !ExecuteSqlFile(Defaults.SecurityScript)) {
        TLog::To(LoggerName, TLog::ERROR,
                 [](std::ostream &text) { text << "Unable to setup default security tables"; });
        return false;
    }
    return ExecuteSqlFile(Defaults.DataScript);
}

// A capability's identifier is its index in the program's table. Moving an entry would make stored
// rights mean another capability, so new ones belong at the end. Names are placed between quotes
// unescaped and must not contain an apostrophe.
bool TFastSQLiteSecurityDatabase::FillCatalogues()
{
    // Only the program's own fixed names go into this text.
    std::ostringstream sql;
    sql << "BEGIN TRANSACTION;";
    for (int i = 0; i < TCapability::RowCount; ++i)
        sql << "INSERT INTO Capability(Identifier, Description) VALUES(" << i << ", '"
            << TCapability::GetNameByIndex(i) << "');";
    for (const TCommand::TRow &row : TCommand::CommandTable)
        sql << "INSERT INTO Command(Identifier, Description) VALUES(" << row.id << ", '" << row.name << "');";
    sql << "COMMIT;";
    if (Engine->ExecuteSql(sql.str().c_str(), nullptr, "Security database cmd/capability"))
        return true;
    // A failure in the middle leaves the transaction from BEGIN open, and SQLite refuses a BEGIN
    // inside another.
    Engine->ExecuteSql("ROLLBACK;", nullptr, "Unable to rollback");
    return false;
}

// Inserts by index whatever is not there yet: with a RowCount of 12 and a file holding 0 to 9,
// rows 10 and 11 are added. Existing descriptions are not updated. It takes Mutex, so it must not
// be called from RecreateDatabase during a reset.
bool TFastSQLiteSecurityDatabase::AddMissingCapabilities()
{
    // A file made by an older program lacks the rows appended since; the
    // rows it has, and every right pointing at them, stay as they are.
    std::ostringstream sql;
    sql << "BEGIN TRANSACTION;";
    for (int i = 0; i < TCapability::RowCount; ++i)
        sql << "INSERT INTO Capability(Identifier, Description) SELECT " << i << ", '"
            << TCapability::GetNameByIndex(i) << "' WHERE NOT EXISTS (SELECT 1 FROM Capability WHERE Identifier = "
            << i << ");";
    sql << "COMMIT;";
    TScopedLock lock(Mutex);
    if (Engine->ExecuteSql(sql.str().c_str(), nullptr, "Unable to add missing capabilities"))
        return true;
    Engine->ExecuteSql("ROLLBACK;", nullptr, "Unable to rollback");
    return false;
}

bool TFastSQLiteSecurityDatabase::CreateAdministrator()
{
    // No name means that no administrator is wanted, which is not an error; the rebuild goes on.
    if (Defaults.AdministratorName.empty())
        return true;
    std::string hash = TSecretHash::Hash(Defaults.AdministratorSecret);
    if (hash.empty())
        return false;
    // The table's statements are not prepared while the file is being
    // built, so these two are prepared for this once.
    TStatementEntry statements[] = {
        {nullptr, StatementSql[ADD_USER]},
        {nullptr, StatementSql[ADD_RIGHT]},
    };
    if (!Engine->PrepareStatements(statements, 2))
        return false;
    const char *name = Defaults.AdministratorName.c_str();
    // Adds the user first and then one right with the wildcard capability and the wildcard
    // command. Each step runs only if the one before it succeeded.
    bool result = Engine->BindText(statements[0].handle, 1, name) &&
                  Engine->BindText(statements[0].handle, 2, hash.c_str()) &&
                  Engine->BindText(statements[0].handle, 3, "Initial administrator") &&
                  Engine->Execute(statements[0].handle, nullptr, "Unable to add user") &&
                  Engine->BindText(statements[1].handle, 1, name) &&
                  Engine->BindInt(statements[1].handle, 2, TCapability::WildcardIndex) &&
                  Engine->BindInt(statements[1].handle, 3, TCommand::WildcardId) &&
                  Engine->Execute(statements[1].handle, nullptr, "Unable to add right");
    // Reached whether or not the chain succeeded, so the two temporary statements do not outlive
    // this call on the connection.
    Engine->FinalizeStatements(statements, 2);
    return result;
}

// Runs a whole script as one text. An empty path, a relative one, a file that cannot be opened and
// an empty file all give false, and RecreateDatabase then fails as well, so both default scripts
// must exist and have content.
bool TFastSQLiteSecurityDatabase::ExecuteSqlFile(const std::string &path)
{
    if (path.empty() || path[0] != '/') {
        TLog::To(LoggerName, TLog::ERROR, [&](std::ostream &text) {
            text << "Default script path is not absolute, not read: " << path;
        });
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        TLog::To(LoggerName, TLog::INFO, [&](std::ostream &text) { text << "Unable to open file " << path; });
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (content.str().empty()) {
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to read content of the file " << path; });
        return false;
    }
    // The script has to bring its own BEGIN and COMMIT if it is to be undone as a whole. Without
    // them SQLite commits each statement by itself, and the rollback below finds nothing to undo.
    if (Engine->ExecuteSql(content.str().c_str(), nullptr, "Execution of file content"))
        return true;
    // A script that stops in the middle leaves no half transaction open.
    Engine->ExecuteSql("ROLLBACK;", nullptr, "Unable to rollback");
    return false;
}
