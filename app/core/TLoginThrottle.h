// Slows secret guessing down without locking anyone out. Failed checks are
// counted per user and per client address over the last minute (in slices
// of 5 s: the last 55 to 60 s); past
// Threshold failures each further one is answered only after a delay that
// starts at FirstDelay and doubles up to MaxDelay, and a success resets the
// user's count (and its address's, unless the user is "anonymous", whom
// everyone may be). A right secret is never delayed, so nobody can lock
// the administrator out by guessing. The log gets one line when a user
// and address pass the threshold and at most one a minute while they go
// on, not one per attempt.
#ifndef CV2APP_CORE_TLOGINTHROTTLE_H
#define CV2APP_CORE_TLOGINTHROTTLE_H

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class TLoginThrottle {
public:
    using TTime = std::chrono::steady_clock::time_point;
    using TClock = std::function<TTime()>;
    static constexpr unsigned Threshold = 5;
    static constexpr std::chrono::minutes Window{1};
    static constexpr std::chrono::milliseconds FirstDelay{250};
    static constexpr std::chrono::milliseconds MaxDelay{5000};
    // Keys (users, addresses, pairs) kept at most; the stale go first.
    static constexpr std::size_t Capacity = 16384;

    TLoginThrottle();

    // Counts a failed check; how long its answer is to wait, and the line
    // to log (empty when none is due).
    std::chrono::milliseconds Failed(const std::string &user, const std::string &address, std::string &line);
    void Succeeded(const std::string &user, const std::string &address);

    // Test hook: the clock the minute is counted on.
    void SetClock(TClock clock);
    // The one the rights check uses.
    static TLoginThrottle &Shared();

private:
    // The window in slices of 5 s, so that a key costs the same however
    // many failures it counts.
    static constexpr int Slices = 12;
    struct TKey {
        // Failures per slice, and which slice (counted from the clock's
        // epoch) each entry holds.
        std::array<unsigned, Slices> Counts{};
        std::array<long long, Slices> Slice{};
        long long Newest = -1;
        TTime LastLine{};
        bool Logged = false;
    };
    // The key's failures within the window, the new one counted.
    unsigned Count(TKey &key, TTime now);
    void Prune(TTime now);

    std::mutex Lock;
    TClock Clock;
    std::unordered_map<std::string, TKey> Keys;
};

#endif
