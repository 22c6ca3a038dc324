// The program's transfer of a recorded week from cv2app over TCP: the kept
// EN 50160 week is loaded into the recorder once (the week loader, in a
// child of its own so that its memory is nobody's figure), then each
// iteration transfers every file type over the whole span into a fresh
// folder, in a forked child whose peak resident memory wait4 reports.
// Counters (read by the system figures' script): download_MB_per_second
// (bytes of the files written over the wall seconds of the transfer),
// written_MB, largest_file_MB, program_peak_rss_MB and cv2app_peak_rss_MB;
// also the CPU seconds of both per transfer. Two forms of the recorder:
// "sqlite_rows" (a row per value, the default configuration) and
// "file_storage" (the values in its data files). "--profile=PATH" writes the
// program's own profiler report of the transfers there; "--debug-log" runs
// cv2app at the tests' log level.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "loaded_week_fixture.h"
#include "shell/profiler.h"

namespace {

// "--profile=PATH": the program's own profiler report of the last transfer.
std::string ProfilePath;
bool DebugLog = false;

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

// Milliseconds of wall time for the program's profiler: the run-time's own
// clock stands still under the test driver.
long WallMilliseconds()
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

double Seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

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
    bool Load(bool fileStorage)
    {
        // The level the recorder runs at (scripts/run); "--debug-log" for
        // the tests' level.
        prepare_recorder(DebugLog ? "DEBUG" : "INFO", fileStorage);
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
        double seconds = 0, peak_rss_MB = 0, cpu_seconds = 0;
    };

    // One transfer into destination by a forked child.
    Run Transfer(const std::string &destination)
    {
        Run run;
        std::fflush(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            if (!ProfilePath.empty()) {
                profiler_set_clock(WallMilliseconds);
                profiler_init();
            }
            const std::vector<std::string> shown = transfer(destination);
            if (!ProfilePath.empty())
                profiler_report(ProfilePath.c_str());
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
        run.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        return run;
    }

    pid_t RecorderPid() const { return app_->pid(); }
    std::string Folder(const std::string &name) const { return file(name); }
};

void BM_SystemDownload(benchmark::State &state, bool fileStorage)
{
    WeekTransfer week;
    if (!week.Up()) {
        state.SkipWithError("the program's fixture did not start");
        return;
    }
    if (!week.Load(fileStorage)) {
        state.SkipWithError("the kept week could not be loaded");
        week.Down();
        return;
    }
    double written = 0, largest = 0, seconds = 0, peak = 0, cpu = 0;
    const double recorderBefore = CpuSeconds(week.RecorderPid());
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
        cpu += run.cpu_seconds;
        std::filesystem::remove_all(destination);
    }
    if (n > 0 && seconds > 0) {
        state.counters["download_MB_per_second"] = written * n / seconds;
        state.counters["written_MB"] = written;
        state.counters["largest_file_MB"] = largest;
        state.counters["program_peak_rss_MB"] = peak;
        state.counters["cv2app_peak_rss_MB"] = PeakResidentMegabytes(week.RecorderPid());
        // On a loaded machine the wall time waits for other work; the CPU
        // time of each side shows where a transfer's time goes.
        state.counters["program_cpu_seconds"] = cpu / n;
        state.counters["cv2app_cpu_seconds"] = (CpuSeconds(week.RecorderPid()) - recorderBefore) / n;
    }
    week.Down();
}
BENCHMARK_CAPTURE(BM_SystemDownload, sqlite_rows, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SystemDownload, file_storage, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--profile=", 10) == 0)
            ProfilePath = argv[i] + 10;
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
