// The program's transfer of a recorded week from cv2app over TCP: the kept
// EN 50160 week is loaded into the recorder once (the week loader, in a
// child of its own so that its memory is nobody's figure), then each
// iteration transfers every file type over the whole span into a fresh
// folder, in a forked child whose peak resident memory wait4 reports.
// Counters (read by the system figures' script): download_MB_per_second
// (bytes of the files written over the wall seconds of the transfer),
// written_MB, largest_file_MB, program_peak_rss_MB and cv2app_peak_rss_MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "loaded_week_fixture.h"

namespace {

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

// The fixture driven by hand: the benchmark is no test of its own.
class WeekTransfer : public loaded_week::LoadedWeek {
public:
    void TestBody() override {}
    bool Up()
    {
        SetUp();
        return !HasFatalFailure();
    }
    void Down() { TearDown(); }

    // The week stored by a child process; false when it failed.
    bool Load()
    {
        prepare_recorder();
        if (HasFatalFailure())
            return false;
        unpack();
        if (HasFatalFailure())
            return false;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const week_loader::Stored stored = store();
            if (!stored.error.empty())
                std::fprintf(stderr, "%s\n", stored.error.c_str());
            std::fflush(nullptr);
            _exit(stored.error.empty() ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        restart_recorder();
        return !HasFatalFailure();
    }

    struct Run {
        bool ok = false;
        double seconds = 0, peak_rss_MB = 0;
    };

    // One transfer into destination by a forked child.
    Run Transfer(const std::string &destination)
    {
        Run run;
        std::fflush(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const std::vector<std::string> shown = transfer(destination);
            for (const std::string &popup : shown)
                std::fprintf(stderr, "%s\n", popup.c_str());
            std::fflush(nullptr);
            _exit(shown.empty() && !HasFailure() ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        const bool waited = child > 0 && wait4(child, &status, 0, &usage) == child;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peak_rss_MB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        return run;
    }

    pid_t RecorderPid() const { return app_->pid(); }
    std::string Folder(const std::string &name) const { return file(name); }
};

void BM_SystemDownload(benchmark::State &state)
{
    WeekTransfer week;
    if (!week.Up()) {
        state.SkipWithError("the program's fixture did not start");
        return;
    }
    if (!week.Load()) {
        state.SkipWithError("the kept week could not be loaded");
        week.Down();
        return;
    }
    double written = 0, largest = 0, seconds = 0, peak = 0;
    int n = 0;
    for (auto _ : state) {
        const std::string destination = week.Folder("week" + std::to_string(n++));
        const WeekTransfer::Run run = week.Transfer(destination);
        if (!run.ok) {
            state.SkipWithError("the transfer failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        std::uintmax_t bytes = 0, biggest = 0;
        for (const auto &entry : std::filesystem::directory_iterator(destination)) {
            bytes += entry.file_size();
            biggest = std::max(biggest, entry.file_size());
        }
        written = static_cast<double>(bytes) / 1e6;
        largest = static_cast<double>(biggest) / 1e6;
        seconds += run.seconds;
        peak = std::max(peak, run.peak_rss_MB);
        std::filesystem::remove_all(destination);
    }
    if (n > 0 && seconds > 0) {
        state.counters["download_MB_per_second"] = written * n / seconds;
        state.counters["written_MB"] = written;
        state.counters["largest_file_MB"] = largest;
        state.counters["program_peak_rss_MB"] = peak;
        state.counters["cv2app_peak_rss_MB"] = PeakResidentMegabytes(week.RecorderPid());
    }
    week.Down();
}
BENCHMARK(BM_SystemDownload)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
