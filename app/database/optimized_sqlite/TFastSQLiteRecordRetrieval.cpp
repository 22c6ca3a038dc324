// The record-data queries of the data database. Their SQL is built at run
// time from the request; every text of the request (collection,
// measurement name and version) is bound, only numbers are written into
// the text. The rows come back sorted by collection and entity and are
// walked run by run into the nested results.
#include <sstream>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "database/optimized_sqlite/ISQLiteEngine.h"
#include "database/optimized_sqlite/TBinaryDataRowProcessor.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TRecordRequest.h"
#include "protocol/client/TTriggerRecordListData.h"

namespace {

template <class Build>
void Debug(Build &&build)
{
    TLog::To(TFastSQLiteDatabase::LoggerName, TLog::DEBUG, build);
}

typedef unsigned (*TGetEnd)(unsigned, unsigned, int, const TTextRows &);

// Calls walk(start, stop) for each run of rows with equal text in the
// column, from first to end - 1; getEnd finds where a run stops.
template <class Walk>
void ForEachRun(unsigned first, unsigned end, int column, const TTextRows &rows, TGetEnd getEnd, Walk &&walk)
{
    for (unsigned start = first, stop = getEnd(first, end, column, rows); start < end;
         start = stop, stop = getEnd(stop, end, column, rows))
        walk(start, stop);
}

// One collection entry per run of equal collection text, each filled by
// walkEntities(start, stop, entry).
template <class Collections, class WalkEntities>
void WalkCollectionRuns(const TTextRows &rows, int collectionColumn, Collections &collections, TGetEnd getEnd,
                        WalkEntities &&walkEntities)
{
    ForEachRun(0, static_cast<unsigned>(rows.size()), collectionColumn, rows, getEnd,
               [&](unsigned start, unsigned stop) {
                   Debug([](std::ostream &text) { text << "Processing collection..."; });
                   collections.emplace_back();
                   walkEntities(start, stop, collections.back());
               });
    Debug([&](std::ostream &text) { text << "Collections count: " << collections.size(); });
}

// Names the collection after its first row and fills its list run by run
// of equal entity text.
template <class Entries, class Fill>
void WalkEntityRuns(unsigned first, unsigned end, const TTextRows &rows, int collectionColumn, int entityColumn,
                    std::string &collection, Entries &entries, TGetEnd getEnd, Fill fill)
{
    collection = rows[first][static_cast<size_t>(collectionColumn)];
    ForEachRun(first, end, entityColumn, rows, getEnd, [&](unsigned start, unsigned stop) {
        Debug([&](std::ostream &text) { text << "Processing entity from: " << start << " to: " << stop; });
        fill(start, stop, rows, entries);
    });
    Debug([&](std::ostream &text) { text << "Collection entities count: " << entries.size(); });
}

}  // namespace

bool TFastSQLiteDatabase::ExecuteBound(const std::string &sql, const std::vector<std::string> &texts,
                                       IRowProcessor *processor, const char *errorText)
{
    TStatementEntry entry{nullptr, sql.c_str()};
    if (!Engine->PrepareStatements(&entry, 1))
        return false;
    bool done = true;
    for (size_t i = 0; done && i < texts.size(); ++i)
        done = Engine->BindText(entry.handle, static_cast<int>(i) + 1, texts[i].c_str());
    done = done && Engine->Execute(entry.handle, processor, errorText);
    Engine->FinalizeStatements(&entry, 1);
    return done;
}

bool TFastSQLiteDatabase::BuildEntityList(const std::vector<int32_t> &entities, std::string &text)
{
    if (entities.empty())
        return false;
    std::ostringstream list;
    for (size_t i = 0; i < entities.size(); ++i)
        list << (i == 0 ? "" : ",") << entities[i];
    text = list.str();
    return true;
}

