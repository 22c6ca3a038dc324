// Appends every result row, each column as text, behind the rows the
// caller's table already holds.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TGENERALROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TGENERALROWPROCESSOR_H

#include <string>
#include <vector>

#include "database/optimized_sqlite/TRowProcessorBase.h"

typedef std::vector<std::vector<std::string>> TTextRows;

class TGeneralRowProcessor : public TRowProcessorBase {
public:
    explicit TGeneralRowProcessor(TTextRows *rows);
    // Columns are read with their byte length, so a BLOB holding zero bytes
    // arrives whole; NULL gives an empty text.
    void ProcessRow(sqlite3_stmt *statement) override;

private:
    TTextRows *Rows;
    size_t NextRow;
};

#endif
