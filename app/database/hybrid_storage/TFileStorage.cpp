#include "database/hybrid_storage/TFileStorage.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "core/TScopedTimer.h"
#include "database/hybrid_storage/TDataFileName.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TSelector.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TInterval.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordDataRequest.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "database/optimized_sqlite/TLostSampleMarks.h"

namespace {

const char *const TimerName = "file_storage";

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TFileStorage::LoggerName, level, std::forward<Build>(build));
}

bool EndsWith(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TFileStorage::TFileStorage(IDatabase *backend, const char *directory)
    : Backend(backend), Directory(directory == nullptr ? "" : directory)
{
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "File Storage " << Directory << " active"; });
    struct stat status;
    if (stat(Directory.c_str(), &status) == 0)
        return;
    int error = errno;
    if (error == ENOENT) {
        if (mkdir(Directory.c_str(), 0755) != 0) {
            error = errno;
            Log(TLog::ERROR, [&](std::ostream &text) {
                text << "Cv2App data file storage path (" << Directory << ") problem: " << std::strerror(error);
            });
        }
        return;
    }
    Log(TLog::ERROR, [&](std::ostream &text) {
        text << "Cv2App data file storage path (" << Directory << ") problem: " << std::strerror(error);
    });
}

TFileStorage::~TFileStorage()
{
    DeleteAll();
    delete Backend;
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "File Storage " << Directory << " inactive"; });
}

// The pass-through operations: the backend's own result and error text.
// One that may change the backend's rows forgets the collections' entities.
#define PASS_THROUGH(call)      \
    TScopedLock lock(Mutex);    \
    BackendErrorValid = true;   \
    return Backend->call
#define CHANGE_THROUGH(call)    \
    TScopedLock lock(Mutex);    \
    BackendErrorValid = true;   \
    Collections.clear();        \
    return Backend->call

bool TFileStorage::StoreEventData(std::vector<TEventData> &events) { CHANGE_THROUGH(StoreEventData(events)); }

bool TFileStorage::GetEventData(const TRecordRequest &request, TTriggerRecordListData &result)
{
    PASS_THROUGH(GetEventData(request, result));
}

bool TFileStorage::StoreIndexData(std::vector<TIndexData *> &entries) { CHANGE_THROUGH(StoreIndexData(entries)); }

bool TFileStorage::GetIndexData(const TRecordRequest &request, TRecordListData &result)
{
    PASS_THROUGH(GetIndexData(request, result));
}

bool TFileStorage::GetCollectionAndEntity(TCollectionEntity &item) { PASS_THROUGH(GetCollectionAndEntity(item)); }

bool TFileStorage::GetResourceHandle(TCollectionEntity &item) { PASS_THROUGH(GetResourceHandle(item)); }

bool TFileStorage::StoreTriggers(std::vector<TTriggerData> &triggers, const char *name, const char *version)
{
    CHANGE_THROUGH(StoreTriggers(triggers, name, version));
}

bool TFileStorage::DeleteTriggers(const std::vector<TTriggerData> &triggers)
{
    CHANGE_THROUGH(DeleteTriggers(triggers));
}

bool TFileStorage::StoreCapabilities(std::vector<TCapabilityData> &capabilities, const char *name,
                                     const char *version)
{
    CHANGE_THROUGH(StoreCapabilities(capabilities, name, version));
}

bool TFileStorage::StoreMeasurement(const TMeasurementInfo &measurement)
{
    CHANGE_THROUGH(StoreMeasurement(measurement));
}

bool TFileStorage::GetMeasurementsByState(const char *state, std::vector<std::vector<std::string>> &rows)
{
    PASS_THROUGH(GetMeasurementsByState(state, rows));
}

bool TFileStorage::SetMeasurementState(const char *name, const char *version, const char *oldState,
                                       const char *newState, int stopTime)
{
    CHANGE_THROUGH(SetMeasurementState(name, version, oldState, newState, stopTime));
}

bool TFileStorage::GetResourceHandles(const char *name, std::vector<int> &handles)
{
    PASS_THROUGH(GetResourceHandles(name, handles));
}

bool TFileStorage::GetStartingResourceHandles(const char *name, const char *version, std::vector<int> &handles)
{
    PASS_THROUGH(GetStartingResourceHandles(name, version, handles));
}

bool TFileStorage::GetCapabilityCredentials(TDataSpec &spec) { PASS_THROUGH(GetCapabilityCredentials(spec)); }

