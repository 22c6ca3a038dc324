// Column 0 of the last row as an int (0 when there was none).
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSINGLEINTEGERROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSINGLEINTEGERROWPROCESSOR_H

#include "database/optimized_sqlite/TRowProcessorBase.h"

class TSingleIntegerRowProcessor : public TRowProcessorBase {
public:
    void ProcessRow(sqlite3_stmt *statement) override;
    int GetValue() const { return Value; }

private:
    int Value = 0;
};

#endif
