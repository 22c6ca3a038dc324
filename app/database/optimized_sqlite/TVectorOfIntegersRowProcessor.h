// Appends column 0 of every row as an int to the caller's list, or to a
// list of its own when given none.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TVECTOROFINTEGERSROWPROCESSOR_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TVECTOROFINTEGERSROWPROCESSOR_H

#include <vector>

#include "database/optimized_sqlite/TRowProcessorBase.h"

class TVectorOfIntegersRowProcessor : public TRowProcessorBase {
public:
    TVectorOfIntegersRowProcessor() : Target(&Own) {}
    explicit TVectorOfIntegersRowProcessor(std::vector<int> *target) : Target(target) {}
    TVectorOfIntegersRowProcessor(const TVectorOfIntegersRowProcessor &) = delete;
    TVectorOfIntegersRowProcessor &operator=(const TVectorOfIntegersRowProcessor &) = delete;

    void ProcessRow(sqlite3_stmt *statement) override;
    const std::vector<int> &GetValues() const { return *Target; }

private:
    std::vector<int> Own;
    std::vector<int> *Target;
};

#endif
