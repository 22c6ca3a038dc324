// Column 0 of the last row as text (empty when there was none or NULL).
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSINGLETEXTROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSINGLETEXTROWPROCESSOR_H

#include <string>

#include "database/optimized_sqlite/TRowProcessorBase.h"

class TSingleTextRowProcessor : public TRowProcessorBase {
public:
    void ProcessRow(sqlite3_stmt *statement) override;
    const std::string &GetText() const { return Text; }
    // Whether the last row's column 0 was NULL.
    bool IsNull() const { return Null; }

private:
    std::string Text;
    bool Null = false;
};

#endif
