/*
 * Adds, changes, lists, fetches and removes named measurement settings through a fixed table of
 * statements picked by index. Outside construction and destruction, a public call holds Mutex
 * throughout, and the private helpers rely on that because they share the statement handles and
 * the last insert row id. The caller supplies no number for a new version; its text is read back
 * from the row just inserted. A failure of these five operations leaves a code in LastError, which
 * GetErrorMessage turns into text.
 */
#include "database/optimized_sqlite/TFastSQLiteMeasurementDatabase.h"

#include "core/TPthreadMutex.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "database/optimized_sqlite/TRetryBusyHandler.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSingleTextRowProcessor.h"

// SQLiteObject receives the addresses of members, so the object must stay where it was built.
TFastSQLiteMeasurementDatabase::TFastSQLiteMeasurementDatabase(const std::string &path)
    : Engine(new TSQLiteEngine()), BusyHandler(new TRetryBusyHandler()), Path(path), LastError(NO_ERROR),
      Statements(),
      SQLiteObject(this, nullptr, "measurement", &BuildSqlCommand, &Path, STATEMENT_COUNT, Statements, &Engine,
                   &BusyHandler),
      Mutex(new TPthreadMutex(TPthreadMutex::ADAPTIVE))
{
    // Each text sits at its enum index, so StatementSql must keep the enum's order. The table is
    // filled before Open, which reaches it through the pointer given above.
    for (int i = 0; i < STATEMENT_COUNT; ++i)
        Statements[i] = TStatementEntry{nullptr, StatementSql[i]};
    int attempts = 3;
    SQLiteObject.Open(attempts);
}

TFastSQLiteMeasurementDatabase::~TFastSQLiteMeasurementDatabase()
{
    // Closing comes first because SQLiteObject reaches the engine and busy handler through
    // pointers, and both are deleted below.
    SQLiteObject.Close();
    delete Mutex;
    delete Engine;
    delete BusyHandler;
}

// Its own result is dropped and LastError is not touched, so the code the caller set beforehand
// still names the first failure.
void TFastSQLiteMeasurementDatabase::Rollback()
{
    Engine->Execute(Statement(ROLLBACK), nullptr, "Unable to rollback transaction");
}

bool TFastSQLiteMeasurementDatabase::InsertVersion(const TMeasurementData &entry, const char *errorText)
{
    sqlite3_stmt *statement = Statement(VERSION_INSERT);
    return Engine->BindText(statement, 1, entry.Name.c_str()) && Engine->BindText(statement, 2, entry.Name.c_str()) &&
           Engine->BindBlob(statement, 3, entry.SettingsData.data(), static_cast<int>(entry.SettingsData.size())) &&
           Engine->Execute(statement, nullptr, errorText);
}

// The definition and its version share one transaction, so a failed step rolls both back. The
// version text is assigned before the COMMIT and counts only when true is returned.
bool TFastSQLiteMeasurementDatabase::AddMeasurement(const TMeasurementData &entry, std::string &version)
{
    TScopedLock lock(Mutex);
    if (!Engine->Execute(Statement(BEGIN), nullptr, "Unable to begin transaction")) {
        LastError = BEGIN_FAILED;
        Rollback();
        return false;
    }
    sqlite3_stmt *definition = Statement(DEFINITION_INSERT);
    // The chain stops at the first failure. The read-back must directly follow the version insert,
    // or the last row id would belong to another row.
    if (!Engine->BindText(definition, 1, entry.Name.c_str()) ||
        !Engine->BindText(definition, 2, entry.Description.c_str()) ||
        !Engine->Execute(definition, nullptr, "Unable to add measurement ") ||
        !InsertVersion(entry, "Unable to add version ") || !ReadInsertedVersion(version)) {
        LastError = ADD_FAILED;
        Rollback();
        return false;
    }
    if (!Engine->Execute(Statement(COMMIT), nullptr, "Unable to commit")) {
        LastError = COMMIT_FAILED;
        Rollback();
        return false;
    }
    return true;
}

// Only one row is inserted, so no explicit transaction is opened. The entry's description is not
// used.
bool TFastSQLiteMeasurementDatabase::ChangeMeasurement(const TMeasurementData &entry, std::string &version)
{
    TScopedLock lock(Mutex);
    if (!InsertVersion(entry, "Unable to change measurement") || !ReadInsertedVersion(version)) {
        LastError = CHANGE_FAILED;
        return false;
    }
    return true;
}