bool TFastSQLiteDatabase::BuildEventDataQuery(const TRecordRequest &request, std::string &sql,
                                              std::vector<std::string> &texts)
{
    std::ostringstream query;
    for (size_t i = 0; i < request.Collections.size(); ++i) {
        const TCollectionRequest &c = request.Collections[i];
        std::string entities;
        bool named = BuildEntityList(c.Entities, entities);
        Debug([&](std::ostream &text) { text << "Collection(" << c.Collection << ") Entities list: " << entities; });
        query << "SELECT Collection,Entity,TimeSeconds,TimeNanoseconds,DurationSeconds,DurationNanoseconds,"
                 "Event.Flags,Value,Depth, Event.Channel, TriggerId, Event.Id FROM Event, Trigger, Measurement "
                 "WHERE TriggerId=Trigger.id AND Collection=? AND MeasurementId=Measurement.Id AND Name=? AND "
                 "Version=? AND ";
        texts.insert(texts.end(), {c.Collection, request.MeasurementName, request.MeasurementVersion});
        if (named)
            query << "Entity IN (" << entities << ") AND ";
        // The start of an event lies in the closed window: nanoseconds
        // count only where the seconds equal a bound.
        query << "(TimeSeconds BETWEEN " << c.Begin.Seconds << " AND " << c.End.Seconds
              << ") AND (NOT TimeSeconds=" << c.Begin.Seconds << " OR TimeNanoseconds>=" << c.Begin.Nanoseconds
              << ")AND(NOT TimeSeconds=" << c.End.Seconds << " OR TimeNanoseconds<=" << c.End.Nanoseconds << ")";
        if (i + 1 < request.Collections.size())
            query << " UNION ";
    }
    query << " ORDER BY Collection, Entity, TimeSeconds, TimeNanoseconds";
    sql = query.str();
    return true;
}

bool TFastSQLiteDatabase::BuildIndexDataQuery(const TRecordRequest &request, std::string &sql,
                                              std::vector<std::string> &texts)
{
    std::ostringstream query;
    for (size_t i = 0; i < request.Collections.size(); ++i) {
        const TCollectionRequest &c = request.Collections[i];
        query << "SELECT Indices.Id,Collection,Entity,BeginTimeSeconds,BeginTimeNanoseconds,Size,EndTimeSeconds,"
                 "EndTimeNanoseconds FROM Capability,Indices WHERE CapabilityId=Capability.Id AND Collection=? AND ";
        std::string entities;
        if (BuildEntityList(c.Entities, entities))
            query << "Entity IN ( " << entities << ") AND ";
        // An open index row has a NULL end and never passes the end test.
        query << "BeginTimeSeconds>=" << c.Begin.Seconds << " AND (NOT BeginTimeSeconds=" << c.Begin.Seconds
              << " OR BeginTimeNanoseconds>=" << c.Begin.Nanoseconds << ")AND EndTimeSeconds<=" << c.End.Seconds
              << " AND (NOT EndTimeSeconds=" << c.End.Seconds << " OR EndTimeNanoseconds<=" << c.End.Nanoseconds
              << ") AND MeasurementId IN (SELECT Id FROM Measurement WHERE Name=? AND Version=?)";
        texts.insert(texts.end(), {c.Collection, request.MeasurementName, request.MeasurementVersion});
        query << (i + 1 < request.Collections.size() ? " UNION " : "");
    }
    query << "ORDER BY Collection, Entity, BeginTimeSeconds, BeginTimeNanoseconds;";
    sql = query.str();
    return true;
}

std::string TFastSQLiteDatabase::CapabilityDataQuery(const std::string &entities)
{
    // Another measurement may have filed samples under the same collection
    // name; only the requested one's belong to the reply. The rows go out by
    // entity in the order they arrived: a capability's samples arrive in
    // time order and a continued run's capability comes after the one it
    // continues, so capability, time and row id give that order, and the
    // indexes deliver it with every column read, without a sort and without
    // visiting a row of the table. The collection is the bound one: it is
    // not read again for every row. Only the seconds are bounded here, by
    // the index; the row processor passes over the nanoseconds outside the
    // window on the bounding seconds, which costs less than a test per row
    // in the query.
    std::string query =
        "SELECT Entity,Value,Seconds,Nanoseconds,Status FROM Capability,Data "
        "WHERE Data.CapabilityId=Capability.Id AND Seconds >= ?1 AND Seconds <= ?2 AND Capability.Collection=?3 AND "
        "Capability.MeasurementId IN (SELECT Id FROM Measurement WHERE Name=?4 AND Version=?5)";
    if (!entities.empty())
        query += " AND Entity IN (" + entities + ")";
    return query + " ORDER BY Entity,Capability.Id,Seconds,Nanoseconds,Data.Id;";
}

