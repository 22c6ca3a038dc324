// Time value of every application record: seconds since 1970 (or a duration)
// and nanoseconds added to them, both signed. Comparisons look at the stored
// fields only; += and -= bring the result into the canonical form, in which
// |nanoseconds| < 1e9 and the two fields never have opposite signs.
#ifndef CV2APP_PROTOCOL_CLIENT_TTIMESTAMP_H
#define CV2APP_PROTOCOL_CLIENT_TTIMESTAMP_H

#include <cstdint>
#include <ostream>

class TTimestamp {
public:
    int32_t Seconds = 0;
    int32_t Nanoseconds = 0;

    TTimestamp &operator+=(const TTimestamp &other);
    TTimestamp &operator-=(const TTimestamp &other);
    void Canonicalize();
    // Canonicalizes the stored value first.
    double ToSeconds();
    double Inverse();

private:
    // One step only: the sum or difference of two canonical values needs no more.
    void CarryNanoseconds();
    void AlignSigns();
};

// Inline: a download compares every record's time with its window.
inline bool operator>(const TTimestamp &a, const TTimestamp &b)
{
    return a.Seconds > b.Seconds || (a.Seconds == b.Seconds && a.Nanoseconds > b.Nanoseconds);
}

inline bool operator==(const TTimestamp &a, const TTimestamp &b)
{
    return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

inline bool operator!=(const TTimestamp &a, const TTimestamp &b)
{
    return !(a == b);
}

inline bool operator<(const TTimestamp &a, const TTimestamp &b)
{
    return !(a > b) && !(a == b);
}

inline bool operator<=(const TTimestamp &a, const TTimestamp &b)
{
    return !(a > b);
}

inline bool operator>=(const TTimestamp &a, const TTimestamp &b)
{
    return !(a < b);
}

// "1234.0", "1234.000005000".
std::ostream &operator<<(std::ostream &out, const TTimestamp &time);

#endif
