// Hands rows of (collection, entity, value, seconds, nanoseconds, status)
// to a data reply as samples, announcing each new collection and entity
// once. The current collection and entity survive from statement to
// statement, so one processor serves one query per collection.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYDATAROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TBINARYDATAROWPROCESSOR_H

#include <string>

#include "database/optimized_sqlite/TRowProcessorBase.h"

class IDataReply;

class TBinaryDataRowProcessor : public TRowProcessorBase {
public:
    static constexpr const char *LoggerName = "cv2app.database.optimized_sqlite.binary_data_row_processor";

    explicit TBinaryDataRowProcessor(IDataReply *reply) : Reply(reply) {}
    void ProcessRow(sqlite3_stmt *statement) override;

private:
    IDataReply *Reply;
    std::string Collection;
    int Entity = -1;
};

#endif
