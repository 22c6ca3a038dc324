// libFuzzer target over "iecmon.in": the file read line by line into
// capability entries, which must all be released again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "iecmon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz_scratch::file("iecmon.in");
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    int line = 0;
    parse_input(path.c_str(), &line);
    if (line < 0)
        abort();
    del_all_entries();
    if (!pqlist_empty(&pqlist_cap))
        abort();
    return 0;
}
