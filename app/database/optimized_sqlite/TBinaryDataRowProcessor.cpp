#include "database/optimized_sqlite/TBinaryDataRowProcessor.h"

#include <sqlite3.h>

#include "core/TLog.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "protocol/client/TSample.h"

void TBinaryDataRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    CountRow();
    // Compared where SQLite keeps it: a row of the same collection makes
    // no text of its own.
    const unsigned char *text = sqlite3_column_text(statement, 0);
    const char *collection = text == nullptr ? "" : reinterpret_cast<const char *>(text);
    int entity = sqlite3_column_int(statement, 1);
    TSample sample;
    sample.Value = sqlite3_column_double(statement, 2);
    sample.Seconds = sqlite3_column_int(statement, 3);
    sample.Nanoseconds = sqlite3_column_int(statement, 4);
    sample.Status = static_cast<uint32_t>(sqlite3_column_int(statement, 5));

    // The collection first: every collection announces its first entity,
    // also one equal to the last entity of the collection before.
    if (Collection != collection) {
        Collection = collection;
        Entity = -1;
        TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &line) {
            line << "\x1b[31m" << "New Collection detected: " << Collection << TLog::Reset;
        });
        Reply->SetCollection(Collection.c_str());
    }
    if (entity != Entity) {
        Entity = entity;
        TLog::To(LoggerName, TLog::DEBUG, [&](std::ostream &line) {
            line << "\x1b[35m" << "New Entity detected: " << Entity << TLog::Reset;
        });
        Reply->SetEntity(Entity);
    }
    Reply->AddSample(&sample);
}
