/*
 * Keeps measurements, triggers, capabilities, events, records, samples and indices in one SQLite
 * file through a single connection and one table of prepared statements. Because both are shared,
 * the storing, deleting and reading calls take Mutex first and clear KeptError. Lists are written
 * inside one transaction: begin, bind and execute row by row, then commit, or roll back at the
 * first failure so that nothing of the list stays. New row ids reach the caller's objects only
 * after the commit. The private helpers take no lock and count on the caller holding it.
 */
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"

#include <algorithm>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TPthreadMutex.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/TRetryBusyHandler.h"
#include "database/optimized_sqlite/TSQLiteEngine.h"
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"
#include "database/optimized_sqlite/TVectorOfIntegersRowProcessor.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TCollectionEntity.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTriggerData.h"

namespace {

void LogError(const char *message)
{
    TLog::To(TFastSQLiteDatabase::LoggerName, TLog::ERROR, [&](std::ostream &text) { text << message; });
}

}  // namespace

// SQLiteObject gets the addresses of Path, Statements, Engine and BusyHandler rather than their
// contents, so these members must stay in place for as long as it is in use; the destructor closes
// it before deleting them.
TFastSQLiteDatabase::TFastSQLiteDatabase(const std::string &path, int busyLimitMilliseconds)
    : Engine(new TSQLiteEngine()), BusyHandler(new TRetryBusyHandler(busyLimitMilliseconds)), Path(path), Statements(),
      SQLiteObject(this, nullptr, "data", &BuildSqlCommand, &Path, STATEMENT_COUNT, Statements, &Engine,
                   &BusyHandler),
      Mutex(new TPthreadMutex(TPthreadMutex::ADAPTIVE))
{
    // The statement table and the upgrade hook must both be set before Open: the hook brings an
    // older file to the columns that the statements name, and without it they could not be
    // prepared on such a file.
    for (int i = 0; i < STATEMENT_COUNT; ++i)
        Statements[i] = TStatementEntry{nullptr, StatementSql[i]};
    SQLiteObject.SetUpgrade(&TFastSQLiteDatabase::UpgradeSchema);
    int attempts = 3;
    SQLiteObject.Open(attempts);
}

// Brings an older file up to the current schema and may run on every open, since each step checks
// first whether it is needed. With the counts "1" and "0" the column is added and then the
// indexes; with "1" and "1" only the index script runs, which changes nothing the second time;
// with "0" and "0" there is no table and nothing is done.
bool TFastSQLiteDatabase::UpgradeSchema()
{
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!Engine->ExecuteSql(UserColumnQuery, &processor, "Unable to read the measurement columns"))
        return false;
    // A new file has no table yet; its schema brings the column.
    const bool hasTable = !rows.empty() && rows[0].size() == 2 && rows[0][0] != "0";
    if (!hasTable)
        return true;
    if (rows[0][1] == "0" && !Engine->ExecuteSql(UserColumnUpgrade, nullptr, "Unable to add the user column"))
        return false;
    return Engine->ExecuteSql(DataIndexUpgrade, nullptr, "Unable to add the group query's indexes");
}

TFastSQLiteDatabase::~TFastSQLiteDatabase()
{
    // The data queries are dropped and the connection closed while Engine and BusyHandler still
    // exist, because SQLiteObject works through pointers to both.
    ForgetDataQueries();
    SQLiteObject.Close();
    delete Mutex;
    delete Engine;
    delete BusyHandler;
}

bool TFastSQLiteDatabase::BeginTransaction()
{
    // The caller must hold Mutex and have no transaction open, as SQLite refuses a BEGIN inside
    // another one. A false result means that nothing was started, so callers return without a
    // rollback.
    return Engine->Execute(Statement(BEGIN), nullptr, "Unable to begin transaction");
}

// On false the rollback has been done here already, so callers must not add one of their own: a
// second call would overwrite KeptError with the message of the failed ROLLBACK instead of the
// commit's.
bool TFastSQLiteDatabase::CommitTransaction()
{
    if (Engine->Execute(Statement(COMMIT), nullptr, "Unable to commit transaction"))
        return true;
    // A COMMIT that failed (a reader holding the file, a full disk) leaves
    // the transaction open: nothing of it may stay.
    RollbackTransaction();
    return false;
}

