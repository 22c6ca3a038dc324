#include "database/optimized_sqlite/TCredentialCache.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>

TCredentialCache::TCredentialCache() : Clock(&std::chrono::steady_clock::now)
{
    // Without a key from the system's random source nothing is cached:
    // every check goes the slow way.
    HasKey = RAND_bytes(Key, sizeof Key) == 1;
}

TCredentialCache::~TCredentialCache()
{
    OPENSSL_cleanse(Key, sizeof Key);
}

bool TCredentialCache::Mac(const std::string &user, const std::string &secret, const std::string &stored,
                           TMac &mac) const
{
    if (!HasKey)
        return false;
    // Lengths first, so no two (user, stored, secret) run into the same text.
    std::string message;
    for (const std::string *part : {&user, &stored, &secret}) {
        const unsigned long long size = part->size();
        message.append(reinterpret_cast<const char *>(&size), sizeof size);
        message += *part;
    }
    unsigned int length = 0;
    const bool made = HMAC(EVP_sha256(), Key, sizeof Key, reinterpret_cast<const unsigned char *>(message.data()),
                           message.size(), mac.data(), &length) != nullptr &&
                      length == mac.size();
    OPENSSL_cleanse(&message[0], message.size());
    return made;
}

bool TCredentialCache::Verified(const std::string &user, const std::string &secret, const std::string &stored)
{
    TMac mac;
    bool hit = false;
    if (Mac(user, secret, stored, mac)) {
        std::lock_guard<std::mutex> hold(Lock);
        auto found = ByUser.find(user);
        if (found != ByUser.end()) {
            TEntry &entry = *found->second;
            if (Clock() - entry.Entered >= Lifetime) {
                Entries.erase(found->second);
                ByUser.erase(found);
            } else if (entry.Stored == stored && CRYPTO_memcmp(entry.Mac.data(), mac.data(), mac.size()) == 0) {
                Entries.splice(Entries.begin(), Entries, found->second);
                hit = true;
            }
        }
    }
    OPENSSL_cleanse(mac.data(), mac.size());
    ++(hit ? HitCount : MissCount);
    return hit;
}

void TCredentialCache::Enter(const std::string &user, const std::string &secret, const std::string &stored)
{
    TEntry entry{user, {}, stored, {}};
    if (!Mac(user, secret, stored, entry.Mac))
        return;
    std::lock_guard<std::mutex> hold(Lock);
    entry.Entered = Clock();
    auto found = ByUser.find(user);
    if (found != ByUser.end()) {
        Entries.erase(found->second);
        ByUser.erase(found);
    }
    Entries.push_front(std::move(entry));
    ByUser[user] = Entries.begin();
    while (Entries.size() > Capacity) {
        ByUser.erase(Entries.back().User);
        Entries.pop_back();
    }
}

void TCredentialCache::Forget(const std::string &user)
{
    std::lock_guard<std::mutex> hold(Lock);
    auto found = ByUser.find(user);
    if (found == ByUser.end())
        return;
    Entries.erase(found->second);
    ByUser.erase(found);
}

void TCredentialCache::Clear()
{
    std::lock_guard<std::mutex> hold(Lock);
    Entries.clear();
    ByUser.clear();
}

std::size_t TCredentialCache::Size()
{
    std::lock_guard<std::mutex> hold(Lock);
    return Entries.size();
}

void TCredentialCache::SetClock(TClock clock)
{
    std::lock_guard<std::mutex> hold(Lock);
    Clock = std::move(clock);
}

std::vector<unsigned char> TCredentialCache::KeyForTests() const
{
    return std::vector<unsigned char>(Key, Key + sizeof Key);
}
