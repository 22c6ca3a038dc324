// A data database that records the stores it is given, in order, as
// text: "records cap n lost" for a record store, and for an index row
// "begin cap seconds" / "end id size seconds final|interim". Begin rows get
// ids 1, 2, ... unless refused; record stores can be made to fail. Also
// the test blocks the savers are given.
#ifndef CV2APP_DATABASE_SAVER_TESTS_TRECORDINGDATABASE_H
#define CV2APP_DATABASE_SAVER_TESTS_TRECORDINGDATABASE_H

#include <string>
#include <vector>

#include "database/optimized_sqlite/IDatabase.h"
#include "protocol/client/TReadData.h"

// count samples of capabilityId at seconds firstSecond on, value = seconds.
TReadData SecondsBlock(int capabilityId, int firstSecond, int count, int lost = 0);

class TRecordingDatabase : public IDatabase {
public:
    bool StoreEventData(std::vector<TEventData> &) override { return true; }
    bool GetEventData(const TRecordRequest &, TTriggerRecordListData &) override { return true; }
    bool StoreRecordData(std::vector<TReadData *> &records) override;
    bool GetCapabilityData(const TRecordDataRequest &, IDataReply *) override { return true; }
    bool StoreIndexData(std::vector<TIndexData *> &entries) override;
    bool GetIndexData(const TRecordRequest &, TRecordListData &) override { return true; }
    bool GetCollectionAndEntity(TCollectionEntity &) override { return true; }
    bool GetResourceHandle(TCollectionEntity &) override { return true; }
    bool StoreTriggers(std::vector<TTriggerData> &, const char *, const char *) override { return true; }
    bool DeleteTriggers(const std::vector<TTriggerData> &) override { return true; }
    bool StoreCapabilities(std::vector<TCapabilityData> &, const char *, const char *) override { return true; }
    bool StoreMeasurement(const TMeasurementInfo &) override { return true; }
    bool GetMeasurementsByState(const char *, std::vector<std::vector<std::string>> &) override { return true; }
    bool SetMeasurementState(const char *, const char *, const char *, const char *, int) override { return true; }
    bool DeleteMeasurement(const TMeasurementInfo &) override { return true; }
    bool GetResourceHandles(const char *, std::vector<int> &) override { return true; }
    bool GetStartingResourceHandles(const char *, const char *, std::vector<int> &) override { return true; }
    bool GetCapabilityCredentials(TDataSpec &) override { return true; }
    bool GetEntities(const TDataSpec &, std::vector<TDataSpec> &) override { return true; }
    bool ResetDatabase() override { return true; }
    std::string GetLastError() override { return "recorded"; }

    std::vector<std::string> Calls;
    bool RefuseBegin = false;
    bool FailRecords = false;
    int NextId = 1;
};

#endif
