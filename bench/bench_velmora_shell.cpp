// Costs of the PC shell's numeric routines and of one message lookup (which
// opens, reads and closes the message file every time, as the program does).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cvi_utility.h"
#include "shell/custom_dsp.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

static void BM_Fft4096(benchmark::State &state) {
  std::vector<ComplexValue> data(4096);
  for (int i = 0; i < 4096; i++) data[i] = {static_cast<float>(std::sin(i * 0.1)), 0.0f};
  for (auto _ : state) {
    fft(data.data(), 12);  // the twiddle table is kept from one call to the next
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_Fft4096);

static void BM_GetFreq1(benchmark::State &state) {
  std::vector<short> x(4096);
  for (int i = 0; i < 4096; i++) x[i] = static_cast<short>(std::lround(1000 * std::sin(2 * M_PI * 183.3 * i / 6400)));
  for (auto _ : state) benchmark::DoNotOptimize(getfreq1(x.data(), 6400, 5, 183.3));
}
BENCHMARK(BM_GetFreq1);

static void BM_MessageLookup(benchmark::State &state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velmora_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir / "message");
  fs::copy_file(std::string(VELMORA_BUILT_MESSAGES) + "/msg_usa.dat", dir / "message" / "msg_usa.dat",
                fs::copy_options::overwrite_existing);
  cvi_set_project_dir(dir.c_str());
  Vlm695_ResetForTests();
  for (auto _ : state) benchmark::DoNotOptimize(LRST(47.125f));
  fs::remove_all(dir);
}
BENCHMARK(BM_MessageLookup);

BENCHMARK_MAIN();
