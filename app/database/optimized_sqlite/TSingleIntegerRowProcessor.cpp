/*
 * Each row overwrites Value, so earlier rows only add to the count.
 */
#include "database/optimized_sqlite/TSingleIntegerRowProcessor.h"

#include <sqlite3.h>

void TSingleIntegerRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    CountRow();
    Value = sqlite3_column_int(statement, 0);
}
