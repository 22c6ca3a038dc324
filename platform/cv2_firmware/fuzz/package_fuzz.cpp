// libFuzzer target over the package check: any bytes as an uploaded
// package, against a fixed public key written once to a temporary file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cv2_firmware.h"
#include "fuzz_scratch.h"

namespace {

const char PublicKey[] = "-----BEGIN PUBLIC KEY-----\n"
                         "MCowBQYDK2VwAyEAfojHyVT5LxhTzruupNuRU1umZ40wSUqVkTUv+860wjE=\n"
                         "-----END PUBLIC KEY-----\n";

// In the scratch folder, which goes when the fuzzer exits.
std::string WriteKeyFile()
{
    const std::string path = fuzz_scratch::file("public_key.pem");
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr || fwrite(PublicKey, 1, sizeof PublicKey - 1, file) != sizeof PublicKey - 1 || fclose(file) != 0)
        std::abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string key = WriteKeyFile();
    size_t payload = 0;
    const int result = cv2fw_verify(data, size, key.c_str(), &payload);
    if (result == CV2FW_OK && payload + CV2FW_SIGNATURE_SIZE + CV2FW_MARKER_SIZE != size)
        std::abort();
    return 0;
}
