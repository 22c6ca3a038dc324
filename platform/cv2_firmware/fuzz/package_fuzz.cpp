// libFuzzer target over the package check: any bytes as an uploaded
// package, against a fixed public key written once to a temporary file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cv2_firmware.h"

namespace {

const char PublicKey[] = "-----BEGIN PUBLIC KEY-----\n"
                         "MCowBQYDK2VwAyEAfojHyVT5LxhTzruupNuRU1umZ40wSUqVkTUv+860wjE=\n"
                         "-----END PUBLIC KEY-----\n";

// Removed when the fuzzer exits.
struct TKeyFile {
    TKeyFile();
    ~TKeyFile() { unlink(Path.c_str()); }
    std::string Path;
};

TKeyFile::TKeyFile()
{
    char path[] = "/tmp/cv2fw_fuzz_key_XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0 || write(descriptor, PublicKey, sizeof PublicKey - 1) != static_cast<ssize_t>(sizeof PublicKey - 1))
        std::abort();
    close(descriptor);
    Path = path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TKeyFile key;
    size_t payload = 0;
    const int result = cv2fw_verify(data, size, key.Path.c_str(), &payload);
    if (result == CV2FW_OK && payload + CV2FW_SIGNATURE_SIZE + CV2FW_MARKER_SIZE != size)
        std::abort();
    return 0;
}
