// The change count that every row processor keeps alike.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TROWPROCESSORBASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TROWPROCESSORBASE_H

#include "database/optimized_sqlite/IRowProcessor.h"

class TRowProcessorBase : public IRowProcessor {
public:
    void SetChanges(int changes) override { Changes = changes; }
    int GetChanges() override { return Changes; }
    // How many rows ProcessRow was given: a query that found nothing is not
    // an empty success.
    int GetRowCount() const { return RowCount; }

protected:
    void CountRow() { ++RowCount; }

private:
    int Changes = 0;
    int RowCount = 0;
};

#endif