bool TFileStorage::GetEntities(const TDataSpec &spec, std::vector<TDataSpec> &specs)
{
    PASS_THROUGH(GetEntities(spec, specs));
}

#undef PASS_THROUGH
#undef CHANGE_THROUGH

bool TFileStorage::DeleteMeasurement(const TMeasurementInfo &measurement)
{
    TScopedLock lock(Mutex);
    BackendErrorValid = true;
    Collections.clear();
    if (!Backend->DeleteMeasurement(measurement))
        return false;
    BackendErrorValid = false;
    CloseMeasurement(measurement.Name, measurement.Version);
    return DeleteDataFiles(TDataFileName::Prefix(measurement.Name, measurement.Version));
}

bool TFileStorage::ResetDatabase()
{
    TScopedLock lock(Mutex);
    BackendErrorValid = true;
    Collections.clear();
    if (!Backend->ResetDatabase()) {
        Log(TLog::ERROR, [](std::ostream &text) { text << "Unable to reset backend database"; });
        return false;
    }
    DeleteAll();
    // The files go, and with them the gaps still to be marked.
    Lost.Clear();
    BackendErrorValid = false;
    return DeleteDataFiles("");
}

std::string TFileStorage::GetLastError()
{
    TScopedLock lock(Mutex);
    return BackendErrorValid ? Backend->GetLastError() : std::string(OwnError);
}

bool TFileStorage::StoreRecordData(std::vector<TReadData *> &records)
{
    TScopedLock lock(Mutex);
    BackendErrorValid = false;
    // A save list of the buffering layer holds many blocks of each
    // capability: each capability's blocks go to its file in list order and
    // in as few writes as possible.
    std::vector<std::pair<int, std::vector<const TReadData *>>> files;
    for (const TReadData *block : records) {
        if (TLostSampleMarks::SampleCount(*block) == 0)
            continue;
        auto file = std::find_if(files.begin(), files.end(),
                                 [&](const std::pair<int, std::vector<const TReadData *>> &f) {
                                     return f.first == block->CapabilityId;
                                 });
        if (file == files.end())
            file = files.insert(files.end(), {block->CapabilityId, {}});
        file->second.push_back(block);
    }
    bool result = true;
    for (const auto &file : files) {
        TDescriptor *descriptor = GetDescriptor(file.first);
        if (descriptor == nullptr) {
            Lost.Refused(file.first);
            result = false;
            continue;
        }
        if (!AppendBlocks(descriptor, file.second))
            result = false;
        // Written or cut back: a selector of the file asks its length anew.
        if (TSelector **reader = Selectors.Find(descriptor->GetFileName()))
            (*reader)->Grown();
    }
    return result;
}

bool TFileStorage::AppendBlocks(TDescriptor *descriptor, const std::vector<const TReadData *> &blocks)
{
    const size_t record = TDescriptor::RecordSize;
    bool result = true;
    for (size_t at = 0; at < blocks.size();) {
        std::vector<struct iovec> chunk;
        // The record after a gap gets the lost-value bit on a copy: the
        // caller's block stays as it was handed in.
        TSample first;
        if (Lost.Take(*blocks[at])) {
            const TReadData &block = *blocks[at++];
            first = block.Buffer[0];
            first.Status |= TLostSampleMarks::LostStatusBit;
            chunk.push_back({&first, record});
            const size_t rest = static_cast<size_t>(TLostSampleMarks::SampleCount(block) - 1) * record;
            if (rest > 0)
                chunk.push_back({block.Buffer + 1, rest});
        }
        for (; at < blocks.size() && chunk.size() < IOV_MAX; ++at) {
            const size_t length = static_cast<size_t>(TLostSampleMarks::SampleCount(*blocks[at])) * record;
            chunk.push_back({blocks[at]->Buffer, length});
        }
        // Only whole blocks stay when a write is cut short: what follows in
        // the file comes after a gap.
        if (!descriptor->AppendBlocks(chunk.data(), static_cast<int>(chunk.size()))) {
            Lost.Refused(blocks[at - 1]->CapabilityId);
            result = false;
        }
    }
    return result;
}

