/*
 * Counts failed logins by user, by address and by the pair of both, and turns the counts into a
 * delay and an occasional log line. Failed only returns the delay, so the waiting is left to the
 * caller and happens outside the lock. The user and address counts set the delay, while the pair's
 * count decides the log line.
 */
#include "core/TLoginThrottle.h"

#include <algorithm>

#include "core/TLog.h"

namespace {

const std::chrono::seconds SliceLength(5);

long long SliceOf(TLoginThrottle::TTime time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count() / SliceLength.count();
}

std::string UserKey(const std::string &user)
{
    return "u" + user;
}

std::string AddressKey(const std::string &address)
{
    return "a" + address;
}

// A user name may hold any character but NUL.
std::string PairKey(const std::string &user, const std::string &address)
{
    // The prefixes keep the three sorts of key apart in one map, and the NUL marks where the
    // address ends.
    return "p" + address + '\0' + user;
}

}  // namespace

constexpr std::chrono::minutes TLoginThrottle::Window;
constexpr std::chrono::milliseconds TLoginThrottle::FirstDelay;
constexpr std::chrono::milliseconds TLoginThrottle::MaxDelay;

TLoginThrottle::TLoginThrottle() : Clock(&std::chrono::steady_clock::now) {}

TLoginThrottle &TLoginThrottle::Shared()
{
    static TLoginThrottle throttle;
    return throttle;
}

void TLoginThrottle::SetClock(TClock clock)
{
    std::lock_guard<std::mutex> hold(Lock);
    Clock = std::move(clock);
}

unsigned TLoginThrottle::Count(TKey &key, TTime now)
{
    const long long slice = SliceOf(now);
    const int at = static_cast<int>(slice % Slices);
    // The slots form a ring: slice 100 uses slot 4, and a count left there by slice 88 is dropped
    // first. The sum then takes slices 89 to 100.
    if (key.Slice[at] != slice) {
        key.Slice[at] = slice;
        key.Counts[at] = 0;
    }
    ++key.Counts[at];
    key.Newest = slice;
    unsigned count = 0;
    for (int i = 0; i < Slices; ++i)
        if (slice - key.Slice[i] < Slices)
            count += key.Counts[i];
    return count;
}

void TLoginThrottle::Prune(TTime now)
{
    if (Keys.size() <= Capacity)
        return;
    for (auto it = Keys.begin(); it != Keys.end();)
        if (SliceOf(now) - it->second.Newest >= Slices)
            it = Keys.erase(it);
        else
            ++it;
    // A flood of fresh names: forgetting some costs only their delays.
    while (Keys.size() > Capacity)
        Keys.erase(Keys.begin());
}

std::chrono::milliseconds TLoginThrottle::Failed(const std::string &user, const std::string &address,
                                                 std::string &line)
{
    line.clear();
    std::lock_guard<std::mutex> hold(Lock);
    const TTime now = Clock();
    // Pruning comes before the keys are touched, as it could otherwise erase the entry that pair
    // refers to.
    Prune(now);
    const unsigned byUser = Count(Keys[UserKey(user)], now);
    const unsigned byAddress = Count(Keys[AddressKey(address)], now);
    TKey &pair = Keys[PairKey(user, address)];
    const unsigned byPair = Count(pair, now);
    // The line is due at the fifth failure of a pair, the delay only from the sixth of a user or
    // address.
    if (byPair >= Threshold && (!pair.Logged || now - pair.LastLine >= Window)) {
        line = std::to_string(byPair) + " failed logins for user " + TLog::Outside(user) + " from " + address + " in the last minute";
        pair.Logged = true;
        pair.LastLine = now;
    }
    const unsigned count = std::max(byUser, byAddress);
    if (count <= Threshold)
        return std::chrono::milliseconds(0);
    // Six failures give 250 ms, seven 500 ms, ten 4000 ms, and eleven are cut from 8000 to 5000
    // ms. The limit of 16 keeps the shift within an int.
    const unsigned doublings = std::min(count - Threshold - 1, 16u);
    return std::min<std::chrono::milliseconds>(MaxDelay, FirstDelay * (1 << doublings));
}

void TLoginThrottle::Succeeded(const std::string &user, const std::string &address)
{
    std::lock_guard<std::mutex> hold(Lock);
    Keys.erase(UserKey(user));
    Keys.erase(PairKey(user, address));
    // Otherwise an anonymous login could clear the address's failures between guesses at other
    // users.
    if (user != "anonymous")
        Keys.erase(AddressKey(address));
}
