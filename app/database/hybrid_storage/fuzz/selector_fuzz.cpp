// libFuzzer target of the sample selector: the input is a damaged or
// arbitrary data file (after 8 bytes that choose the window). Whatever the
// file holds, a request must end, deliver no more records than the file
// has and nothing outside its window.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TSelector.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "fuzz_scratch.h"
#include "protocol/client/TSample.h"

namespace {

class TCheckingReply : public IDataReply {
public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int) override {}
    void SetCollection(const char *) override {}
    void AddSample(TSample *sample) override
    {
        TTimestamp time{sample->Seconds, sample->Nanoseconds};
        if (time < Window.Begin || time > Window.End)
            abort();
        ++Count;
    }
    TInterval Window;
    size_t Count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    int32_t begin, length;
    std::memcpy(&begin, data, 4);
    std::memcpy(&length, data + 4, 4);
    TDataSpec spec("f", "1", "c", "1");
    std::string path = fuzz_scratch::file("f_1_c_1.bin");
    FILE *file = fopen(path.c_str(), "wb");
    fwrite(data + 8, 1, size - 8, file);
    fclose(file);
    // Both kinds: one asks the file's length, one keeps what it learned.
    TSelector selector(new TDescriptor(spec, fuzz_scratch::folder(), false));
    TSelector keeping(new TDescriptor(spec, fuzz_scratch::folder(), false), true);
    TCheckingReply reply;
    reply.Window.Begin = TTimestamp{begin & 0x7fffffff, 0};
    int64_t end = static_cast<int64_t>(begin & 0x7fffffff) + (length & 0xffff);
    reply.Window.End = TTimestamp{static_cast<int32_t>(end > INT32_MAX ? INT32_MAX : end), 999999999};
    // The selector clamps the begin to the file's first time; the reply
    // checks the caller's window, which holds the clamped one.
    for (int request = 0; request < 2; ++request)
        selector.Select(reply.Window, &reply);
    if (reply.Count > 2 * ((size - 8) / 20))
        abort();
    reply.Count = 0;
    for (int request = 0; request < 2; ++request)
        keeping.Select(reply.Window, &reply);
    if (reply.Count > 2 * ((size - 8) / 20))
        abort();
    unlink(path.c_str());
    return 0;
}
