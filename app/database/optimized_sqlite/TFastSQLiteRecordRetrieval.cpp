// The record-data queries of the data database. Their SQL is built at run
// time from the request; every text of the request (collection,
// measurement name and version) is bound, only numbers are written into
// the text.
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

void EntityList(const std::vector<int32_t> &entities, std::ostream &sql)
{
    for (size_t i = 0; i < entities.size(); ++i)
        sql << (i == 0 ? "" : ",") << entities[i];
}

// Rows start..end-1 that share the text of row start in the column.
size_t RunEnd(const TTextRows &rows, size_t start, size_t column)
{
    size_t end = start + 1;
    while (end < rows.size() && rows[end][column] == rows[start][column])
        ++end;
    return end;
}

int ToInt(const std::string &text)
{
    int value = 0;
    StringToInt(text, &value);
    return value;
}

}  // namespace

bool TFastSQLiteDatabase::ExecuteBound(const std::string &sql, const std::vector<std::string> &texts,
                                       IRowProcessor *processor, const char *errorText)
{
    TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &text) { text << errorText << " SQL: " << sql; });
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

bool TFastSQLiteDatabase::GetEventData(const TRecordRequest &request, TTriggerRecordListData &result)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (request.Collections.empty())
        return false;
    std::ostringstream sql;
    std::vector<std::string> texts;
    for (size_t i = 0; i < request.Collections.size(); ++i) {
        const TCollectionRequest &c = request.Collections[i];
        sql << (i == 0 ? "" : " UNION ")
            << "SELECT Collection,Entity,TimeSeconds,TimeNanoseconds,DurationSeconds,DurationNanoseconds,"
               "Event.Flags,Value,Depth,Event.Channel,TriggerId,Event.Id FROM Event, Trigger, Measurement "
               "WHERE TriggerId=Trigger.Id AND Collection=? AND MeasurementId=Measurement.Id AND Name=? AND "
               "Version=? AND ";
        texts.insert(texts.end(), {c.Collection, request.MeasurementName, request.MeasurementVersion});
        if (!c.Entities.empty()) {
            sql << "Entity IN (";
            EntityList(c.Entities, sql);
            sql << ") AND ";
        }
        sql << "(TimeSeconds BETWEEN " << c.Begin.Seconds << " AND " << c.End.Seconds << ") AND (NOT TimeSeconds="
            << c.Begin.Seconds << " OR TimeNanoseconds>=" << c.Begin.Nanoseconds << ") AND (NOT TimeSeconds="
            << c.End.Seconds << " OR TimeNanoseconds<=" << c.End.Nanoseconds << ")";
    }
    sql << " ORDER BY Collection, Entity, TimeSeconds, TimeNanoseconds";
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!ExecuteBound(sql.str(), texts, &processor, "GetEventData()")) {
        TLog::To(LoggerName, TLog::ERROR,
                 [&](std::ostream &text) { text << "Unable to execute sql command: " << sql.str(); });
        return false;
    }
    for (size_t start = 0; start < rows.size();) {
        size_t end = RunEnd(rows, start, 0);
        TCollectionEventData collection;
        collection.Collection = rows[start][0];
        for (size_t r = start; r < end; ++r) {
            const std::vector<std::string> &row = rows[r];
            TEntityEventData event;
            event.Entity = ToInt(row[1]);
            StringToDouble(row[7], &event.Value);
            unsigned flags = 0;
            if (StringToUnsigned(row[6], flags))
                event.Flags = flags;
            StringToInt(row[9], &event.Channel);
            event.Start.Seconds = ToInt(row[2]);
            event.Start.Nanoseconds = ToInt(row[3]);
            TTimestamp duration;
            duration.Seconds = ToInt(row[4]);
            duration.Nanoseconds = ToInt(row[5]);
            event.End = event.Start;
            event.End += duration;
            collection.Events.push_back(event);
        }
        result.Collections.push_back(collection);
        start = end;
    }
    return true;
}