TDescriptor *TFileStorage::GetDescriptor(int capabilityId)
{
    if (TDescriptor **cached = Descriptors.Use(capabilityId))
        return *cached;
    TDataSpec spec(capabilityId);
    spec.Entity.clear();
    bool known = Backend->GetCapabilityCredentials(spec);
    if (!known || (spec.Measurement.empty() && spec.Version.empty() && spec.Collection.empty() && spec.Entity.empty())) {
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Capability " << capabilityId << " is not known to the database, its samples are refused";
        });
        return nullptr;
    }
    TDescriptor *descriptor = OpenDescriptor(spec, true);
    if (descriptor->GetFileDescriptor() == -1) {
        // Not cached: the next block tries again.
        delete descriptor;
        return nullptr;
    }
    Descriptors.Add(capabilityId, descriptor);
    return descriptor;
}

TDescriptor *TFileStorage::OpenDescriptor(const TDataSpec &spec, bool create)
{
    TDescriptor *descriptor = new TDescriptor(spec, Directory.c_str(), create);
    if (descriptor->GetFileDescriptor() != -1)
        return descriptor;
    if (descriptor->LimitReached()) {
        Log(TLog::DEBUG, [&](std::ostream &text) {
            text << "Unable to open descriptor for " << descriptor->GetFileName() << ". Cleaning hashes...";
        });
        RemoveLeastRecentlyUsed();
        delete descriptor;
        descriptor = new TDescriptor(spec, Directory.c_str(), create);
        if (descriptor->GetFileDescriptor() != -1)
            return descriptor;
    }
    if (create || descriptor->GetOpenError() != ENOENT) {
        int error = descriptor->GetOpenError();
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to get opened descriptor for " << descriptor->GetFileName() << ": "
                 << std::strerror(error);
        });
    }
    return descriptor;
}

template <class Build>
void TFileStorage::Debug(Build &&build) const
{
    if (Debugging)
        Log(TLog::DEBUG, std::forward<Build>(build));
}

bool TFileStorage::GetCapabilityData(const TRecordDataRequest &request, IDataReply *reply)
{
    TScopedLock lock(Mutex);
    Debugging = TLog::IsEnabled(TLog::Find(LoggerName), TLog::DEBUG);
    TScopedTimer timer("\033[32mData retrieval\033[0;39m", TimerName);
    TInterval window(request.Begin.Seconds, request.Begin.Nanoseconds, request.End.Seconds, request.End.Nanoseconds);
    BackendErrorValid = false;
    bool result = true;
    for (const TCollectionData &collection : request.Collections) {
        reply->SetCollection(collection.Collection.c_str());
        Debug([&](std::ostream &text) { text << "Size of collection: " << request.Collections.size(); });
        if (collection.Entities.empty()) {
            Debug([](std::ostream &text) { text << "Requesting all entities..."; });
            TCollectionFiles *files = ListCollection(
                TDataSpec(request.MeasurementName, request.MeasurementVersion, collection.Collection, ""));
            if (files == nullptr) {
                BackendErrorValid = true;
                result = false;
                continue;
            }
            Debug([&](std::ostream &text) { text << "Specifiers retrieved: " << files->Specs; });
            for (size_t i = 0; i < files->Specs.size(); ++i) {
                Debug([&](std::ostream &text) { text << "Processing specifier: " << files->Specs[i]; });
                if (ProcessSpecifier(files->Specs[i], files->Entities[i], files->FileNames[i],
                                     &files->SelectorPlaces[i], window, reply) == Failed)
                    result = false;
            }
            continue;
        }
        Debug([&](std::ostream &text) {
            text << "Number of specific entities requested:" << collection.Entities.size();
        });
        for (int32_t entity : collection.Entities) {
            const TDataSpec spec(request.MeasurementName, request.MeasurementVersion, collection.Collection,
                                 std::to_string(entity));
            Debug([&](std::ostream &text) { text << "Processing specifier: " << spec; });
            if (ProcessSpecifier(spec, entity, TDataFileName::Of(Directory, spec), nullptr, window, reply) == Failed)
                result = false;
        }
    }
    return result;
}

TFileStorage::TCollectionFiles *TFileStorage::ListCollection(const TDataSpec &wanted)
{
    TCollectionKey key(wanted.Measurement, wanted.Version, wanted.Collection);
    auto found = Collections.find(key);
    if (found != Collections.end())
        return &found->second;
    TCollectionFiles files;
    if (!Backend->GetEntities(wanted, files.Specs))
        return nullptr;
    files.Entities.reserve(files.Specs.size());
    files.FileNames.reserve(files.Specs.size());
    for (const TDataSpec &spec : files.Specs) {
        int entity = 0;
        StringToInt(spec.Entity, &entity);
        files.Entities.push_back(entity);
        files.FileNames.push_back(TDataFileName::Of(Directory, spec));
    }
    files.SelectorPlaces.resize(files.Specs.size());
    return &Collections.emplace(std::move(key), std::move(files)).first->second;
}

