// The middle link of the data database's chain: capability samples go to
// one binary data file per data spec in a directory of their own, every
// other row goes to the database below (the backend) unchanged. Samples are
// found again by time through cached selectors; the backend only names the
// entities of a collection (kept here until the backend's rows may change)
// and the credentials of a capability. Write
// descriptors and selectors are cached in the order of their use (constant
// time per access) and evicted least recently used first, only when the
// open-file maximum is hit. Every
// operation holds the storage's mutex for its whole duration; the backend
// takes its own inside it (lock order: file storage, then backend).
#ifndef CV2APP_DATABASE_HYBRID_STORAGE_TFILESTORAGE_H
#define CV2APP_DATABASE_HYBRID_STORAGE_TFILESTORAGE_H

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/TPthreadMutex.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/hybrid_storage/TRecentlyUsed.h"
#include "database/optimized_sqlite/TLostSampleMarks.h"

class TDescriptor;
class TInterval;
class TSelector;

class TFileStorage : public IDatabase {
public:
    static constexpr const char *LoggerName = "cv2app.database.hybrid_storage.file_storage";
    static constexpr const char *OwnError = "Something went wrong in TFileStorage database call, check cv2app log";
    // Descriptors and selectors released per eviction, each.
    static constexpr int EvictionPasses = 5;

    // Owns the backend. Creates the directory when it is missing.
    TFileStorage(IDatabase *backend, const char *directory);
    ~TFileStorage() override;
    TFileStorage(const TFileStorage &) = delete;
    TFileStorage &operator=(const TFileStorage &) = delete;

    bool StoreEventData(std::vector<TEventData> &events) override;
    bool GetEventData(const TRecordRequest &request, TTriggerRecordListData &result) override;
    // Appends every block to its capability's file; false when any failed.
    // The first record stored after samples it had to give up carries the
    // lost-value bit.
    bool StoreRecordData(std::vector<TReadData *> &records) override;
    // False when a data file exists but cannot be read, or the backend cannot
    // list a collection's entities; a spec without a file has no samples.
    bool GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply) override;
    bool StoreIndexData(std::vector<TIndexData *> &entries) override;
    bool GetIndexData(const TRecordRequest &request, TRecordListData &result) override;
    bool GetCollectionAndEntity(TCollectionEntity &item) override;
    bool GetResourceHandle(TCollectionEntity &item) override;
    bool StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version) override;
    bool DeleteTriggers(const std::vector<TTriggerData> &triggers) override;
    bool StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                           const char *version) override;
    bool StoreMeasurement(const TMeasurementInfo &measurement) override;
    bool GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows) override;
    bool SetMeasurementState(const char *name, const char *version, const char *oldState, const char *newState,
                             int stopTime) override;
    // After the backend deleted the rows, the measurement's data files go
    // too, so a name added again never sees old samples.
    bool DeleteMeasurement(const TMeasurementInfo &measurement) override;
    bool GetResourceHandles(const char *name, std::vector<int> &handles) override;
    bool GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles) override;
    bool GetCapabilityCredentials(TDataSpec &spec) override;
    bool GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs) override;
    // Resets the backend, then closes every cached file and empties the
    // directory.
    bool ResetDatabase() override;
    std::string GetLastError() override;

    const std::string &GetDirectory() const { return Directory; }

private:
    enum Outcome { Delivered, NoFile, Failed };

    using TSelectors = TRecentlyUsed<std::string, TSelector *>;
    // The entities of one collection, their numbers, their data files'
    // names and where their selectors were last found.
    struct TCollectionFiles {
        std::vector<TDataSpec> Specs;
        std::vector<int> Entities;
        std::vector<std::string> FileNames;
        std::vector<TSelectors::TPlace> SelectorPlaces;
    };
    // Measurement, version and collection.
    using TCollectionKey = std::tuple<std::string, std::string, std::string>;

    // The entities of wanted's collection as the backend lists them, kept
    // until a call that may change the backend's rows: a download asks for
    // the same collections group after group. Null when the backend could
    // not list them.
    TCollectionFiles *ListCollection(const TDataSpec &wanted);

    // The cached write descriptor of the capability, or null (unknown
    // capability, file not opened); a failure is not cached.
    TDescriptor *GetDescriptor(int capabilityId);
    // A new descriptor owned by the caller; tried once more after an
    // eviction when the open-file maximum was hit.
    TDescriptor *OpenDescriptor(const TDataSpec &spec, bool create);
    // One capability's blocks (each with samples) in as few writes as
    // possible; false when a write was refused.
    bool AppendBlocks(TDescriptor *descriptor, const std::vector<const TReadData *> &blocks);
    // place: where the file's selector was last found, or null.
    Outcome ProcessSpecifier(const TDataSpec &spec, int entity, const std::string &fileName,
                             TSelectors::TPlace *place, const TInterval &window, IDataReply *reply);
    // A debug line of a retrieval: the logger is looked up once per request,
    // not for every entity.
    template <class Build>
    void Debug(Build &&build) const;
    void RemoveLeastRecentlyUsed();
    void DeleteAll();
    void DeleteDescriptors();
    void DeleteSelectors();
    // Closes the cached files of one measurement and version.
    void CloseMeasurement(const std::string &name, const std::string &version);
    // Removes the directory's entries whose names begin with prefix ("" for
    // all); false when one could not be removed.
    bool DeleteDataFiles(const std::string &prefix);

    IDatabase *Backend;
    std::string Directory;
    bool BackendErrorValid = false;
    bool Debugging = false;
    TRecentlyUsed<int, TDescriptor *> Descriptors;
    TSelectors Selectors;
    std::map<TCollectionKey, TCollectionFiles> Collections;
    TLostSampleMarks Lost;
    TPthreadMutex Mutex;
};

#endif
