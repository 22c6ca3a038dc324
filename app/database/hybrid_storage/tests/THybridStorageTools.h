// Test helpers of the hybrid storage: samples built in one line, blocks of
// samples, a data file read back by an independent Python reader, and a
// recording reply.
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TESTS_THYBRIDSTORAGETOOLS_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TESTS_THYBRIDSTORAGETOOLS_H

#include <string>
#include <vector>

#include "database/optimized_sqlite/IDataReply.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TSample.h"

TSample MakeSample(double value, int seconds, int nanoseconds, unsigned status = 0);
// A block of the capability holding the samples.
TReadData MakeBlock(int capabilityId, const std::vector<TSample> &samples, int lost = 0);
// "value seconds nanoseconds status" per record, as the Python reader
// prints it; "FAILED: ..." when the reader fails.
std::string Python(const std::string &script, const std::string &arguments);
std::string DataFileRecords(const std::string &path);
// The same text for samples, formatted as the reader formats them.
std::string RecordLines(const std::vector<TSample> &samples);
long long FileLength(const std::string &path);

// Keeps every sample it is handed, with the entity it was announced for.
class TSampleReply : public IDataReply {
public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int entity) override { Entity = entity; }
    void SetCollection(const char *collection) override { Collections.push_back(collection); }
    void AddSample(TSample *sample) override
    {
        Samples.push_back(*sample);
        Entities.push_back(Entity);
    }

    std::vector<std::string> Collections;
    std::vector<TSample> Samples;
    std::vector<int> Entities;
    int Entity = -1;
};

#endif
