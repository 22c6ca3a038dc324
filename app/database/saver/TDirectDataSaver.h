// Hands every block to the database's record store; no index rows. Tells
// the storing progress how far its capability has come.
#ifndef CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H
#define CV2APP_DATABASE_SAVER_TDIRECTDATASAVER_H

#include "database/saver/IDataSaver.h"
#include "database/saver/TStoringProgress.h"

class IDatabase;

class TDirectDataSaver : public IDataSaver {
public:
    // The database is borrowed; the stream counts in the progress from now.
    TDirectDataSaver(IDatabase *database, const TStoringProgress::TStream &stream,
                     TStoringProgress &progress = TStoringProgress::Shared())
        : Database(database), Mark(progress, stream)
    {
    }

    bool Save(TReadData *block) override;
    void Flush() override {}

private:
    IDatabase *Database;
    TStoringProgress::TSaverMark Mark;
};

#endif