TFileStorage::Outcome TFileStorage::ProcessSpecifier(const TDataSpec &spec, int entity, const std::string &fileName,
                                                     TSelectors::TPlace *place, const TInterval &window,
                                                     IDataReply *reply)
{
    TSelector *selector = nullptr;
    if (TSelector **cached = place != nullptr ? Selectors.Use(fileName, *place) : Selectors.Use(fileName)) {
        selector = *cached;
    } else {
        TDescriptor *descriptor = OpenDescriptor(spec, false);
        if (descriptor->GetFileDescriptor() == -1) {
            bool missing = descriptor->GetOpenError() == ENOENT;
            delete descriptor;
            if (missing) {
                Debug([&](std::ostream &text) { text << "No data file for specifier: " << spec; });
                return NoFile;
            }
            Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to get data for specifier: " << spec; });
            return Failed;
        }
        // Every append goes through StoreRecordData, which tells it.
        selector = new TSelector(descriptor, true);
        if (place != nullptr)
            Selectors.Add(fileName, selector, *place);
        else
            Selectors.Add(fileName, selector);
    }
    Debug([](std::ostream &text) {
        text << "\033[31mOpened files count: " << TDescriptor::GetOpenedFiles() << TLog::Reset;
    });
    Debug([&](std::ostream &text) { text << "Setting data reply entity to: " << entity; });
    reply->SetEntity(entity);
    return selector->Select(window, reply) ? Delivered : Failed;
}

void TFileStorage::RemoveLeastRecentlyUsed()
{
    TScopedTimer timer("\033[31m*** Removal of recently used data ***\033[0;39m", TimerName);
    for (int pass = 0; pass < EvictionPasses; ++pass) {
        if (Descriptors.Empty()) {
            Log(TLog::DEBUG, [](std::ostream &text) { text << "Nothing to remove from Descriptor Hash"; });
        } else {
            TDescriptor *oldest = Descriptors.TakeOldest();
            Log(TLog::DEBUG, [&](std::ostream &text) { text << "Removed descriptor: " << *oldest; });
            delete oldest;
        }
        if (Selectors.Empty()) {
            Log(TLog::DEBUG, [](std::ostream &text) { text << "Nothing to remove from Selector Hash"; });
        } else {
            TSelector *oldest = Selectors.TakeOldest();
            Log(TLog::DEBUG, [&](std::ostream &text) { text << "Removed selector: " << *oldest; });
            delete oldest;
        }
    }
    Log(TLog::DEBUG, [&](std::ostream &text) {
        text << "Descriptors cached: " << Descriptors.Size() << ", selectors cached: " << Selectors.Size();
    });
}

void TFileStorage::DeleteAll()
{
    DeleteDescriptors();
    DeleteSelectors();
}

void TFileStorage::DeleteDescriptors()
{
    for (TDescriptor *descriptor : Descriptors.TakeAll())
        delete descriptor;
}

void TFileStorage::DeleteSelectors()
{
    for (TSelector *selector : Selectors.TakeAll())
        delete selector;
}

void TFileStorage::CloseMeasurement(const std::string &name, const std::string &version)
{
    auto ofMeasurement = [&](const TDataSpec &spec) { return spec.Measurement == name && spec.Version == version; };
    for (TDescriptor *descriptor :
         Descriptors.TakeIf([&](TDescriptor *d) { return ofMeasurement(d->GetSpec()); }))
        delete descriptor;
    for (TSelector *selector :
         Selectors.TakeIf([&](TSelector *s) { return ofMeasurement(s->GetDescriptor()->GetSpec()); }))
        delete selector;
}

bool TFileStorage::DeleteDataFiles(const std::string &prefix)
{
    DIR *directory = opendir(Directory.c_str());
    if (directory == nullptr) {
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to get directory list of " << Directory << ", does it exist?";
        });
        return false;
    }
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (prefix.empty() || (name.compare(0, prefix.size(), prefix) == 0 && EndsWith(name, TDataFileName::Extension)))
            names.push_back(name);
    }
    closedir(directory);
    bool result = true;
    for (const std::string &name : names) {
        std::string path = Directory + "/" + name;
        if (unlink(path.c_str()) != 0) {
            Log(TLog::ERROR, [&](std::ostream &text) { text << "Unable to delete file " << path; });
            result = false;
        }
    }
    return result;
}
