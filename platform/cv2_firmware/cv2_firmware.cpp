/*
 * Checks signed packages laid out as payload, Ed25519 signature and end marker. cv2fw_verify works
 * on bytes in memory, testing length, marker, key and signature in that order; cv2fw_verify_file
 * maps a file and hands it over. Both return a CV2FW_ code, which cv2fw_result_text puts into
 * words.
 */
#include "cv2_firmware.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int cv2fw_verify(const unsigned char *package, size_t size, const char *public_key_path, size_t *payload_size)
{
    // Must come first: the unsigned subtractions below would wrap for a shorter package.
    if (size < CV2FW_SIGNATURE_SIZE + CV2FW_MARKER_SIZE)
        return CV2FW_TOO_SHORT;
    if (std::memcmp(package + size - CV2FW_MARKER_SIZE, CV2FW_MARKER, CV2FW_MARKER_SIZE) != 0)
        return CV2FW_NO_SIGNATURE;
    const size_t payload = size - CV2FW_SIGNATURE_SIZE - CV2FW_MARKER_SIZE;
    FILE *file = public_key_path != nullptr ? std::fopen(public_key_path, "r") : nullptr;
    if (file == nullptr)
        return CV2FW_NO_KEY;
    EVP_PKEY *key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    // A readable key of another type is also reported as CV2FW_NO_KEY.
    if (key == nullptr || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return CV2FW_NO_KEY;
    }
    // Stays the answer unless verification succeeds, so a failure inside OpenSSL counts as a bad
    // signature too.
    int result = CV2FW_BAD_SIGNATURE;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 signs the message itself: one call over the whole payload.
    if (context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(context, package + payload, CV2FW_SIGNATURE_SIZE, package, payload) == 1)
        result = CV2FW_OK;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    // On any failure the caller's variable is left untouched.
    if (result == CV2FW_OK && payload_size != nullptr)
        *payload_size = payload;
    return result;
}

int cv2fw_verify_file(const char *package_path, const char *public_key_path, size_t *payload_size)
{
    const int descriptor = open(package_path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return CV2FW_UNREADABLE;
    struct stat information;
    if (fstat(descriptor, &information) != 0) {
        close(descriptor);
        return CV2FW_UNREADABLE;
    }
    const size_t size = static_cast<size_t>(information.st_size);
    // Checked before mapping because mmap refuses a length of 0, which would turn an empty file
    // into CV2FW_UNREADABLE.
    if (size < CV2FW_SIGNATURE_SIZE + CV2FW_MARKER_SIZE) {
        close(descriptor);
        return CV2FW_TOO_SHORT;
    }
    void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    // The mapping stays valid without the descriptor.
    close(descriptor);
    if (mapped == MAP_FAILED)
        return CV2FW_UNREADABLE;
    const int result = cv2fw_verify(static_cast<const unsigned char *>(mapped), size, public_key_path, payload_size);
    munmap(mapped, size);
    return result;
}

// Returns string literals, which the caller must not free.
const char *cv2fw_result_text(int result)
{
    switch (result) {
    case CV2FW_OK: return "signature verified";
    case CV2FW_TOO_SHORT: return "package too short for a signature";
    case CV2FW_NO_SIGNATURE: return "missing signature";
    case CV2FW_NO_KEY: return "public key not readable";
    case CV2FW_BAD_SIGNATURE: return "bad signature";
    case CV2FW_UNREADABLE: return "package not readable";
    default: return "unknown result";
    }
}
