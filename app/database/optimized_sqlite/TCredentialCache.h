// Secrets that passed the slow salted-hash check recently, so that a client
// polling every second does not pay milliseconds of CPU per round trip.
// Neither a secret nor anything that could stand in for one is kept: an
// entry holds an HMAC-SHA-256 of the user, the stored hash and the secret
// under a random key made when the cache is made (held only in memory,
// never written), the stored hash it was checked against and when. A
// request is answered from the cache only when its HMAC equals the entry's
// (compared in constant time), the stored hash is still the same and the
// entry is younger than Lifetime; anything else, a wrong secret included,
// goes the slow way. Only a successful slow check enters an entry.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TCREDENTIALCACHE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TCREDENTIALCACHE_H

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <openssl/types.h>

class TCredentialCache {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::minutes Lifetime{20};
    static constexpr std::size_t Capacity = 1024;

    TCredentialCache();
    ~TCredentialCache();
    TCredentialCache(const TCredentialCache &) = delete;
    TCredentialCache &operator=(const TCredentialCache &) = delete;

    // True when the secret passed the slow check for this user against
    // this stored hash less than Lifetime ago. Counts a hit or a miss.
    bool Verified(const std::string &user, const std::string &secret, const std::string &stored);
    // After a successful slow check; the least recently used entry goes
    // when Capacity users are held.
    void Enter(const std::string &user, const std::string &secret, const std::string &stored);
    void Forget(const std::string &user);
    void Clear();

    std::size_t Size();
    unsigned long long Hits() const { return HitCount; }
    unsigned long long Misses() const { return MissCount; }

    // Test hooks: the clock entries are aged on, and the key's bytes (so a
    // test can look for them in what the program writes).
    void SetClock(TClock clock);
    std::vector<unsigned char> KeyForTests() const;

private:
    using TMac = std::array<unsigned char, 32>;
    struct TEntry {
        std::string User;
        TMac Mac;
        std::string Stored;
        std::chrono::steady_clock::time_point Entered;
    };
    // False when no MAC could be made (the entry is then neither made nor
    // matched).
    bool Mac(const std::string &user, const std::string &secret, const std::string &stored, TMac &mac) const;
    // The HMAC-SHA-256 context keyed with Key; false when OpenSSL has none.
    bool MakeKeyedMac();

    std::mutex Lock;
    TClock Clock;
    bool HasKey = false;
    unsigned char Key[32];
    EVP_MAC_CTX *KeyedMac = nullptr;
    // Most recently used first.
    std::list<TEntry> Entries;
    std::unordered_map<std::string, std::list<TEntry>::iterator> ByUser;
    std::atomic<unsigned long long> HitCount{0};
    std::atomic<unsigned long long> MissCount{0};
};

#endif
