// Hands rows of (entity, value, seconds, nanoseconds, status) to a data
// reply as samples, announcing each new collection and entity once. Rows
// outside the window (to the nanosecond) are passed over: the query needs
// only to bound the seconds, which its index does without a test per row.
// The
// collection is the one the statement asked for, named before it runs; the
// current collection and entity survive from statement to statement, so
// one processor serves one query per collection. Samples go to the reply
// in runs of one entity; Flush hands over the last run once a statement is
// done.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYDATAROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYDATAROWPROCESSOR_H

#include <string>

#include "database/optimized_sqlite/TRowProcessorBase.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTimestamp.h"

class IDataReply;

class TBinaryDataRowProcessor : public TRowProcessorBase {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.binary_data_row_processor";

    // The window is closed at both ends.
    TBinaryDataRowProcessor(IDataReply *reply, const TTimestamp &begin, const TTimestamp &end)
        : Reply(reply), Begin(begin), End(end)
    {
    }
    // The collection of the rows that follow; announced with its first row,
    // so a collection without rows leaves no trace in the reply.
    void SetCollection(const std::string &collection);
    void ProcessRow(sqlite3_stmt *statement) override;
    void Flush();

private:
    // Samples kept for one call of the reply: a call per row costs more
    // than the row's own encoding.
    static constexpr int RunSamples = 256;

    IDataReply *Reply;
    TTimestamp Begin, End;
    // The collection announced last, and whether the one named since differs.
    std::string Collection;
    bool Announced = false;
    std::string Named;
    bool Pending = false;
    int Entity = -1;
    TSample Run[RunSamples];
    int RunCount = 0;
};

#endif
