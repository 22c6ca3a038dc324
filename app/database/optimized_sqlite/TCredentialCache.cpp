/*
 * Remembers which user and secret pairs have passed the full check, so that a repeat can be
 * confirmed by one HMAC-SHA256 instead. An entry holds no secret, only the MAC over user, stored
 * hash and secret under a random key made for this object. Entries form a list, most recently used
 * first, with a map from user to list position; both change together under Lock. Enter adds an
 * entry, Verified looks it up, and age, capacity, Forget or Clear removes it.
 */
#include "database/optimized_sqlite/TCredentialCache.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>

TCredentialCache::TCredentialCache() : Clock(&std::chrono::steady_clock::now)
{
    // Without a key from the system's random source nothing is cached:
    // every check goes the slow way.
    HasKey = RAND_bytes(Key, sizeof Key) == 1 && MakeKeyedMac();
}

TCredentialCache::~TCredentialCache()
{
    EVP_MAC_CTX_free(KeyedMac);
    OPENSSL_cleanse(Key, sizeof Key);
}

bool TCredentialCache::MakeKeyedMac()
{
    // Looking the algorithm up and keying it cost more than the MAC of a
    // short message: done once here, each check starts from a copy.
    EVP_MAC *hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    KeyedMac = hmac == nullptr ? nullptr : EVP_MAC_CTX_new(hmac);
    // The context keeps its own reference to the algorithm, so this one can be released at once;
    // freeing null does nothing.
    EVP_MAC_free(hmac);
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (KeyedMac != nullptr && EVP_MAC_init(KeyedMac, Key, sizeof Key, parameters) == 1)
        return true;
    EVP_MAC_CTX_free(KeyedMac);
    KeyedMac = nullptr;
    return false;
}

bool TCredentialCache::Mac(const std::string &user, const std::string &secret, const std::string &stored,
                           TMac &mac) const
{
    if (!HasKey)
        return false;
    // Lengths first, so no two (user, stored, secret) run into the same text.
    // The keyed context is only read: every thread works on its own copy.
    EVP_MAC_CTX *context = EVP_MAC_CTX_dup(KeyedMac);
    bool made = context != nullptr;
    for (const std::string *part : {&user, &stored, &secret}) {
        // Without the lengths, user "ab" with stored "c" and user "a" with stored "bc" would both
        // feed "abc".
        const unsigned long long size = part->size();
        made = made && EVP_MAC_update(context, reinterpret_cast<const unsigned char *>(&size), sizeof size) == 1 &&
               EVP_MAC_update(context, reinterpret_cast<const unsigned char *>(part->data()), part->size()) == 1;
    }
    size_t length = 0;
    made = made && EVP_MAC_final(context, mac.data(), &length, mac.size()) == 1 && length == mac.size();
    // Freeing cleanses the copy's state.
    EVP_MAC_CTX_free(context);
    return made;
}

// The MAC is computed before the lock is taken, so threads hash in parallel. A false result means
// only that the cache cannot confirm the pair, not that the secret is wrong.
bool TCredentialCache::Verified(const std::string &user, const std::string &secret, const std::string &stored)
{
    TMac mac;
    bool hit = false;
    if (Mac(user, secret, stored, mac)) {
        std::lock_guard<std::mutex> hold(Lock);
        auto found = ByUser.find(user);
        if (found != ByUser.end()) {
            TEntry &entry = *found->second;
            // Age counts from Enter and a hit does not renew it, so even a user in constant use
            // must pass the full check again after Lifetime.
            if (Clock() - entry.Entered >= Lifetime) {
                Entries.erase(found->second);
                // A mismatch leaves the entry in place, so a mistyped secret does not cost the
                // user the cached one. The MACs are compared in constant time.
                ByUser.erase(found);
            } else if (entry.Stored == stored && CRYPTO_memcmp(entry.Mac.data(), mac.data(), mac.size()) == 0) {
                // Moves the entry to the front without copying it; the position kept in ByUser
                // stays valid.
                Entries.splice(Entries.begin(), Entries, found->second);
                hit = true;
            }
        }
    }
    OPENSSL_cleanse(mac.data(), mac.size());
    ++(hit ? HitCount : MissCount);
    return hit;
}

// Checks nothing itself: call it only once the secret has been verified against stored, because
// Verified will confirm whatever was entered here. A user has one entry at most, the newest.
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
        // The map goes first, as its key is read from the entry about to be removed. The back of
        // the list is the entry unused for longest.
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
    // Verified and Enter call the clock under this lock, so it cannot be replaced in the middle of
    // a call.
    std::lock_guard<std::mutex> hold(Lock);
    Clock = std::move(clock);
}

std::vector<unsigned char> TCredentialCache::KeyForTests() const
{
    return std::vector<unsigned char>(Key, Key + sizeof Key);
}
