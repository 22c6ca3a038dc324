// Receives samples read from the storage, collection by collection and
// entity by entity, and writes them into a command's reply. The command
// calls Begin and End around a whole retrieval.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_IDATAREPLY_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_IDATAREPLY_H

#include "protocol/client/TSample.h"

class IDataReply {
public:
    virtual ~IDataReply() = default;
    virtual bool Begin() = 0;
    virtual bool End() = 0;
    virtual void SetEntity(int entity) = 0;
    virtual void SetCollection(const char *collection) = 0;
    virtual void AddSample(TSample *sample) = 0;
    // A run of samples in file order, as one read of a data file yields
    // them; a reply that can take them at once saves a call per sample.
    virtual void AddSamples(TSample *samples, int count)
    {
        for (int i = 0; i < count; ++i)
            AddSample(&samples[i]);
    }
};

#endif
