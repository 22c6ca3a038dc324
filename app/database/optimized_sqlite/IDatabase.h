// The store of what a measurement recorded: its runs, triggers and
// capabilities, the events, the trigger records with their samples and the
// index rows of the binary data files. Implemented by the SQLite database
// and by the layers that wrap it; callers never know which one they hold.
// No operation throws; after a false result GetLastError tells why.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_IDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_IDATABASE_H

#include <string>
#include <vector>

class IDataReply;
class TCapabilityData;
class TCollectionEntity;
class TDataSpec;
class TEventData;
class TIndexData;
class TMeasurementInfo;
class TReadData;
class TRecordDataRequest;
class TRecordListData;
class TRecordRequest;
class TTriggerData;
class TTriggerRecordListData;

class IDatabase {
public:
    virtual ~IDatabase() = default;
    // All or nothing; an empty list is a success.
    virtual bool StoreEventData(std::vector<TEventData> &events) = 0;
    // Appends one collection entry per collection found.
    virtual bool GetEventData(const TRecordRequest &request, TTriggerRecordListData &result) = 0;
    virtual bool StoreRecordData(std::vector<TReadData *> &records) = 0;
    // The caller brackets the call with the reply's Begin and End.
    virtual bool GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply) = 0;
    // Writes the new index id into every entry that created a row.
    virtual bool StoreIndexData(std::vector<TIndexData *> &entries) = 0;
    virtual bool GetIndexData(const TRecordRequest &request, TRecordListData &result) = 0;
    virtual bool GetCollectionAndEntity(TCollectionEntity &item) = 0;
    virtual bool GetResourceHandle(TCollectionEntity &item) = 0;
    virtual bool StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version) = 0;
    // Takes back what StoreTriggers wrote for these records (the rows whose
    // ids it wrote back), with their events and records; all or nothing.
    virtual bool DeleteTriggers(const std::vector<TTriggerData> &triggers) = 0;
    virtual bool StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                                   const char *version) = 0;
    virtual bool StoreMeasurement(const TMeasurementInfo &measurement) = 0;
    virtual bool GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows) = 0;
    // True only when a row of the old state was changed.
    virtual bool SetMeasurementState(const char *name, const char *version, const char *oldState,
                                     const char *newState, int stopTime) = 0;
    virtual bool DeleteMeasurement(const TMeasurementInfo &measurement) = 0;
    // The capability and trigger handles of the active run of a name,
    // highest first.
    virtual bool GetResourceHandles(const char *name, std::vector<int> &handles) = 0;
    // The same of the run of that name and version still "starting" (what a
    // failed start has registered).
    virtual bool GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles) = 0;
    virtual bool GetCapabilityCredentials(TDataSpec &spec) = 0;
    // Writes its specs from position 0 on.
    virtual bool GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs) = 0;
    virtual bool ResetDatabase() = 0;
    virtual std::string GetLastError() = 0;
};

#endif
