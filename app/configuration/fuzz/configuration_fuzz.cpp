// libFuzzer target over "configuration.xml" read by TConfigurationParser.
// The same file must read the same way twice, and every server the file
// names comes from one of its "tcp" elements (or the first, for fields
// before any).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "configuration/TConfigurationParser.h"
#include "fuzz_scratch.h"

static void Check(bool condition)
{
    if (!condition)
        abort();
}

static size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz_scratch::file("configuration.xml");
    FILE *f = fopen(path.c_str(), "wb");
    Check(f != nullptr && fwrite(data, 1, size, f) == size && fclose(f) == 0);

    TConfigurationValues first, second;
    bool read = TConfigurationParser::ReadFile(path.c_str(), &first);
    Check(TConfigurationParser::ReadFile(path.c_str(), &second) == read);
    Check(first.TcpServers.size() == second.TcpServers.size());
    Check(first.LoggerConfiguration == second.LoggerConfiguration &&
          first.Clients.DaemonSocketPath == second.Clients.DaemonSocketPath &&
          first.Limits.MaxEvents == second.Limits.MaxEvents);
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Entities cannot name an element, so every server has its own tag.
    Check(first.TcpServers.size() <= Count(text, "tcp") + 1);
    return 0;
}
