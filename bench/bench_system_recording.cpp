// Whether the recorder keeps up at the factor scripts/run uses: the real
// daemon on scripts/run's scenario (scripts/run.scn) at its factor (60
// times real time; PQ_SIM_SPEED or "--factor=N" another), cv2app beside it,
// and scripts/run's EN 50160 definition (scripts/run.def) translated by the
// program's translator and started as measurement "run" through the
// program's commands, as the recording suites do. Once the stored values
// reach the simulated minutes wanted ("--minutes=N", default 20) the
// measurement is stopped and cv2app's stored values are counted: those
// carrying the lost-value bit (0x800, set by the daemon on the first value
// after values no read fetched in time) and all of them, with the simulated
// seconds stored per wall second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "velmora_recording_fixture.h"

namespace {

// scripts/run's factor when PQ_SIM_SPEED does not name another.
const char kRunFactor[] = "60";
double Minutes = 20;
std::string Factor = std::getenv("PQ_SIM_SPEED") ? std::getenv("PQ_SIM_SPEED") : kRunFactor;

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The keys of a PC definition file: a key line and a value line each after
// the section line.
std::vector<std::pair<std::string, std::string>> DefinitionKeys(const std::string &path) {
  std::istringstream in(ReadAll(path));
  std::vector<std::pair<std::string, std::string>> keys;
  std::string key, value;
  std::getline(in, key);
  while (std::getline(in, key) && std::getline(in, value)) {
    if (!key.empty() && key.back() == '\r') key.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    keys.push_back({key, value});
  }
  return keys;
}

// The scenario's "start =" line: the recorder's clock at the first sample.
std::string ScenarioStart(const std::string &scenario) {
  std::istringstream in(scenario);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start", 0) == 0 && line.find('=') != std::string::npos) {
      std::string value = line.substr(line.find('=') + 1);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  return "";
}

class RunRecording : public velmora_recording::VelmoraRecording {
 public:
  void TestBody() override {}
  bool Start() {
    SetUp();
    return !::testing::Test::HasFailure();
  }
  void Stop() { TearDown(); }

  // The measurement stored and started; false with the reason said.
  bool Begin(std::string *error) {
    velmora_recording::RecordingOptions o;
    o.name = "run";
    o.speed = Factor;
    o.scenario = ReadAll(pq_joined_path(RUN_SCRIPTS_DIR, "/run.scn"));
    o.start = ScenarioStart(o.scenario);
    o.keys = DefinitionKeys(pq_joined_path(RUN_SCRIPTS_DIR, "/run.def"));
    // scripts/run calibrates its recorder and gives scale 1; this recorder is
    // left uncalibrated, so the fixture's own channel scales stand.
    std::erase_if(o.keys, [](const auto &key) { return key.first.rfind("CHSensortype", 0) == 0; });
    o.stop = false;
    if (o.scenario.empty() || o.keys.size() < 20) return fail(error, "scripts/run.scn or scripts/run.def unreadable");
    start_recording(o);
    if (::testing::Test::HasFailure()) return fail(error, "the measurement did not start");
    return true;
  }

  // The latest stamp of any stored value, 0 when none.
  long long StoredUntil() const {
    const auto r = velmora_cv2app::rows(app_->path("data.db"), "SELECT IFNULL(MAX(Seconds), 0) FROM Data");
    return r.empty() ? 0 : std::atoll(r[0].c_str());
  }
  long long Count(const char *where) const {
    const auto r = velmora_cv2app::rows(app_->path("data.db"), std::string("SELECT COUNT(*) FROM Data") + where);
    return r.empty() ? -1 : std::atoll(r[0].c_str());
  }
  long long Began() const { return began_; }

  // Waits until the stored values reach the stamp, within a bound that
  // grows with the simulated span at the factor (a loaded machine is slow,
  // never a fault of its own); the latest stamp stored by then.
  long long WaitStored(long long stamp) const {
    const double factor = std::atof(Factor.c_str());
    const auto bound = std::chrono::steady_clock::now() +
                       std::chrono::seconds(120 + static_cast<long long>(10 * (stamp - began_) / (factor > 0 ? factor : 1)));
    long long stored = StoredUntil();
    while (stored < stamp && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stored = StoredUntil();
    }
    return stored;
  }

  bool End(std::string *error) {
    const std::string answer = line("STOPMEASUREMENT run " + std::to_string(version_));
    if (answer != "OK") return fail(error, "the measurement did not stop");
    return true;
  }

 private:
  static bool fail(std::string *error, const char *what) {
    *error = what;
    return false;
  }
};

void BM_RecordingKeepsUpAtTheRunsFactor(benchmark::State &state) {
  for (auto _ : state) {
    RunRecording recording;
    std::string error;
    if (!recording.Start()) {
      state.SkipWithError("the program's folder could not be set up");
      recording.Stop();
      return;
    }
    if (!recording.Begin(&error)) {
      state.SkipWithError(error.c_str());
      recording.Stop();
      return;
    }
    const auto began = std::chrono::steady_clock::now();
    const long long until = recording.Began() + static_cast<long long>(Minutes * 60);
    const long long reached = recording.WaitStored(until);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.SetIterationTime(wall);
    if (reached < until) {
      // How far it got says how far behind the factor the chain fell.
      char said[200];
      std::snprintf(said, sizeof said,
                    "the stored values reached %.1f of %g simulated minutes in %.0f s (%.1f simulated s per s at %s)",
                    (reached > recording.Began() ? reached - recording.Began() : 0) / 60.0, Minutes, wall,
                    (reached > recording.Began() ? reached - recording.Began() : 0) / wall, Factor.c_str());
      state.SkipWithError(said);
      recording.Stop();
      return;
    }
    if (!recording.End(&error)) {
      state.SkipWithError(error.c_str());
      recording.Stop();
      return;
    }
    state.counters["factor"] = std::atof(Factor.c_str());
    state.counters["simulated_minutes"] = Minutes;
    state.counters["lost_values"] = static_cast<double>(recording.Count(" WHERE (Status & 2048) <> 0"));
    state.counters["stored_values"] = static_cast<double>(recording.Count(""));
    state.counters["simulated_seconds_per_wall_second"] = static_cast<double>(reached - recording.Began()) / wall;
    recording.Stop();
  }
}
BENCHMARK(BM_RecordingKeepsUpAtTheRunsFactor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
  std::vector<char *> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--minutes=", 10) == 0)
      Minutes = std::max(1.0, std::atof(argv[i] + 10));
    else if (std::strncmp(argv[i], "--factor=", 9) == 0)
      Factor = argv[i] + 9;
    else
      arguments.push_back(argv[i]);
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
