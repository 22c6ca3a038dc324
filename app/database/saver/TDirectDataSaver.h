// Hands every block to the database's record store; no index rows. Tells
// the storing progress how far its capability has come.
#ifndef CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H
#define CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H

#include "database/saver/IDataSaver.h"
#include "database/saver/TStoringProgress.h"

class IDatabase;

class TDirectDataSaver : public IDataSaver {
public:
    // The database is borrowed.
    explicit TDirectDataSaver(IDatabase *database, TStoringProgress &progress = TStoringProgress::Shared())
        : Database(database), Mark(progress)
    {
    }

    bool Save(TReadData *block) override;
    void Flush() override {}

private:
    IDatabase *Database;
    TStoringProgress::TSaverMark Mark;
};

#endif
