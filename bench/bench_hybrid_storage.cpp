// The hybrid storage's throughput: 10 M samples over 8 capabilities at
// 100 samples/s each, stored in blocks of 100 through the savers and the
// file storage over the SQLite data database (without and with the
// buffering layer on top), then a 1-hour window of every capability read
// back; beside them the plain SQLite data database storing the same blocks
// one row per sample. The counters are samples per second. Files go to a
// private temporary directory. Beside them one selector reads a week's data
// file window after window, as a download asks for record groups, with the
// read calls it makes per window.
// Without the buffering layer every block's index row is a transaction of
// its own in the data database, which keeps SQLite's full sync (several
// flushes to the disk per transaction): that figure is the disk's flush
// rate. The direct savers show the appends alone; the buffering layer's
// index saver writes the rows in one transaction per pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/buffering_layer/TBufferingLayer.h"
#include "database/hybrid_storage/TDataFileName.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TSelector.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TCountingReply.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordDataRequest.h"

namespace {

constexpr int kCapabilities = 8;
constexpr int kBlockSamples = 100;  // one second of one capability
constexpr int64_t kSamples = 10000000;
constexpr int kFirstSecond = 1700000000;

std::string TemporaryDirectory()
{
    char pattern[] = "/tmp/bench_hybrid_XXXXXX";
    return mkdtemp(pattern);
}

std::vector<int> AddMeasurement(IDatabase *database, int count = kCapabilities)
{
    TMeasurementInfo run;
    run.Name = "bench";
    run.Version = "1";
    run.State = "starting";
    database->StoreMeasurement(run);
    std::vector<TCapabilityData> capabilities(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        capabilities[i].Handle = i + 1;
        capabilities[i].DatabaseFlag = true;
        capabilities[i].Collection = "u";
        capabilities[i].Entity = i + 1;
    }
    database->StoreCapabilities(capabilities, "bench", "1");
    std::vector<int> ids;
    for (const TCapabilityData &c : capabilities)
        ids.push_back(c.CapabilityId);
    return ids;
}

// Second s of capability c: 100 samples 10 ms apart.
void Fill(TReadData &block, int id, int second)
{
    block.CapabilityId = id;
    block.Samples = kBlockSamples;
    for (int k = 0; k < kBlockSamples; ++k) {
        block.Buffer[k].Value = second + k * 0.01;
        block.Buffer[k].Seconds = kFirstSecond + second;
        block.Buffer[k].Nanoseconds = k * 10000000;
        block.Buffer[k].Status = 0;
    }
}

// Stores count samples round robin over the capabilities through one saver
// per capability: chunking savers (an index row per block) or direct ones.
void StoreThroughSavers(IDatabase *database, const std::vector<int> &ids, int64_t count, bool chunking)
{
    std::vector<std::unique_ptr<IDataSaver>> savers;
    for (int i = 0; i < kCapabilities; ++i)
        if (chunking)
            savers.push_back(std::make_unique<TContinuousChunkingIndexDataSaver>(
                database, 360000, TStoringProgress::TStream{ids[i], {}}));
        else
            savers.push_back(std::make_unique<TDirectDataSaver>(database, TStoringProgress::TStream{ids[i], {}}));
    TReadData block;
    block.Reserve(kBlockSamples);
    int64_t seconds = count / (kCapabilities * kBlockSamples);
    for (int s = 0; s < seconds; ++s)
        for (int i = 0; i < kCapabilities; ++i) {
            Fill(block, ids[i], s);
            savers[i]->Save(&block);
        }
}

int64_t ReadHour(IDatabase *database, double &seconds)
{
    TRecordDataRequest request;
    request.MeasurementName = "bench";
    request.MeasurementVersion = "1";
    request.Begin.Seconds = kFirstSecond + 3600;
    request.End.Seconds = kFirstSecond + 7200 - 1;
    request.End.Nanoseconds = 999999999;
    request.Collections.resize(1);
    request.Collections[0].Collection = "u";
    TCountingReply reply;
    auto start = std::chrono::steady_clock::now();
    database->GetCapabilityData(request, &reply);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reply.Count;
}

enum Chain { Unbuffered, UnbufferedDirect, Buffered };

// Stores 10 M samples, then reads a 1-hour window of every capability. The
// buffered store counts until the layer has written everything (deleted).
void StoreThenReadHour(benchmark::State &state, Chain chain)
{
    for (auto _ : state) {
        std::string directory = TemporaryDirectory();
        std::string files = directory + "/files";
        IDatabase *database = new TFileStorage(new TFastSQLiteDatabase(directory + "/data.db"), files.c_str());
        if (chain == Buffered) {
            TBufferingLayerLimits limits;
            limits.CapabilitiesHigh = 512u * 1024u * 1024u;
            database = new TBufferingLayer(database, limits, nullptr, nullptr);
        }
        std::vector<int> ids = AddMeasurement(database);
        auto start = std::chrono::steady_clock::now();
        StoreThroughSavers(database, ids, kSamples, chain != UnbufferedDirect);
        double accepted = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (chain == Buffered) {
            delete database;
            database = new TFileStorage(new TFastSQLiteDatabase(directory + "/data.db"), files.c_str());
        }
        double stored = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double readSeconds = 0;
        int64_t read = ReadHour(database, readSeconds);
        state.counters["store_samples_per_second"] = static_cast<double>(kSamples) / stored;
        state.counters["accept_samples_per_second"] = static_cast<double>(kSamples) / accepted;
        state.counters["read_samples_per_second"] = static_cast<double>(read) / readSeconds;
        state.counters["read_samples"] = static_cast<double>(read);
        delete database;
        std::filesystem::remove_all(directory);
    }
}
BENCHMARK_CAPTURE(StoreThenReadHour, chunking_savers_file_storage, Unbuffered)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(StoreThenReadHour, direct_savers_file_storage, UnbufferedDirect)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(StoreThenReadHour, chunking_savers_buffered_file_storage, Buffered)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The SQLite data database alone, one row per sample; fewer samples, as the
// rate is what counts.
void BM_SQLiteRowPerSampleStore(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::string directory = TemporaryDirectory();
        auto *database = new TFastSQLiteDatabase(directory + "/data.db");
        std::vector<int> ids = AddMeasurement(database);
        auto start = std::chrono::steady_clock::now();
        TReadData block;
        block.Reserve(kBlockSamples);
        for (int s = 0; s < count / (kCapabilities * kBlockSamples); ++s)
            for (int i = 0; i < kCapabilities; ++i) {
                Fill(block, ids[i], s);
                std::vector<TReadData *> blocks{&block};
                database->StoreRecordData(blocks);
            }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["store_samples_per_second"] = static_cast<double>(count) / seconds;
        delete database;
        std::filesystem::remove_all(directory);
    }
}
BENCHMARK(BM_SQLiteRowPerSampleStore)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

