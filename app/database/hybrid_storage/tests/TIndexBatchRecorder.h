// A data database that records the index batches it is given as text, one
// string per call: rows "kind:capability:index id:begin:end:size" joined
// by blanks. Inserts get database ids from 100 on. A gate holds a call
// until the test opens it, so rows can be made to arrive between passes;
// rows of a chosen capability are refused, failing their whole batch.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TESTS_TINDEXBATCHRECORDER_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TESTS_TINDEXBATCHRECORDER_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "../../saver/tests/TRecordingDatabase.h"
#include "protocol/client/TIndexData.h"

class TIndexBatchRecorder : public TRecordingDatabase {
public:
    bool StoreIndexData(std::vector<TIndexData *> &entries) override
    {
        std::unique_lock<std::mutex> hold(Lock);
        ++Waiting;
        Changed.notify_all();
        Changed.wait(hold, [this] { return !Closed; });
        --Waiting;
        std::string batch;
        bool refused = false;
        for (TIndexData *row : entries) {
            refused = refused || row->CapabilityId == RefusedCapability;
            batch += (batch.empty() ? "" : " ") + std::to_string(row->Kind) + ":" + std::to_string(row->CapabilityId) +
                     ":" + std::to_string(row->IndexId) + ":" + std::to_string(row->Begin.Seconds) + ":" +
                     std::to_string(row->End.Seconds) + ":" + std::to_string(row->DataSize);
        }
        Batches.push_back(batch + (refused ? " REFUSED" : ""));
        if (!refused)
            for (TIndexData *row : entries)
                if (row->Kind != TIndexData::Close)
                    row->IndexId = NextRow++;
        Changed.notify_all();
        return !refused;
    }

    void Close()
    {
        std::lock_guard<std::mutex> hold(Lock);
        Closed = true;
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(Lock);
        Closed = false;
        Changed.notify_all();
    }
    // Waits (10 s at most) until count batches came; the batches so far.
    std::vector<std::string> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait_for(hold, std::chrono::seconds(10), [&] { return Batches.size() >= count; });
        return Batches;
    }
    // Waits (10 s at most) until that batch came.
    bool WaitUntil(const std::string &batch)
    {
        std::unique_lock<std::mutex> hold(Lock);
        return Changed.wait_for(hold, std::chrono::seconds(10), [&] {
            for (const std::string &seen : Batches)
                if (seen == batch)
                    return true;
            return false;
        });
    }
    // Waits until a call is held at the gate.
    void WaitHeld()
    {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait_for(hold, std::chrono::seconds(10), [this] { return Waiting > 0; });
    }

    int RefusedCapability = -1;

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Closed = false;
    int Waiting = 0;
    std::vector<std::string> Batches;
    int NextRow = 100;
};

#endif