sqlite3_stmt *TFastSQLiteDatabase::PreparedDataQuery(const std::string &entities)
{
    auto kept = DataQueries.find(entities);
    if (kept != DataQueries.end())
        return kept->second.handle;
    // Lists of chosen entities vary: only a few are kept.
    const size_t KeptQueries = 16;
    if (DataQueries.size() >= KeptQueries)
        ForgetDataQueries();
    DataQueryTexts.push_back(CapabilityDataQuery(entities));
    TStatementEntry entry{nullptr, DataQueryTexts.back().c_str()};
    if (!Engine->PrepareStatements(&entry, 1)) {
        DataQueryTexts.pop_back();
        return nullptr;
    }
    DataQueries[entities] = entry;
    return entry.handle;
}

void TFastSQLiteDatabase::ForgetDataQueries()
{
    for (auto &kept : DataQueries)
        Engine->FinalizeStatements(&kept.second, 1);
    DataQueries.clear();
    DataQueryTexts.clear();
}

unsigned TFastSQLiteDatabase::GetEnd(unsigned start, unsigned end, int column, const TTextRows &rows)
{
    unsigned stop = end;
    for (unsigned row = start + 1; row < end; ++row) {
        if (rows[row][static_cast<size_t>(column)] != rows[start][static_cast<size_t>(column)]) {
            stop = row;
            break;
        }
    }
    Debug([&](std::ostream &text) {
        text << "GetEnd(): column: " << column << "; start: " << start << "; end: " << stop;
    });
    return stop;
}

void TFastSQLiteDatabase::WalkEventCollections(const TTextRows &rows, int collectionColumn, int entityColumn,
                                               TTriggerRecordListData &result)
{
    WalkCollectionRuns(rows, collectionColumn, result.Collections, &GetEnd,
                       [&](unsigned start, unsigned stop, TCollectionEventData &collection) {
                           WalkEventEntities(start, stop, rows, collectionColumn, entityColumn, collection);
                       });
}

void TFastSQLiteDatabase::WalkIndexCollections(const TTextRows &rows, int collectionColumn, int entityColumn,
                                               TRecordListData &result)
{
    WalkCollectionRuns(rows, collectionColumn, result.Collections, &GetEnd,
                       [&](unsigned start, unsigned stop, TCollectionIndexData &collection) {
                           WalkIndexEntities(start, stop, rows, collectionColumn, entityColumn, collection);
                       });
}

void TFastSQLiteDatabase::WalkEventEntities(unsigned first, unsigned end, const TTextRows &rows,
                                            int collectionColumn, int entityColumn,
                                            TCollectionEventData &collection)
{
    WalkEntityRuns(first, end, rows, collectionColumn, entityColumn, collection.Collection, collection.Events,
                   &GetEnd, &FillEntityEventData);
}

void TFastSQLiteDatabase::WalkIndexEntities(unsigned first, unsigned end, const TTextRows &rows,
                                            int collectionColumn, int entityColumn,
                                            TCollectionIndexData &collection)
{
    WalkEntityRuns(first, end, rows, collectionColumn, entityColumn, collection.Collection, collection.Entities,
                   &GetEnd, &FillEntityIndexData);
}

void TFastSQLiteDatabase::FillEntityEventData(unsigned first, unsigned end, const TTextRows &rows,
                                              std::vector<TEntityEventData> &events)
{
    // Columns of the event query.
    enum { ENTITY = 1, SECONDS, NANOSECONDS, DURATION_SECONDS, DURATION_NANOSECONDS, FLAGS, VALUE, DEPTH, CHANNEL };
    for (unsigned r = first; r < end; ++r) {
        const std::vector<std::string> &row = rows[r];
        events.emplace_back();
        TEntityEventData &event = events.back();
        StringToInt(row[ENTITY], &event.Entity);
        StringToDouble(row[VALUE], &event.Value);
        unsigned flags = 0;
        if (StringToUnsigned(row[FLAGS], flags))
            event.Flags = flags;
        // A NULL channel reads as the empty text and keeps the 0.
        StringToInt(row[CHANNEL], &event.Channel);
        StringToInt(row[SECONDS], &event.Start.Seconds);
        StringToInt(row[NANOSECONDS], &event.Start.Nanoseconds);
        TTimestamp duration;
        StringToInt(row[DURATION_SECONDS], &duration.Seconds);
        StringToInt(row[DURATION_NANOSECONDS], &duration.Nanoseconds);
        event.End = event.Start;
        event.End += duration;
    }
}