void TFastSQLiteDatabase::RollbackTransaction()
{
    // SQLite may already have rolled back (ON CONFLICT ROLLBACK, RAISE);
    // the ROLLBACK then fails harmlessly, but the reason of the first
    // failure is what the caller must see.
    Engine->GetErrorMessage(KeptError);
    Engine->Execute(Statement(ROLLBACK), nullptr, "Unable to rollback transaction");
}

// Has to be called under Mutex and straight after the INSERT it asks about, because SQLite keeps
// only the latest row id of the connection. Callers use 0 for "no row stored", which works because
// automatic ids start at 1.
int TFastSQLiteDatabase::LastInsertId()
{
    int64_t rowId = 0;
    Engine->GetLastInsertRowId(rowId);
    return static_cast<int>(rowId & 0xffffffff);
}

bool TFastSQLiteDatabase::StoreEventData(std::vector<TEventData> &events)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // An empty list counts as success and opens no transaction, so a caller that polls with
    // nothing to store costs no file access.
    if (events.empty()) {
        TLog::To(LoggerName, TLog::DEBUG, [](std::ostream &text) {
            text << "Not storing any data since there's nothing to be stored (empty event list container)";
        });
        return true;
    }
    if (!BeginTransaction())
        return false;
    sqlite3_stmt *statement = Statement(EVENT_INSERT);
    for (const TEventData &event : events) {
        // One prepared statement serves all events. Depth belongs to Dsi events and Channel to
        // Transient ones; for other types they are bound to NULL explicitly, because SQLite keeps
        // bindings across a reset and the previous event's value could otherwise be stored again.
        // The && chain stops at the first failed bind, so a half-bound row is not executed.
        bool done = Engine->BindInt(statement, 1, event.TriggerId) &&
                    Engine->BindInt(statement, 2, event.Start.Seconds) &&
                    Engine->BindInt(statement, 3, event.Start.Nanoseconds) &&
                    Engine->BindInt(statement, 4, event.TriggerType) &&
                    Engine->BindInt(statement, 5, static_cast<int>(event.Flags)) &&
                    Engine->BindInt(statement, 6, event.Duration.Seconds) &&
                    Engine->BindInt(statement, 7, event.Duration.Nanoseconds) &&
                    Engine->BindDouble(statement, 8, event.Value) &&
                    (event.TriggerType == TTriggerData::Dsi ? Engine->BindDouble(statement, 9, event.Depth)
                                                            : Engine->BindNull(statement, 9)) &&
                    (event.TriggerType == TTriggerData::Transient ? Engine->BindInt(statement, 10, event.Channel)
                                                                  : Engine->BindNull(statement, 10)) &&
                    Engine->Execute(statement, nullptr, "Unable to store event data");
        if (!done) {
            RollbackTransaction();
            return false;
        }
    }
    return CommitTransaction();
}