bool TFastSQLiteMeasurementDatabase::ReadInsertedVersion(std::string &version)
{
    int64_t row = 0;
    sqlite3_stmt *statement = Statement(INSERTED_VERSION);
    TSingleTextRowProcessor processor;
    // An empty text counts as a failure and leaves the caller's version unchanged.
    if (!Engine->GetLastInsertRowId(row) || !Engine->BindInt(statement, 1, static_cast<int>(row)) ||
        !Engine->Execute(statement, &processor, "Unable to read the stored version") || processor.GetText().empty())
        return false;
    version = processor.GetText();
    return true;
}

sqlite3_stmt *TFastSQLiteMeasurementDatabase::Select(const TMeasurementData &selection, int exact, int first,
                                                     int last, int all)
{
    const char *name = selection.Name.c_str();
    sqlite3_stmt *statement;
    bool bound;
    // "last" picks the last statement and binds the name twice, "all" binds it once, and other
    // text such as "3" goes to the exact statement as its second parameter.
    if (selection.Version == "first" || selection.Version == "last") {
        statement = Statement(selection.Version == "first" ? first : last);
        bound = Engine->BindText(statement, 1, name) && Engine->BindText(statement, 2, name);
    } else if (selection.Version == "all") {
        statement = Statement(all);
        bound = Engine->BindText(statement, 1, name);
    } else {
        statement = Statement(exact);
        bound = Engine->BindText(statement, 1, name) && Engine->BindText(statement, 2, selection.Version.c_str());
    }
    return bound ? statement : nullptr;
}

bool TFastSQLiteMeasurementDatabase::RemoveMeasurement(const TMeasurementData &selection)
{
    TScopedLock lock(Mutex);
    sqlite3_stmt *statement = Select(selection, EXACT_DELETE, FIRST_DELETE, LAST_DELETE, NAME_DELETE);
    // Success means the statement ran; the number of rows removed is not examined.
    if (statement == nullptr || !Engine->Execute(statement, nullptr, "Unable to remove")) {
        LastError = REMOVE_FAILED;
        return false;
    }
    return true;
}

bool TFastSQLiteMeasurementDatabase::GetMeasurementList(std::vector<TMeasurementData> &list)
{
    TScopedLock lock(Mutex);
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!Engine->Execute(Statement(LIST_QUERY), &processor, "Unable to get list")) {
        LastError = LIST_FAILED;
        return false;
    }
    // Existing entries are reused, so an empty list ends with exactly one entry per row.
    // SettingsData is not filled here.
    if (list.size() < rows.size())
        list.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        list[i].Name = rows[i][0];
        list[i].Description = rows[i][1];
        list[i].Version = rows[i][2];
    }
    return true;
}

bool TFastSQLiteMeasurementDatabase::GetMeasurement(std::vector<TMeasurementData> &list)
{
    TScopedLock lock(Mutex);
    // Select reads list[0], so an entry must exist.
    if (list.empty())
        list.emplace_back();
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    sqlite3_stmt *statement = Select(list[0], EXACT_SELECT, FIRST_SELECT, LAST_SELECT, ALL_SELECT);
    if (statement == nullptr || !Engine->Execute(statement, &processor, "Unable to get measurement")) {
        LastError = GET_FAILED;
        return false;
    }
    // A query that ran but matched nothing gets its own code, apart from GET_FAILED.
    if (rows.empty()) {
        LastError = NOT_FOUND;
        return false;
    }
    if (list.size() < rows.size())
        list.resize(rows.size());
    // Entry 0 was the selection and is overwritten only now, after the statement has run.
    for (size_t i = 0; i < rows.size(); ++i) {
        list[i].Name = rows[i][0];
        list[i].Description = rows[i][1];
        list[i].Version = rows[i][2];
        list[i].SettingsData = rows[i][3];
    }
    return true;
}

void TFastSQLiteMeasurementDatabase::GetErrorMessage(std::string &text, int &kind)
{
    TScopedLock lock(Mutex);
    // A success does not reset LastError, so the text describes the latest recorded failure.
    // BEGIN_FAILED and COMMIT_FAILED take the default text.
    switch (LastError) {
    case NO_ERROR: text = "No error"; break;
    case ADD_FAILED: text = "Unable to add measurement settings."; break;
    case REMOVE_FAILED: text = "Unable to remove measurement settings."; break;
    case LIST_FAILED: text = "Unable to get measurement settings list."; break;
    case GET_FAILED: text = "Unable to get measurement settings."; break;
    case CHANGE_FAILED: text = "Unable to change measurement settings."; break;
    case NOT_FOUND: text = "Unable to get measurement settings with given name and versions."; break;
    default: text = "Unknown error"; break;
    }
    kind = 1;
}

bool TFastSQLiteMeasurementDatabase::ResetDatabase()
{
    // The lock keeps other calls off the statements meanwhile. LastError is not set here, so only
    // the return value tells of a failure.
    TScopedLock lock(Mutex);
    return SQLiteObject.Recreate();
}