bool TFastSQLiteDatabase::GetIndexData(const TRecordRequest &request, TRecordListData &result)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (request.Collections.empty())
        return false;
    std::ostringstream sql;
    std::vector<std::string> texts;
    for (size_t i = 0; i < request.Collections.size(); ++i) {
        const TCollectionRequest &c = request.Collections[i];
        sql << (i == 0 ? "" : " UNION ")
            << "SELECT Indices.Id,Collection,Entity,BeginTimeSeconds,BeginTimeNanoseconds,Size,EndTimeSeconds,"
               "EndTimeNanoseconds FROM Capability,Indices WHERE CapabilityId=Capability.Id AND Collection=? AND ";
        if (!c.Entities.empty()) {
            sql << "Entity IN (";
            EntityList(c.Entities, sql);
            sql << ") AND ";
        }
        // An open index row has a NULL end and never passes the end test.
        sql << "BeginTimeSeconds>=" << c.Begin.Seconds << " AND (NOT BeginTimeSeconds=" << c.Begin.Seconds
            << " OR BeginTimeNanoseconds>=" << c.Begin.Nanoseconds << ") AND EndTimeSeconds<=" << c.End.Seconds
            << " AND (NOT EndTimeSeconds=" << c.End.Seconds << " OR EndTimeNanoseconds<=" << c.End.Nanoseconds
            << ") AND MeasurementId IN (SELECT Id FROM Measurement WHERE Name=? AND Version=?)";
        texts.insert(texts.end(), {c.Collection, request.MeasurementName, request.MeasurementVersion});
    }
    sql << " ORDER BY Collection, Entity, BeginTimeSeconds, BeginTimeNanoseconds";
    TTextRows rows;
    TGeneralRowProcessor processor(&rows);
    if (!ExecuteBound(sql.str(), texts, &processor, "GetIndexData()"))
        return false;
    result.MeasurementName = request.MeasurementName;
    result.MeasurementVersion = request.MeasurementVersion;
    for (size_t start = 0; start < rows.size();) {
        size_t end = RunEnd(rows, start, 1);
        TCollectionIndexData collection;
        collection.Collection = rows[start][1];
        for (size_t first = start; first < end;) {
            size_t last = first + 1;
            while (last < end && rows[last][2] == rows[first][2])
                ++last;
            TEntityIndexData entity;
            entity.Entity = ToInt(rows[first][2]);
            for (size_t r = first; r < last; ++r) {
                const std::vector<std::string> &row = rows[r];
                TIndexData index;
                StringToInt(row[0], &index.IndexId);
                StringToInt(row[3], &index.Begin.Seconds);
                StringToInt(row[4], &index.Begin.Nanoseconds);
                unsigned size = 0;
                if (StringToUnsigned(row[5], size))
                    index.DataSize = size;
                StringToInt(row[6], &index.End.Seconds);
                StringToInt(row[7], &index.End.Nanoseconds);
                entity.Indices.push_back(index);
            }
            collection.Entities.push_back(entity);
            first = last;
        }
        result.Collections.push_back(collection);
        start = end;
    }
    return true;
}

bool TFastSQLiteDatabase::GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply)
{
    TScopedLock lock(Mutex);
    KeptError.clear();
    if (request.Collections.empty())
        return false;
    TBinaryDataRowProcessor processor(reply);
    for (const TCollectionData &c : request.Collections) {
        std::ostringstream sql;
        const TTimestamp &b = request.Begin;
        const TTimestamp &e = request.End;
        sql << "SELECT Collection,Entity,Value,Seconds,Nanoseconds,Status FROM Capability,Data "
               "WHERE Data.CapabilityId=Capability.Id AND Seconds >= "
            << b.Seconds << " AND Seconds <=" << e.Seconds << " AND (NOT Seconds=" << b.Seconds
            << " OR Nanoseconds>=" << b.Nanoseconds << ") AND (NOT Seconds=" << e.Seconds
            << " OR Nanoseconds<=" << e.Nanoseconds
            << ") AND Capability.Collection=? AND Capability.MeasurementId IN "
               "(SELECT Id FROM Measurement WHERE Name=? AND Version=?)";
        if (!c.Entities.empty()) {
            sql << " AND Entity IN (";
            EntityList(c.Entities, sql);
            sql << ")";
        }
        sql << " ORDER BY Entity,Data.Id;";
        if (!ExecuteBound(sql.str(), {c.Collection, request.MeasurementName, request.MeasurementVersion}, &processor,
                          "GetCapabilityData()"))
            return false;
    }
    return true;
}