bool TFastSQLiteDatabase::StoreRecordData(std::vector<TReadData *> &records)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // All or nothing: a list that is not stored leaves a gap in each of its
    // capabilities, marked on the first sample stored after it.
    const auto refuse = [&] {
        // Runs over the whole list, also over blocks that were inserted before the failure and
        // those not reached yet, because the rollback drops them all. It is used for a failed
        // begin, a failed row and a failed commit alike.
        for (const TReadData *block : records)
            Lost.Refused(*block);
        return false;
    };
    if (!BeginTransaction())
        return refuse();
    for (TReadData *block : records) {
        // The mark is asked for before it is known whether the block will be stored. That loses no
        // gap: if this or a later block fails, refuse goes over every block of the list again,
        // this one included.
        const uint32_t afterGap = Lost.Take(*block) ? TLostSampleMarks::LostStatusBit : 0;
        TSingleIntegerRowProcessor eventId;
        sqlite3_stmt *select = Statement(EVENT_ID_SELECT);
        sqlite3_stmt *record = Statement(RECORD_INSERT);
        // The event is found through the trigger that owns the capability, so the events have to
        // be stored before the records that belong to them. The select must finish before the
        // record's second parameter is bound, which the order of the && chain ensures.
        bool done = Engine->BindInt(select, 1, block->CapabilityId) &&
                    Engine->Execute(select, &eventId, "Unable to get event id") &&
                    Engine->BindInt(record, 1, block->CapabilityId) &&
                    Engine->BindInt(record, 2, eventId.GetValue()) && Engine->BindInt(record, 3, block->Samples) &&
                    Engine->BindInt(record, 4, block->LostSamples) &&
                    Engine->Execute(record, nullptr, "Unable to store record data");
        // No record id is bound here: the statement takes the highest Id in Record. That is this
        // block's row, since it was inserted just above under the same lock, so all samples of a
        // block must be written before the next block's record.
        sqlite3_stmt *sample = Statement(SAMPLE_INSERT);
        int count = TLostSampleMarks::SampleCount(*block);
        for (int i = 0; done && i < count; ++i) {
            const TSample &value = block->Buffer[i];
            // Only the first sample carries the gap bit, because the gap lies in front of it. In a
            // block of three after a gap, sample 0 is stored with Status | LostStatusBit and
            // samples 1 and 2 with their own Status; the caller's buffer is not changed.
            const uint32_t status = i == 0 ? value.Status | afterGap : value.Status;
            done = Engine->BindInt(sample, 1, block->CapabilityId) && Engine->BindDouble(sample, 2, value.Value) &&
                   Engine->BindInt(sample, 3, value.Seconds) && Engine->BindInt(sample, 4, value.Nanoseconds) &&
                   Engine->BindInt(sample, 5, static_cast<int>(status)) &&
                   Engine->Execute(sample, nullptr, "Unable to store sample data");
        }
        if (!done) {
            RollbackTransaction();
            return refuse();
        }
    }
    return CommitTransaction() || refuse();
}

bool TFastSQLiteDatabase::StoreIndexData(std::vector<TIndexData *> &entries)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (!BeginTransaction())
        return false;
    // New ids wait here until the commit, so that no entry is left with the id of a row that was
    // rolled back. 0 means "leave the entry's IndexId alone", which is also the case for a Close
    // entry, as it changes an existing row.
    std::vector<int> ids(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TIndexData &entry = *entries[i];
        bool done = false;
        // Open makes a row with no end and no size, Close fills these in by IndexId, and Complete
        // writes all at once. A Close therefore needs the id of an Open from an earlier call:
        // within one list the id is not handed out until the commit.
        if (entry.Kind == TIndexData::Open) {
            sqlite3_stmt *statement = Statement(BEGIN_INDEX_INSERT);
            done = Engine->BindInt(statement, 1, entry.CapabilityId) &&
                   Engine->BindInt(statement, 2, entry.Begin.Seconds) &&
                   Engine->BindInt(statement, 3, entry.Begin.Nanoseconds) &&
                   Engine->Execute(statement, nullptr, "Unable to store begin index");
            ids[i] = done ? LastInsertId() : 0;
        } else if (entry.Kind == TIndexData::Close) {
            sqlite3_stmt *statement = Statement(END_INDEX_UPDATE);
            done = Engine->BindInt(statement, 1, entry.End.Seconds) &&
                   Engine->BindInt(statement, 2, entry.End.Nanoseconds) &&
                   Engine->BindInt(statement, 3, static_cast<int>(entry.DataSize)) &&
                   Engine->BindInt(statement, 4, entry.IndexId) &&
                   Engine->Execute(statement, nullptr, "Unable to store begin index");
        } else if (entry.Kind == TIndexData::Complete) {
            sqlite3_stmt *statement = Statement(COMPLETE_INDEX_INSERT);
            done = Engine->BindInt(statement, 1, entry.CapabilityId) &&
                   Engine->BindInt(statement, 2, entry.Begin.Seconds) &&
                   Engine->BindInt(statement, 3, entry.Begin.Nanoseconds) &&
                   Engine->BindInt(statement, 4, entry.End.Seconds) &&
                   Engine->BindInt(statement, 5, entry.End.Nanoseconds) &&
                   Engine->BindInt(statement, 6, static_cast<int>(entry.DataSize)) &&
                   Engine->Execute(statement, nullptr, "Unable to store index record");
            ids[i] = done ? LastInsertId() : 0;
        } else {
            // No statement runs and done stays false, so one entry of an unusable kind rolls back
            // the whole list, including the entries before it.
            LogError(entry.Kind == TIndexData::NotSet ? "Index type not initialized, nothing stored"
                                                      : "Index type unknown, nothing stored");
        }
        if (!done) {
            RollbackTransaction();
            return false;
        }
    }
    if (!CommitTransaction())
        return false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (ids[i] != 0)
            entries[i]->IndexId = ids[i];
    return true;
}

