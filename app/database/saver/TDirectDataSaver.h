// Hands every block to the database's record store; no index rows.
#ifndef CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H
#define CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H

#include "database/saver/IDataSaver.h"

class IDatabase;

class TDirectDataSaver : public IDataSaver {
public:
    // The database is borrowed.
    explicit TDirectDataSaver(IDatabase *database) : Database(database) {}

    bool Save(TReadData *block) override;
    void Flush() override {}

private:
    IDatabase *Database;
};

#endif
