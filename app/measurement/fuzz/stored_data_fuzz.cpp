// libFuzzer target over a stored definition's data checked by TStoredData.
// What is accepted has a runnable part that is a prefix of the data and is
// accepted again by itself, with the same runnable part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "measurement/TStoredData.h"

static void Check(bool condition)
{
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string runnable;
    std::string reason;
    if (!TStoredData::Split(text, runnable, reason)) {
        Check(!reason.empty());
        return 0;
    }
    Check(text.compare(0, runnable.size(), runnable) == 0);
    std::string again;
    Check(TStoredData::Split(runnable, again, reason));
    Check(again == runnable);
    return 0;
}