// Writes the numbers separated by spaces, with a number that follows a 4 marked by "#". For {4, 0,
// 4, 7, 2} the result is "#0 #7 2": each 4 is left out and takes its successor with it. An empty
// code gives an empty text.
std::string TFastSQLiteDatabase::ExpressionText(const std::vector<int> &code)
{
    std::string text;
    for (size_t i = 0; i < code.size(); ++i) {
        if (!text.empty())
            text += ' ';
        // The ++i inside consumes the successor, so a successor that is itself 4 is not taken for
        // another marker: {4, 4, 4, 9} gives "#4 #9". A 4 at the very end has no successor and is
        // written as a plain "4".
        if (code[i] == 4 && i + 1 < code.size())
            text += "#" + std::to_string(code[++i]);
        else
            text += std::to_string(code[i]);
    }
    return text;
}

// Binds without executing. Parameters 1 to 16 are common to all triggers and 17 to 27 depend on
// the type. The numbers follow the column list of TRIGGER_INSERT, shifted by one because
// MeasurementId uses up two parameters (name and version), so a column added there moves all later
// positions here.
bool TFastSQLiteDatabase::BindTrigger(sqlite3_stmt *s, const TTriggerData &t, const char *name,
                                      const char *version)
{
    ISQLiteEngine *e = Engine;
    bool done = e->BindText(s, 1, name) && e->BindText(s, 2, version) && e->BindInt(s, 3, t.TriggerHandle) &&
                e->BindInt(s, 4, t.Type) && e->BindInt(s, 5, t.Channel) && e->BindInt(s, 6, t.Capability) &&
                e->BindInt(s, 7, t.Action) && e->BindInt(s, 8, t.Flags) && e->BindInt(s, 9, t.SubIndex0) &&
                e->BindInt(s, 10, t.SubIndex1) && e->BindText(s, 11, t.Collection.c_str()) &&
                e->BindInt(s, 12, t.Entity) && e->BindInt(s, 13, t.Begin.Seconds) &&
                e->BindInt(s, 14, t.Begin.Nanoseconds) && e->BindInt(s, 15, t.End.Seconds) &&
                e->BindInt(s, 16, t.End.Nanoseconds);
    // Clears the type-specific columns before the switch sets its few. Triggers of one list share
    // the statement, so without this a Manual trigger after a Level trigger, which sets only
    // HOLDOFF, could be stored with the other's slope, level and hysteresis.
    for (int position = 17; done && position <= 27; ++position)
        done = e->BindNull(s, position);
    if (!done)
        return false;
    // Positions of the type-specific columns.
    enum { SLOPE = 17, LEVEL, HYSTERESIS, HOLDOFF, RATED, LIMIT, SECONDS, NANOSECONDS, DELTA, DPHI, EXPRESSION };
    // The types share columns, so what a column means depends on Type: Transient keeps its
    // Pretrigger in DELTA, Level its Amount in LEVEL, and Phase its Delta in DPHI. Code that reads
    // these rows has to look at Type first.
    switch (t.Type) {
    case TTriggerData::Dsi:
        return e->BindDouble(s, LEVEL, t.DsiData.Level) && e->BindDouble(s, HYSTERESIS, t.DsiData.Hysteresis) &&
               e->BindDouble(s, HOLDOFF, t.DsiData.Holdoff) && e->BindDouble(s, RATED, t.DsiData.Rated) &&
               e->BindDouble(s, LIMIT, t.DsiData.Limit);
    case TTriggerData::Level:
        return e->BindInt(s, SLOPE, t.LevelData.Slope) && e->BindDouble(s, LEVEL, t.LevelData.Amount) &&
               e->BindDouble(s, HYSTERESIS, t.LevelData.Hysteresis) &&
               e->BindDouble(s, HOLDOFF, t.LevelData.Holdoff);
    case TTriggerData::SignalForm:
        return e->BindDouble(s, HOLDOFF, t.SignalFormData.Holdoff) &&
               e->BindDouble(s, DELTA, t.SignalFormData.Delta);
    case TTriggerData::Phase:
        return e->BindDouble(s, HOLDOFF, t.PhaseData.Holdoff) && e->BindDouble(s, DPHI, t.PhaseData.Delta);
    case TTriggerData::SlewRate:
        return e->BindDouble(s, HOLDOFF, t.SlewRateData.Holdoff) && e->BindDouble(s, DELTA, t.SlewRateData.Delta);
    case TTriggerData::Time:
        return e->BindInt(s, SECONDS, t.TimeData.Start.Seconds) &&
               e->BindInt(s, NANOSECONDS, t.TimeData.Start.Nanoseconds);
    case TTriggerData::Compound: {
        // The code holds zero bytes (operator 0); stored as readable text
        // so that nothing is cut off.
        std::string expression = ExpressionText(t.CompoundData.Operands);
        return e->BindDouble(s, HOLDOFF, t.CompoundData.Holdoff) &&
               e->BindText(s, EXPRESSION, expression.c_str());
    }
    case TTriggerData::SignalFormChange:
        return e->BindDouble(s, HOLDOFF, t.SignalFormChangeData.Holdoff) &&
               e->BindDouble(s, DELTA, t.SignalFormChangeData.Delta);
    case TTriggerData::Transient:
        return e->BindDouble(s, LEVEL, t.TransientData.Level) && e->BindDouble(s, HOLDOFF, t.TransientData.Holdoff) &&
               e->BindDouble(s, DELTA, t.TransientData.Pretrigger);
    case TTriggerData::Manual:
        return e->BindDouble(s, HOLDOFF, t.ManualData.Holdoff);
    // A type without values of its own is still stored, with its specific columns left NULL.
    default:
        return true;
    }
}

