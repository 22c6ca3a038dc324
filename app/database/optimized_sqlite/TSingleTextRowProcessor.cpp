/*
 * Keeps column 0 of the newest row as text, with a flag that tells NULL from an empty string.
 */
#include "database/optimized_sqlite/TSingleTextRowProcessor.h"

#include <sqlite3.h>

void TSingleTextRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    CountRow();
    // Fetched before the byte count, which then measures this same UTF-8 form.
    const unsigned char *text = sqlite3_column_text(statement, 0);
    Null = text == nullptr;
    if (text == nullptr)
        Text.clear();
    else
        Text.assign(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
}
