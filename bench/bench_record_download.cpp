// A download of stored continuous data from cv2app over loopback, as the
// PC fetches a recording: days of 8-channel 200 ms values (one day by
// default, "--days=N" for more; about 83 MB of binary records a day) are
// stored through the savers and the file storage, then fetched with
// get_capability_record_data in the binary_xml form. Counters: MB/s of the
// download, the reply's size, cv2app's CPU time for it, and the peak
// resident memory of cv2app, which spools the records instead of holding
// them.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "cv2app_fixture.h"
#include "database/buffering_layer/TBufferingLayer.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"

namespace {

constexpr int kChannels = 8;
constexpr int kPerSecond = 5;
constexpr int kBlockSamples = 100;
constexpr int kFirstSecond = 1700000000;
int Days = 1;
bool DebugLog = false;

int64_t SamplesPerChannel()
{
    return static_cast<int64_t>(Days) * 86400 * kPerSecond;
}

void Store(const std::string &data, const std::string &files)
{
    // Through the buffering layer, whose index saver writes the index rows
    // in batches: a row per block, each its own durable transaction, would
    // make storing days of data take many minutes.
    TBufferingLayerLimits limits;
    limits.CapabilitiesHigh = 1024u * 1024u * 1024u;
    std::unique_ptr<IDatabase> storage(
        new TBufferingLayer(new TFileStorage(new TFastSQLiteDatabase(data), files.c_str()), limits, nullptr, nullptr));
    TMeasurementInfo run;
    run.Name = "bench";
    run.Version = "1";
    run.State = "starting";
    storage->StoreMeasurement(run);
    std::vector<TCapabilityData> capabilities(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        capabilities[i].Handle = i + 1;
        capabilities[i].DatabaseFlag = true;
        capabilities[i].Collection = "U";
        capabilities[i].Entity = i;
    }
    storage->StoreCapabilities(capabilities, "bench", "1");
    std::vector<std::unique_ptr<IDataSaver>> savers;
    for (int i = 0; i < kChannels; ++i)
        savers.push_back(std::make_unique<TContinuousChunkingIndexDataSaver>(
            storage.get(), 360000, TStoringProgress::TStream{capabilities[i].CapabilityId, {}}));
    TReadData block;
    block.Reserve(kBlockSamples);
    for (int64_t first = 0; first < SamplesPerChannel(); first += kBlockSamples)
        for (int i = 0; i < kChannels; ++i) {
            block.CapabilityId = capabilities[i].CapabilityId;
            block.Samples = kBlockSamples;
            for (int k = 0; k < kBlockSamples; ++k) {
                const int64_t n = first + k;
                block.Buffer[k].Value = 230.0 + i + (n % 1000) * 1e-3;
                block.Buffer[k].Seconds = kFirstSecond + static_cast<int32_t>(n / kPerSecond);
                block.Buffer[k].Nanoseconds = static_cast<int32_t>(n % kPerSecond) * 200000000;
                block.Buffer[k].Status = 0;
            }
            savers[i]->Save(&block);
        }
}

// VmHWM of a process, in MB.
double PeakResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// User plus system CPU seconds a process has used so far.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the parenthesised name: state is field 3, utime 14,
    // stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n >= 14)
            ticks += std::strtod(field.c_str(), nullptr);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_BinaryRecordDownload(benchmark::State &state)
{
    for (auto _ : state) {
        Cv2appOptions options;
        options.file_storage = true;
        // The level the recorder runs at (scripts/run); "--debug-log" for
        // the tests' level.
        options.log_level = DebugLog ? "DEBUG" : "INFO";
        Cv2appProcess app(nullptr, options);
        // The first start makes the databases; the data is stored while it
        // is down.
        if (!app.start_and_wait_ready()) {
            state.SkipWithError("cv2app did not start");
            return;
        }
        app.signal(SIGTERM);
        app.wait_exit();
        const auto storing = std::chrono::steady_clock::now();
        Store(app.path("data.db"), app.path("files"));
        const double stored = std::chrono::duration<double>(std::chrono::steady_clock::now() - storing).count();
        if (!app.start_and_wait_ready()) {
            state.SkipWithError("cv2app did not start again");
            return;
        }
        const double cpuBefore = CpuSeconds(app.pid());
        const auto start = std::chrono::steady_clock::now();
        const Cv2appReply reply = app.send(
            std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
                Cv2appProcess::AdministratorSecret +
                "</secret></user><command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
                "<measurement><name>bench</name><version>1</version></measurement>"
                "<collection id='0'><name>U</name></collection></command></command_set>",
            0, "127.0.0.1", 3600000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = CpuSeconds(app.pid()) - cpuBefore;
        state.SetIterationTime(seconds);
        const uint64_t expected = static_cast<uint64_t>(SamplesPerChannel()) * kChannels * 24 + 24;
        if (!reply.complete || reply.binary.size() != expected) {
            state.SkipWithError("the reply does not hold every record");
            return;
        }
        state.counters["days"] = Days;
        state.counters["reply_MB"] = static_cast<double>(reply.binary.size()) / 1e6;
        state.counters["download_MB_per_second"] = static_cast<double>(reply.binary.size()) / 1e6 / seconds;
        state.counters["cv2app_peak_rss_MB"] = PeakResidentMegabytes(app.pid());
        // On a loaded machine the wall time waits for other work; cv2app's
        // own CPU time for the download is the steadier figure.
        state.counters["cv2app_cpu_seconds"] = cpu;
        state.counters["MB_per_cv2app_cpu_second"] =
            cpu > 0 ? static_cast<double>(reply.binary.size()) / 1e6 / cpu : 0;
        state.counters["store_seconds"] = stored;
        app.signal(SIGTERM);
        app.wait_exit();
    }
}
BENCHMARK(BM_BinaryRecordDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv)
{
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--days=", 7) == 0)
            Days = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--debug-log") == 0)
            DebugLog = true;
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