// Must run inside a transaction opened by the caller, which also does the rollback on false. The
// ids come back in the order of the capabilities, with 0 for each one that was skipped, so callers
// can match them by index.
bool TFastSQLiteDatabase::StoreCapabilityList(const std::vector<TCapabilityData> &capabilities, const char *name,
                                              const char *version, std::vector<int> &ids)
{
    ids.assign(capabilities.size(), 0);
    sqlite3_stmt *s = Statement(CAPABILITY_INSERT);
    ISQLiteEngine *e = Engine;
    for (size_t i = 0; i < capabilities.size(); ++i) {
        const TCapabilityData &c = capabilities[i];
        // Entries not meant for the database, or without a handle yet, are passed over without an
        // error; their place in ids stays 0.
        if (!c.DatabaseFlag || c.Handle == 0)
            continue;
        bool done = e->BindText(s, 1, name) && e->BindText(s, 2, version) && e->BindInt(s, 3, c.TriggerId) &&
                    e->BindInt(s, 4, c.Handle) && e->BindInt(s, 5, c.Type) && e->BindInt(s, 6, c.Channel) &&
                    e->BindInt(s, 7, static_cast<int>(c.Flags)) && e->BindInt(s, 8, c.SubIndex0) &&
                    e->BindInt(s, 9, c.SubIndex1) && e->BindInt(s, 10, c.FreeInterval) &&
                    e->BindInt(s, 11, c.FreeStart) && e->BindInt(s, 12, c.BufferTime) &&
                    e->BindInt(s, 13, c.BufferSize) && e->BindText(s, 14, c.Collection.c_str()) &&
                    e->BindInt(s, 15, c.Entity) && e->Execute(s, nullptr, "Unable to store capability data");
        if (!done)
            return false;
        ids[i] = LastInsertId();
    }
    return true;
}

bool TFastSQLiteDatabase::StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                                            const char *version)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (!BeginTransaction())
        return false;
    std::vector<int> ids;
    if (!StoreCapabilityList(capabilities, name, version, ids)) {
        RollbackTransaction();
        return false;
    }
    if (!CommitTransaction())
        return false;
    // Done only after the commit, so after a failure the caller's capabilities are unchanged.
    // Skipped ones keep the CapabilityId they had.
    for (size_t i = 0; i < capabilities.size(); ++i)
        if (ids[i] != 0)
            capabilities[i].CapabilityId = ids[i];
    return true;
}

