// libFuzzer target over the client console's input line: number tokens
// (or the name of a request file, then its tokens) into request bytes. The
// bytes must stay inside the buffer and fill no more than it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4 * CLIENT_BUFFER_SIZE)
        return 0;
    // Exactly the console's buffer, so that the sanitizer sees any byte past it.
    std::vector<unsigned char> buffer(CLIENT_BUFFER_SIZE, 0xA5);
    int count = CLIENT_BUFFER_SIZE;
    if (parse_raw(reinterpret_cast<const char *>(data), static_cast<int>(size), buffer.data(), &count) == 0) {
        if (count < 0 || count > CLIENT_BUFFER_SIZE)
            abort();
        for (int i = count; i < CLIENT_BUFFER_SIZE; i++)
            if (buffer[static_cast<size_t>(i)] != 0xA5)
                abort();
    }
    return 0;
}
