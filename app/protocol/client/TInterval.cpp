/*
 * Relates two intervals for the list merge and prints them as text.
 */
#include "protocol/client/TInterval.h"

TInterval::TInterval(int32_t beginSeconds, int32_t beginNanoseconds, int32_t endSeconds, int32_t endNanoseconds)
    : Begin{beginSeconds, beginNanoseconds}, End{endSeconds, endNanoseconds}
{
}

int TInterval::ClassifyOverlap(const TInterval &applied, TInterval &merged) const
{
    const TInterval &a = *this;
    const TInterval &b = applied;
    // Touching counts: stored <0, 10> and applied <10, 20> merge to <0, 20>. Equal intervals also
    // end here.
    if (a.Begin <= b.Begin && b.Begin <= a.End && a.End <= b.End) {
        merged.Begin = a.Begin;
        merged.End = b.End;
        return Extends;
    }
    if (a.Begin <= b.Begin && b.Begin < b.End && b.End <= a.End)
        return Inside;
    if ((a.Begin < a.End && a.End < b.Begin && b.Begin < b.End) ||
        (b.Begin < b.End && b.End < a.Begin && a.Begin < a.End))
        return Apart;
    // For example an applied interval that begins earlier and reaches in: stored <10, 20>, applied
    // <5, 15>.
    return Uncovered;
}

std::ostream &operator<<(std::ostream &out, const TInterval &interval)
{
    return out << '<' << interval.Begin << ", " << interval.End << '>';
}
