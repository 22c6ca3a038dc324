/*
 * Makes and checks salted crypt hashes of secrets. Hash draws a fresh salt, while Matches reuses
 * the one inside the stored string. Both pass the string through IsValidHash, so a malformed hash
 * is neither handed out nor compared.
 */
#include "database/optimized_sqlite/TSecretHash.h"

#include <crypt.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>

static const char Prefix[] = "$6$";

static std::atomic<unsigned long long> Checks{0};

bool TSecretHash::IsValidHash(const std::string &stored)
{
    // "$6$" [rounds=N$] salt "$" and the 86 characters of the hash itself.
    if (stored.compare(0, 3, Prefix) != 0)
        return false;
    // The last "$" ends the salt. For "$6$ab$" plus 86 characters it is at index 5 of 92, and 92 -
    // 5 - 1 = 86. An index below 4 means the salt is missing or empty.
    size_t hashStart = stored.rfind('$');
    if (hashStart == std::string::npos || hashStart < 4 || stored.size() - hashStart - 1 != 86)
        return false;
    for (char c : stored.substr(hashStart + 1))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/'))
            return false;
    return true;
}

std::string TSecretHash::Hash(const std::string &secret)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source makes the library take the system's own.
    if (crypt_gensalt_rn(Prefix, 0, nullptr, 0, setting, sizeof setting) == nullptr)
        return std::string();
    // crypt_data takes tens of kilobytes, so it goes on the heap instead of a thread's stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *hash = crypt_r(secret.c_str(), setting, data.get());
    if (hash == nullptr || !IsValidHash(hash))
        return std::string();
    return hash;
}

bool TSecretHash::Matches(const std::string &secret, const std::string &stored)
{
    if (!IsValidHash(stored))
        return false;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    ++Checks;
    // crypt_r reads method and salt from the stored string. Its result points into data, which
    // must outlive the comparison.
    const char *hash = crypt_r(secret.c_str(), stored.c_str(), data.get());
    if (hash == nullptr || std::strlen(hash) != stored.size())
        return false;
    // Compared in full whatever differs first.
    unsigned char difference = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        difference |= static_cast<unsigned char>(hash[i] ^ stored[i]);
    return difference == 0;
}

const std::string &TSecretHash::Dummy()
{
    static const std::string dummy = Hash("a secret of no user");
    return dummy;
}

unsigned long long TSecretHash::CheckCount()
{
    return Checks;
}
