// Test helper: a data saver that writes down what it was given, into a
// journal that outlives it (the reader deletes its savers).
#ifndef CV2APP_HANDLERS_TESTS_TRECORDINGSAVER_H
#define CV2APP_HANDLERS_TESTS_TRECORDINGSAVER_H

#include <atomic>
#include <memory>
#include <vector>

#include "database/saver/IDataSaver.h"
#include "protocol/client/TReadData.h"

// The header values of one saved block with the times of its first and last sample, copied so that
// a test can check them after the block itself is gone.
struct TSavedBlock {
    int CapabilityId;
    int Samples;
    int LostSamples;
    uint32_t FirstStatus;
    TTimestamp First;
    TTimestamp Last;
};

struct TSaverJournal {
    // An empty block has an entry here but adds nothing to Samples, so the two lists are compared
    // by sample counts and not by index.
    std::vector<TSavedBlock> Blocks;
    std::vector<TSample> Samples;  // every sample saved, in order
    int Flushes = 0;
    std::atomic<bool> Deleted{false};
    bool Refuse = false;
};

class TRecordingSaver : public IDataSaver {
public:
    explicit TRecordingSaver(std::shared_ptr<TSaverJournal> journal) : Journal(std::move(journal)) {}
    ~TRecordingSaver() override { Journal->Deleted = true; }
    bool Save(TReadData *block) override
    {
        // The zero status and times stay for an empty block, because Buffer[0] and Buffer[Samples
        // - 1] hold a sample only from one sample on.
        TSavedBlock saved{block->CapabilityId, block->Samples, block->LostSamples, 0, {}, {}};
        if (block->Samples > 0) {
            saved.FirstStatus = block->Buffer[0].Status;
            saved.First = {block->Buffer[0].Seconds, block->Buffer[0].Nanoseconds};
            const TSample &last = block->Buffer[block->Samples - 1];
            saved.Last = {last.Seconds, last.Nanoseconds};
        }
        Journal->Blocks.push_back(saved);
        Journal->Samples.insert(Journal->Samples.end(), block->Buffer, block->Buffer + block->Samples);
        // Refuse changes just the answer: the refused block is in the journal already.
        return !Journal->Refuse;
    }
    void Flush() override { ++Journal->Flushes; }

private:
    std::shared_ptr<TSaverJournal> Journal;
};

#endif
