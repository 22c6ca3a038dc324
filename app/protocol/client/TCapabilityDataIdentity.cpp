/*
 * Prints a TDataSpec as labelled fields for reading; the strings are inserted without escaping.
 */
#include "protocol/client/TCapabilityDataIdentity.h"

std::ostream &operator<<(std::ostream &out, const TDataSpec &spec)
{
    return out << "spec[ci(" << spec.CapabilityId << "), m(" << spec.Measurement << "), v(" << spec.Version
               << "), co(" << spec.Collection << "), en(" << spec.Entity << ")]";
}
