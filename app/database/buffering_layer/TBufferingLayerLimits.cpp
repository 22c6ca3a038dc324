/*
 * Prints the four watermarks in bytes on one line, events before capabilities and low before high.
 */
#include "database/buffering_layer/TBufferingLayerLimits.h"

std::ostream &operator<<(std::ostream &out, const TBufferingLayerLimits &limits)
{
    return out << "[ ELL(" << limits.EventsLow << "), ELH(" << limits.EventsHigh << "), CLL("
               << limits.CapabilitiesLow << "), CLH(" << limits.CapabilitiesHigh << ")]";
}
