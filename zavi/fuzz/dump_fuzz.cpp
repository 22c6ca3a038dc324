// libFuzzer target over the statistics restore: the input is split into a
// "dump.lst" and a "dump.dat" (a 16-bit little-endian length of the index
// first), both restored into a fresh daemon. Whatever was restored must dump
// again, and from then on restore and dump must be a fixed point: the same
// records come back. (The first restore may close intervals the files left
// open, and a later one may meet an interval boundary of the clock, so two
// equal dumps in a row within three rounds are asked for.)
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "fuzz_daemon.h"
#include "pq_en50160.h"

namespace {

void Write(const std::string &path, const uint8_t *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    fuzz_check(out.good(), "dump file written");
}

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records and the index's record offsets (its times are those of the
// dump).
std::string Dumped(const std::string &dir)
{
    std::string index = Read(dir + "/dump.lst"), offsets;
    for (size_t i = 0; i + 12 <= index.size(); i += 12)
        offsets += index.substr(i + 8, 4);
    return offsets + "|" + Read(dir + "/dump.dat");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1000000)
        return 0;
    fuzz_daemon_init();
    std::string dir = fuzz_daemon_dump_dir();
    size_t lst_size = data[0] | (static_cast<size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    if (lst_size > size)
        lst_size = size;
    std::string parent = dir.substr(0, dir.rfind('/'));
    mkdir(parent.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    Write(dir + "/dump.lst", data, lst_size);
    Write(dir + "/dump.dat", data + lst_size, size - lst_size);

    stat_restore();
    struct stat st;
    fuzz_check(stat((dir + "/dump.lst").c_str(), &st) != 0 && stat((dir + "/dump.dat").c_str(), &st) != 0,
               "a restored dump is removed");
    if (stat_dump() == 0) {
        std::string previous = Dumped(dir);
        bool settled = false;
        for (int round = 0; round < 3 && !settled; round++) {
            fuzz_daemon_reset();
            stat_restore();
            fuzz_check(stat_dump() == 0, "a restored dump dumps again");
            std::string now = Dumped(dir);
            settled = now == previous;
            previous = now;
        }
        fuzz_check(settled, "restore and dump give the same records");
    }
    fuzz_daemon_reset();
    return 0;
}
