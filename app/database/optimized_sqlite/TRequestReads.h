// While it lives, the calling thread's reads of the security database share
// one read transaction (ISecurityDatabase::BeginRequestReads): one request's
// reads, ended however the request ends.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TREQUESTREADS_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TREQUESTREADS_H

#include "database/optimized_sqlite/ISecurityDatabase.h"

class TRequestReads {
public:
    explicit TRequestReads(ISecurityDatabase *database) : Database(database)
    {
        if (Database != nullptr)
            Database->BeginRequestReads();
    }
    ~TRequestReads()
    {
        if (Database != nullptr)
            Database->EndRequestReads();
    }
    TRequestReads(const TRequestReads &) = delete;
    TRequestReads &operator=(const TRequestReads &) = delete;

private:
    ISecurityDatabase *Database;
};

#endif
