// Runs a fuzz target's LLVMFuzzerTestOneInput without libFuzzer: the empty
// input, every seed file, then a fixed number of variants of the seeds (cut,
// flipped, spliced) from a fixed pseudo-random sequence, so every run tries
// the same inputs and a failure can be replayed. The ordinary build links each
// fuzz target with this driver and ctest runs it as the target's smoke run;
// under the sanitizer build the same run is checked by the sanitizers.
// scripts/fuzz builds the libFuzzer tree for coverage-guided fuzzing.
//   <target> [--variants N] path...   a path is a file or a folder
// When the target crashes, the input it was given is written to
// "replay-crash-input" in the current folder first.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

constexpr size_t default_variants = 2000;
constexpr size_t largest_variant = 1 << 20;

// What the crash handler writes; set before each call of the target.
const uint8_t *current_input = nullptr;
size_t current_size = 0;

void save_input_and_die(int signal_number) {
  int fd = ::open("replay-crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    size_t done = 0;
    while (done < current_size) {
      ssize_t n = ::write(fd, current_input + done, current_size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  static const char note[] = "replay: the target crashed; its input is in replay-crash-input\n";
  ssize_t ignored = ::write(2, note, sizeof note - 1);
  (void)ignored;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void run(const std::vector<uint8_t> &bytes) {
  static const uint8_t empty[1] = {0};
  current_input = bytes.empty() ? empty : bytes.data();
  current_size = bytes.size();
  LLVMFuzzerTestOneInput(current_input, current_size);
}

std::vector<std::filesystem::path> inputs_below(const std::filesystem::path &path) {
  std::vector<std::filesystem::path> found;
  if (std::filesystem::is_directory(path)) {
    for (const auto &entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file()) found.push_back(entry.path());
  } else {
    found.push_back(path);
  }
  std::sort(found.begin(), found.end());  // the same order on every run
  return found;
}

bool read_input(const std::filesystem::path &path, std::vector<uint8_t> &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Bytes that parsers of text, XML and binary records tend to treat specially.
constexpr uint8_t interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, '\n', '\r', ' ', '"', '<',
                                   '>',  '/',  '=',  ';',  ',',  '-',  '9',  '.', '%', '\\'};

std::vector<uint8_t> variant_of(const std::vector<std::vector<uint8_t>> &seeds, size_t index,
                                std::mt19937 &random) {
  std::vector<uint8_t> bytes = seeds[index % seeds.size()];
  auto below = [&random](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
  const size_t changes = 1 + below(4);
  for (size_t c = 0; c < changes; ++c) {
    const size_t at = below(bytes.size() + 1);
    switch (below(7)) {
      case 0:  // cut short: the partial record a reader must refuse
        bytes.resize(at);
        break;
      case 1:
        if (at < bytes.size()) bytes[at] ^= static_cast<uint8_t>(1u << below(8));
        break;
      case 2:
        if (at < bytes.size()) bytes[at] = interesting[below(sizeof interesting)];
        break;
      case 3:
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     interesting[below(sizeof interesting)]);
        break;
      case 4: {  // drop a run of bytes
        const size_t length = below(bytes.size() - std::min(at, bytes.size()) + 1);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        break;
      }
      case 5: {  // repeat a run of bytes: over-long fields and counts
        const size_t length = below(std::min<size_t>(bytes.size() - std::min(at, bytes.size()), 256) + 1);
        std::vector<uint8_t> run_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        for (size_t r = below(8) + 1; r > 0 && bytes.size() < largest_variant; --r)
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), run_of.begin(), run_of.end());
        break;
      }
      default: {  // splice: the head of this input, the tail of another
        const auto &other = seeds[below(seeds.size())];
        const size_t from = below(other.size() + 1);
        bytes.resize(at);
        bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
    }
    if (bytes.size() > largest_variant) bytes.resize(largest_variant);
  }
  return bytes;
}

}  // namespace

int main(int argc, char **argv) {
  size_t variants = default_variants;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: %s [--variants N] file-or-folder...\n"
                  "runs the fuzz target on the empty input, each file, and N variants of them "
                  "(default %zu)\n",
                  argv[0], default_variants);
      return 0;
    }
    if (arg == "--variants" && i + 1 < argc) {
      variants = std::strtoul(argv[++i], nullptr, 10);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: %s [--variants N] file-or-folder...\n", argv[0]);
    return 2;
  }
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal_number, save_input_and_die);

  std::vector<std::vector<uint8_t>> seeds;
  for (const auto &path : paths) {
    if (!std::filesystem::exists(path)) {
      std::fprintf(stderr, "%s: no such input\n", path.c_str());
      return 2;
    }
    for (const auto &file : inputs_below(path)) {
      seeds.emplace_back();
      if (!read_input(file, seeds.back())) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return 2;
      }
    }
  }

  run({});
  for (const auto &seed : seeds) run(seed);
  const size_t seed_count = seeds.size();
  if (seeds.empty()) seeds.emplace_back();
  std::mt19937 random(20261214);
  for (size_t i = 0; i < variants; ++i) run(variant_of(seeds, i, random));
  std::printf("%s: %zu seeds and %zu variants run\n", argv[0], seed_count, variants);
  return 0;
}