bool TFastSQLiteDatabase::StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (!BeginTransaction())
        return false;
    std::vector<int> triggerIds(triggers.size(), 0);
    std::vector<std::vector<int>> capabilityIds(triggers.size());
    for (size_t i = 0; i < triggers.size(); ++i) {
        TTriggerData &trigger = triggers[i];
        // Starts with the id the trigger already has, so that the actions of a trigger that is not
        // stored itself still refer to that id. A trigger stored below replaces it with its new
        // row id, and for that reason its row must be inserted before its actions.
        int triggerId = trigger.TriggerId;
        if (trigger.DatabaseFlag && trigger.TriggerHandle != 0) {
            sqlite3_stmt *statement = Statement(TRIGGER_INSERT);
            if (!BindTrigger(statement, trigger, name, version) ||
                !Engine->Execute(statement, nullptr, "Unable to store trigger data")) {
                RollbackTransaction();
                return false;
            }
            triggerId = triggerIds[i] = LastInsertId();
        }
        std::vector<TCapabilityData> capabilities;
        for (const TTriggerActionData &action : trigger.Actions) {
            // The actions are copied as plain capabilities, so the new TriggerId goes into the
            // copies and the caller's actions are untouched if the list is rolled back.
            capabilities.push_back(action);
            capabilities.back().TriggerId = triggerId;
        }
        if (!StoreCapabilityList(capabilities, name, version, capabilityIds[i])) {
            RollbackTransaction();
            return false;
        }
    }
    if (!CommitTransaction())
        return false;
    // Both id lists have the order of triggers, and each inner list the order of its Actions, so
    // the indexes match. A 0 marks an entry that was not stored and keeps its old id.
    for (size_t i = 0; i < triggers.size(); ++i) {
        if (triggerIds[i] != 0)
            triggers[i].TriggerId = triggerIds[i];
        for (size_t a = 0; a < triggers[i].Actions.size(); ++a)
            if (capabilityIds[i][a] != 0)
                triggers[i].Actions[a].CapabilityId = capabilityIds[i][a];
    }
    return true;
}

bool TFastSQLiteDatabase::DeleteTriggers(const std::vector<TTriggerData> &triggers)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (!BeginTransaction())
        return false;
    // An id of 0 stands for something that has no row, and leaving it out counts as success;
    // otherwise one trigger that was not stored would undo the deletion of the whole list.
    auto remove = [this](int statement, int id) {
        if (id == 0)
            return true;
        sqlite3_stmt *s = Statement(statement);
        return Engine->BindInt(s, 1, id) && Engine->Execute(s, nullptr, "Unable to delete trigger data");
    };
    for (const TTriggerData &trigger : triggers) {
        // An action stored without a trigger row of its own goes by its id.
        bool done = true;
        for (const TTriggerActionData &action : trigger.Actions)
            done = done && remove(CAPABILITY_DELETE, action.CapabilityId);
        // The same test as in StoreTriggers decides whether the trigger has a row of its own; if
        // not, 0 is passed and its TriggerId is not used for a deletion. Deleting a row that
        // exists also removes its events and remaining capabilities through the schema's
        // RemoveTrigger.
        const bool stored = trigger.DatabaseFlag && trigger.TriggerHandle != 0;
        if (!done || !remove(TRIGGER_DELETE, stored ? trigger.TriggerId : 0)) {
            RollbackTransaction();
            return false;
        }
    }
    return CommitTransaction();
}

