/*
 * Copies the result rows of a statement into the caller's table of texts. The first free index is
 * taken once, when the processor is built, so rows of several statements run with the same
 * processor follow one another.
 */
#include "database/optimized_sqlite/TGeneralRowProcessor.h"

#include <sqlite3.h>

TGeneralRowProcessor::TGeneralRowProcessor(TTextRows *rows) : Rows(rows), NextRow(rows->size())
{
}

void TGeneralRowProcessor::ProcessRow(sqlite3_stmt *statement)
{
    CountRow();
    int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        // Blobs keep their bytes; everything else reads as SQLite's text.
        const void *bytes = sqlite3_column_type(statement, i) == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                                              : sqlite3_column_text(statement, i);
        // The length is asked for after the value: reading a number as text converts it, and the
        // length must be that of the converted text.
        int length = sqlite3_column_bytes(statement, i);
        std::string text;
        if (bytes != nullptr)
            text.assign(static_cast<const char *>(bytes), static_cast<size_t>(length));
        if (Rows->size() <= NextRow)
            Rows->resize(NextRow + 1);
        std::vector<std::string> &row = (*Rows)[NextRow];
        if (row.size() < static_cast<size_t>(i) + 1)
            row.resize(static_cast<size_t>(i) + 1);
        row[static_cast<size_t>(i)] = std::move(text);
    }
    ++NextRow;
}
