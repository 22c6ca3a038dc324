// A reply that only counts the samples a retrieval delivers and keeps the
// time of the last one: for recounting what is stored in a window.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TCOUNTINGREPLY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TCOUNTINGREPLY_H

#include <cstdint>

#include "database/optimized_sqlite/IDataReply.h"
#include "protocol/client/TTimestamp.h"

class TCountingReply : public IDataReply {
public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int) override {}
    void SetCollection(const char *) override {}
    void AddSample(TSample *sample) override
    {
        ++Count;
        Last = TTimestamp{sample->Seconds, sample->Nanoseconds};
    }

    int64_t Count = 0;
    TTimestamp Last;
};

#endif