bool TFastSQLiteDatabase::StoreMeasurement(const TMeasurementInfo &m)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // The new row and the continuation of the pending runs stay together
    // or not at all.
    if (!BeginTransaction())
        return false;
    sqlite3_stmt *insert = Statement(MEASUREMENT_INSERT);
    sqlite3_stmt *update = Statement(CONTINUATION_UPDATE);
    // The insert must come first, as the update looks for the row in state 'starting' to enter it
    // as the continuation of pending runs with the same name and version. Only the seconds of the
    // start and stop times are stored. If another measurement is 'active', the schema refuses the
    // insert and has then already rolled back.
    bool done = Engine->BindText(insert, 1, m.Name.c_str()) && Engine->BindText(insert, 2, m.Version.c_str()) &&
                Engine->BindInt(insert, 3, m.TimeSync) && Engine->BindText(insert, 4, m.State.c_str()) &&
                Engine->BindInt(insert, 5, m.StartTime.Seconds) && Engine->BindInt(insert, 6, m.StopTime.Seconds) &&
                Engine->BindText(insert, 7, m.Description.c_str()) && Engine->BindText(insert, 8, m.User.c_str()) &&
                Engine->Execute(insert, nullptr, "Unable to store measurement data") &&
                Engine->BindText(update, 1, m.Name.c_str()) && Engine->BindText(update, 2, m.Version.c_str()) &&
                Engine->BindText(update, 3, m.Name.c_str()) && Engine->BindText(update, 4, m.Version.c_str()) &&
                Engine->Execute(update, nullptr, "Unable to update measurement continuation");
    if (!done) {
        RollbackTransaction();
        return false;
    }
    return CommitTransaction();
}

bool TFastSQLiteDatabase::SetMeasurementState(const char *name, const char *version, const char *oldState,
                                              const char *newState, int stopTime)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(STATE_UPDATE);
    TSingleIntegerRowProcessor processor;
    // The new state is bound twice: parameter 1 is the value to set, parameter 6 feeds the
    // condition that refuses a second 'active' row. The single UPDATE both tests the old state and
    // sets the new one, so no transaction is opened around it.
    bool done = Engine->BindText(s, 1, newState) && Engine->BindInt(s, 2, stopTime) && Engine->BindText(s, 3, name) &&
                Engine->BindText(s, 4, version) && Engine->BindText(s, 5, oldState) &&
                Engine->BindText(s, 6, newState) &&
                Engine->Execute(s, &processor, "Unable to set state of measurement");
    // An UPDATE that matches no row is no SQL error, so the number of changed rows decides. Going
    // from 'starting' to 'active' while another row is 'active' changes 0 rows and gives false, as
    // does a wrong name, version or old state.
    return done && processor.GetChanges() > 0;
}

bool TFastSQLiteDatabase::DeleteMeasurement(const TMeasurementInfo &measurement)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // One DELETE needs no explicit transaction: SQLite runs it together with the deletions done by
    // the schema's triggers as a unit, so a failure leaves the measurement with all its rows.
    sqlite3_stmt *s = Statement(MEASUREMENT_DELETE);
    return Engine->BindText(s, 1, measurement.Name.c_str()) && Engine->BindText(s, 2, measurement.Version.c_str()) &&
           Engine->Execute(s, nullptr, "Unable to delete measurement.");
}

bool TFastSQLiteDatabase::GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(BY_STATE_SELECT);
    TGeneralRowProcessor processor(&rows);
    // Each row holds name, version, time synchronisation, description and user in the order of the
    // SELECT, so callers depend on that order.
    return Engine->BindText(s, 1, state) && Engine->Execute(s, &processor, "Unable to get resource handles");
}

bool TFastSQLiteDatabase::GetResourceHandles(const char *name, std::vector<int> &handles)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(HANDLES_SELECT);
    TVectorOfIntegersRowProcessor processor(&handles);
    // The name is bound once for each half of the UNION. The handles of capabilities and triggers
    // come mixed, highest first, and only for a measurement in state 'active';
    // GetStartingResourceHandles does the same for one that is still 'starting'.
    return Engine->BindText(s, 1, name) && Engine->BindText(s, 2, name) &&
           Engine->Execute(s, &processor, "Unable to get resource handles");
}

bool TFastSQLiteDatabase::GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(STARTING_HANDLES_SELECT);
    TVectorOfIntegersRowProcessor processor(&handles);
    // The name and version pair is bound twice, once for each half of the UNION. The version is
    // needed here because several versions of a name can be 'starting' together, while only one
    // row can be 'active'.
    return Engine->BindText(s, 1, name) && Engine->BindText(s, 2, version) && Engine->BindText(s, 3, name) &&
           Engine->BindText(s, 4, version) && Engine->Execute(s, &processor, "Unable to get resource handles");
}

