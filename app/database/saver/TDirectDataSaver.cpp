/*
 * Passes blocks with samples or losses to the record store, reports progress whatever the outcome,
 * and returns the store's answer.
 */
#include "database/saver/TDirectDataSaver.h"

#include <vector>

#include "database/optimized_sqlite/IDatabase.h"
#include "protocol/client/TReadData.h"

bool TDirectDataSaver::Save(TReadData *block)
{
    if (block->Samples == 0 && block->LostSamples == 0)
        return true;
    std::vector<TReadData *> blocks{block};
    bool stored = Database->StoreRecordData(blocks);
    Mark.Handed(*block);
    return stored;
}
