/*
 * Compares probes field by field and prints them. Factors are written with the stream's precision,
 * six digits by default, so two unequal probes can print alike.
 */
#include "protocol/client/devices/TAttachableProbe.h"

bool operator==(const TAttachableProbe &left, const TAttachableProbe &right)
{
    return left.FirstWord == right.FirstWord && left.SecondWord == right.SecondWord &&
           left.OptionalKind == right.OptionalKind && left.Kind == right.Kind &&
           left.OptionalFactor == right.OptionalFactor && left.Factor == right.Factor;
}

bool operator!=(const TAttachableProbe &left, const TAttachableProbe &right)
{
    // Defined through equality, so a probe with a NaN factor differs even from itself.
    return !(left == right);
}

std::ostream &operator<<(std::ostream &out, const TAttachableProbe &probe)
{
    return out << "F(" << probe.FirstWord << ") S(" << probe.SecondWord << ") K(" << probe.Kind << ") f("
               << probe.Factor << ") OK(" << probe.OptionalKind << ") Of(" << probe.OptionalFactor << ")";
}