bool TFastSQLiteDatabase::GetCollectionAndEntity(TCollectionEntity &item)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(COLLECTION_ENTITY_SELECT);
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!Engine->BindInt(s, 1, item.TriggerHandle) || !Engine->BindInt(s, 2, item.TriggerHandle) ||
        !Engine->Execute(s, &processor, "Unable to get trigger collection and entity"))
        return false;
    // An unknown handle is no error: the result is true with an empty Collection, and Entity keeps
    // its former value. Callers have to look at Collection before they use Entity.
    if (rows.empty() || rows[0].size() < 2) {
        item.Collection.clear();
        return true;
    }
    item.Collection = rows[0][0];
    StringToInt(rows[0][1], &item.Entity);
    return true;
}

bool TFastSQLiteDatabase::GetResourceHandle(TCollectionEntity &item)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(HANDLE_SELECT);
    TSingleIntegerRowProcessor processor;
    // The pair is bound twice because it is looked up among triggers and among capabilities. Only
    // the active measurement is searched.
    if (!Engine->BindText(s, 1, item.Collection.c_str()) || !Engine->BindInt(s, 2, item.Entity) ||
        !Engine->BindText(s, 3, item.Collection.c_str()) || !Engine->BindInt(s, 4, item.Entity) ||
        !Engine->Execute(s, &processor, "Unable to get trigger collection and entity"))
        return false;
    item.TriggerHandle = processor.GetValue();
    return true;
}

bool TFastSQLiteDatabase::GetCapabilityCredentials(TDataSpec &spec)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(CREDENTIALS_SELECT);
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!Engine->BindInt(s, 1, spec.CapabilityId) || !Engine->Execute(s, &processor, "Unable to get credentials"))
        return false;
    // An unknown capability id still returns true, but all four fields are emptied so that nothing
    // from an earlier use of spec remains. False is kept for a failed query.
    bool found = !rows.empty() && rows[0].size() >= 4;
    spec.Measurement = found ? rows[0][0] : std::string();
    spec.Version = found ? rows[0][1] : std::string();
    spec.Collection = found ? rows[0][2] : std::string();
    spec.Entity = found ? rows[0][3] : std::string();
    return true;
}

bool TFastSQLiteDatabase::GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    sqlite3_stmt *s = Statement(ENTITIES_SELECT);
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!Engine->BindText(s, 1, spec.Measurement.c_str()) || !Engine->BindText(s, 2, spec.Version.c_str()) ||
        !Engine->BindText(s, 3, spec.Collection.c_str()) || !Engine->Execute(s, &processor, "Unable to get entities"))
        return false;
    // The list grows when needed but does not shrink: with 5 entries passed in and 3 rows found,
    // the first 3 are overwritten and the last 2 stay as they were. Fields other than the four set
    // below also keep their values in reused entries.
    if (specs.size() < rows.size())
        specs.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        specs[i].Measurement = spec.Measurement;
        specs[i].Version = spec.Version;
        specs[i].Collection = spec.Collection;
        specs[i].Entity = rows[i].empty() ? std::string() : rows[i][0];
    }
    return true;
}

bool TFastSQLiteDatabase::ResetDatabase()
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // Gap marks and data queries belong to the old contents and must go before the file is made
    // anew. Ids start from 1 again in a new file, so an old mark could otherwise hit a new
    // capability with the same id.
    Lost.Clear();
    ForgetDataQueries();
    return SQLiteObject.Recreate();
}

std::string TFastSQLiteDatabase::GetLastError()
{
    TScopedLock lock(Mutex);
    // The kept text comes first because the ROLLBACK that followed the failure has replaced the
    // engine's own message. It describes the latest call on this object, from whichever thread,
    // since each such call clears it at its start.
    if (!KeptError.empty())
        return KeptError;
    std::string text;
    Engine->GetErrorMessage(text);
    return text;
}

bool TFastSQLiteDatabase::ExecuteQuery(const std::string &sql, TTextRows &rows)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    TGeneralRowProcessor processor(&rows);
    // The service engineer's SQL may carry anything, so the log names the
    // failure but never the text; guarded, it can neither leave a
    // transaction open on the shared connection nor reach other files.
    Engine->SetGuarded(true);
    bool done = Engine->ExecuteSql(sql.c_str(), &processor, ": Unable to execute SQL command");
    Engine->SetGuarded(false);
    return done;
}