// Read system calls this process has made so far.
double ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return 0;
}

// One data file read as the PC's download reads it: window after window in
// time order, each the records of one record group (range(0) records), the
// whole file per iteration through one selector. Counters: read calls per
// window and samples per second.
void BM_SelectorGroupByGroup(benchmark::State &state)
{
    const int perWindow = static_cast<int>(state.range(0));
    const int records = 100800;  // a week of 6-second values
    std::string directory = TemporaryDirectory();
    {
        std::vector<TSample> file(records);
        for (int k = 0; k < records; ++k) {
            file[k].Value = k;
            file[k].Seconds = kFirstSecond + 6 * k;
        }
        FILE *out = std::fopen((directory + "/M_1_C_2.bin").c_str(), "wb");
        std::fwrite(file.data(), sizeof(TSample), file.size(), out);
        std::fclose(out);
    }
    int64_t samples = 0, windows = 0;
    double reads = 0;
    for (auto _ : state) {
        TSelector selector(new TDescriptor(TDataSpec("M", "1", "C", "2"), directory.c_str(), false));
        TCountingReply reply;
        const double before = ReadCalls();
        for (int first = 0; first < records; first += perWindow) {
            TInterval window(kFirstSecond + 6 * first, 0, kFirstSecond + 6 * (first + perWindow) - 1, 999999999);
            selector.Select(window, &reply);
            ++windows;
        }
        reads += ReadCalls() - before;
        samples += reply.Count;
    }
    state.counters["reads_per_window"] = reads / static_cast<double>(windows);
    state.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SelectorGroupByGroup)->Arg(6)->Arg(144)->Unit(benchmark::kMillisecond);

// A collection of many entities read as the PC's download reads it: group
// after group in time order, each request naming the collection without
// entities, so the file storage lists them and finds every entity's file
// per request. range(0) entities, each a day of 6-second values (14400
// records), in windows of 144 records. Counter: samples per second.
void BM_FileStorageGroupByGroup(benchmark::State &state)
{
    const int entities = static_cast<int>(state.range(0));
    const int records = 14400, perWindow = 144;
    std::string directory = TemporaryDirectory();
    const std::string files = directory + "/files";
    TFileStorage storage(new TFastSQLiteDatabase(directory + "/data.db", 50), files.c_str());
    AddMeasurement(&storage, entities);
    {
        std::vector<TSample> file(records);
        for (int k = 0; k < records; ++k) {
            file[k].Value = k;
            file[k].Seconds = kFirstSecond + 6 * k;
        }
        for (int entity = 1; entity <= entities; ++entity) {
            const std::string name = TDataFileName::Of(files, TDataSpec("bench", "1", "u", std::to_string(entity)));
            FILE *out = std::fopen(name.c_str(), "wb");
            std::fwrite(file.data(), sizeof(TSample), file.size(), out);
            std::fclose(out);
        }
    }
    TRecordDataRequest request;
    request.MeasurementName = "bench";
    request.MeasurementVersion = "1";
    request.Collections.resize(1);
    request.Collections[0].Collection = "u";
    int64_t samples = 0;
    for (auto _ : state) {
        TCountingReply reply;
        for (int first = 0; first < records; first += perWindow) {
            request.Begin = TTimestamp{kFirstSecond + 6 * first, 0};
            request.End = TTimestamp{kFirstSecond + 6 * (first + perWindow) - 1, 999999999};
            storage.GetCapabilityData(request, &reply);
        }
        samples += reply.Count;
    }
    state.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_FileStorageGroupByGroup)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
