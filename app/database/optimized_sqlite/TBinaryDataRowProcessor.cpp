/*
 * Turns the rows of a stepped query into runs of samples for a data reply. Each row is tested
 * against the window's edges, then compared with the current collection and entity, and any change
 * is announced before the sample joins the run. The run is handed over when it is full or the
 * group changes, so the caller must call Flush after the last statement.
 */
#include "database/optimized_sqlite/TBinaryDataRowProcessor.h"

#include <sqlite3.h>

#include "core/TLog.h"
#include "database/optimized_sqlite/IDataReply.h"

void TBinaryDataRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    const int32_t seconds = sqlite3_column_int(statement, 2);
    const int32_t nanoseconds = sqlite3_column_int(statement, 3);
    // Only the edge seconds are tested: with Begin at 10 s 500 ns, a row at 10 s 499 ns is
    // dropped, but one at 9 s would pass.
    if ((seconds == Begin.Seconds && nanoseconds < Begin.Nanoseconds) ||
        (seconds == End.Seconds && nanoseconds > End.Nanoseconds))
        return;
    CountRow();
    const int entity = sqlite3_column_int(statement, 0);
    // The collection first: every collection announces its first entity,
    // also one equal to the last entity of the collection before.
    if (Pending) {
        // The buffered samples belong to the old collection, so they must leave before the reply
        // hears of the new one.
        Flush();
        Pending = false;
        Announced = true;
        Collection = Named;
        // Forces the entity test below to differ, for entities other than -1.
        Entity = -1;
        TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &line) {
            line << "\x1b[31m" << "New Collection detected: " << Collection << TLog::Reset;
        });
        Reply->SetCollection(Collection.c_str());
    }
    if (entity != Entity) {
        Flush();
        Entity = entity;
        TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &line) {
            line << "\x1b[35m" << "New Entity detected: " << Entity << TLog::Reset;
        });
        Reply->SetEntity(Entity);
    }
    TSample &sample = Run[RunCount];
    sample.Value = sqlite3_column_double(statement, 1);
    sample.Seconds = seconds;
    sample.Nanoseconds = nanoseconds;
    sample.Status = static_cast<uint32_t>(sqlite3_column_int(statement, 4));
    if (++RunCount == RunSamples)
        Flush();
}

void TBinaryDataRowProcessor::SetCollection(const std::string &collection)
{
    // Compared once per statement, not once per row.
    Named = collection;
    // Naming A, then B without rows, then A again announces nothing new.
    Pending = !Announced || Named != Collection;
}

void TBinaryDataRowProcessor::Flush()
{
    if (RunCount > 0)
        Reply->AddSamples(Run, RunCount);
    RunCount = 0;
}