void TFastSQLiteDatabase::FillEntityIndexData(unsigned first, unsigned end, const TTextRows &rows,
                                              std::vector<TEntityIndexData> &entities)
{
    // Columns of the index query.
    enum { INDEX_ID, ENTITY = 2, BEGIN_SECONDS, BEGIN_NANOSECONDS, SIZE, END_SECONDS, END_NANOSECONDS };
    entities.emplace_back();
    TEntityIndexData &entity = entities.back();
    for (unsigned r = first; r < end; ++r) {
        const std::vector<std::string> &row = rows[r];
        StringToInt(row[ENTITY], &entity.Entity);
        entity.Indices.emplace_back();
        TIndexData &index = entity.Indices.back();
        StringToInt(row[INDEX_ID], &index.IndexId);
        StringToInt(row[BEGIN_SECONDS], &index.Begin.Seconds);
        StringToInt(row[BEGIN_NANOSECONDS], &index.Begin.Nanoseconds);
        unsigned size = 0;
        if (StringToUnsigned(row[SIZE], size))
            index.DataSize = size;
        StringToInt(row[END_SECONDS], &index.End.Seconds);
        StringToInt(row[END_NANOSECONDS], &index.End.Nanoseconds);
    }
}

bool TFastSQLiteDatabase::GetEventData(const TRecordRequest &request, TTriggerRecordListData &result)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // A request without collections leaves only the ORDER BY, which does
    // not prepare: the request fails like any broken query.
    std::string sql;
    std::vector<std::string> texts;
    BuildEventDataQuery(request, sql, texts);
    Debug([&](std::ostream &text) { text << "Get Event Data SQL Command: " << sql; });
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!ExecuteBound(sql, texts, &processor, "GetEventData()")) {
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to execute sql command: " << sql; });
        return false;
    }
    Debug([&](std::ostream &text) { text << "Number of events to be processed: " << rows.size(); });
    WalkEventCollections(rows, 0, 1, result);
    return true;
}

bool TFastSQLiteDatabase::GetIndexData(const TRecordRequest &request, TRecordListData &result)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    // Without collections the text is the bare ORDER BY and fails, as the
    // event query does.
    std::string sql;
    std::vector<std::string> texts;
    BuildIndexDataQuery(request, sql, texts);
    Debug([&](std::ostream &text) { text << sql; });
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!ExecuteBound(sql, texts, &processor, "GetIndexData()"))
        return false;
    result.MeasurementName = request.MeasurementName;
    result.MeasurementVersion = request.MeasurementVersion;
    WalkIndexCollections(rows, 1, 2, result);
    return true;
}

bool TFastSQLiteDatabase::GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (request.Collections.empty()) {
        TLog::To(LoggerName, TLog::ERROR,
                 [](std::ostream &text) { text << "GetCapabilityData(): the request names no collection"; });
        return false;
    }
    // One processor for all collections, so that the reply sees each change
    // of collection and entity once.
    TBinaryDataRowProcessor processor(reply, request.Begin, request.End);
    for (const TCollectionData &c : request.Collections) {
        std::string entities;
        BuildEntityList(c.Entities, entities);
        sqlite3_stmt *query = PreparedDataQuery(entities);
        const bool bound = query != nullptr && Engine->BindInt(query, 1, request.Begin.Seconds) &&
                           Engine->BindInt(query, 2, request.End.Seconds) &&
                           Engine->BindText(query, 3, c.Collection.c_str()) &&
                           Engine->BindText(query, 4, request.MeasurementName.c_str()) &&
                           Engine->BindText(query, 5, request.MeasurementVersion.c_str());
        processor.SetCollection(c.Collection);
        if (!bound || !Engine->Execute(query, &processor, "GetCapabilityData()"))
            return false;
        processor.Flush();
    }
    return true;
}
