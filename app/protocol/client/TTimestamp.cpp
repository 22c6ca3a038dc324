/*
 * Does arithmetic on second and nanosecond pairs. The compound operators work field by field and
 * then call Canonicalize, which settles the carry before the signs; ToSeconds does the same, so
 * reading a time as a double can rewrite its fields.
 */
#include "protocol/client/TTimestamp.h"

#include <iomanip>

static constexpr int32_t NanosecondsPerSecond = 1000000000;

TTimestamp &TTimestamp::operator+=(const TTimestamp &other)
{
    Seconds += other.Seconds;
    Nanoseconds += other.Nanoseconds;
    Canonicalize();
    return *this;
}

TTimestamp &TTimestamp::operator-=(const TTimestamp &other)
{
    Seconds -= other.Seconds;
    Nanoseconds -= other.Nanoseconds;
    Canonicalize();
    return *this;
}

void TTimestamp::Canonicalize()
{
    // The carry must come first: it brings |nanoseconds| below 1e9, so that moving a single second
    // in AlignSigns is enough. {1, 200000000} minus {0, 500000000} gives {1, -300000000}, which
    // becomes {0, 700000000}.
    CarryNanoseconds();
    AlignSigns();
}

void TTimestamp::CarryNanoseconds()
{
    if (Nanoseconds >= NanosecondsPerSecond) {
        Nanoseconds -= NanosecondsPerSecond;
        Seconds += 1;
    } else if (Nanoseconds < -(NanosecondsPerSecond - 1)) {
        Nanoseconds += NanosecondsPerSecond;
        Seconds -= 1;
    }
}

void TTimestamp::AlignSigns()
{
    if (Seconds < 0 && Nanoseconds > 0) {
        Seconds += 1;
        Nanoseconds -= NanosecondsPerSecond;
    } else if (Seconds > 0 && Nanoseconds < 0) {
        Seconds -= 1;
        Nanoseconds += NanosecondsPerSecond;
    }
}

double TTimestamp::ToSeconds()
{
    Canonicalize();
    return static_cast<double>(Seconds) + static_cast<double>(Nanoseconds) * 1e-9;
}

double TTimestamp::Inverse()
{
    // A zero time gives infinity, not an error.
    return 1.0 / ToSeconds();
}

std::ostream &operator<<(std::ostream &out, const TTimestamp &time)
{
    out << time.Seconds << '.';
    if (time.Nanoseconds == 0)
        return out << '0';
    char fill = out.fill('0');
    out << std::right << std::setw(9) << time.Nanoseconds;
    out.fill(fill);
    return out;
}
