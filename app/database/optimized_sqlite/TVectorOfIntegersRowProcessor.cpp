/*
 * Collects one integer per row, a NULL column counting as 0.
 */
#include "database/optimized_sqlite/TVectorOfIntegersRowProcessor.h"

#include <sqlite3.h>

void TVectorOfIntegersRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    CountRow();
    Target->push_back(sqlite3_column_int(statement, 0));
}
