// Watermarks of the buffering layer in bytes: below the low mark buffered
// data is not saved yet, at the high mark further data of that kind is
// dropped. Printed as "[ ELL(0), ELH(5242880), CLL(0), CLH(52428800)]".
#ifndef CV2APP_DATABASE_BUFFERING_LAYER_TBUFFERINGLAYERLIMITS_H
#define CV2APP_DATABASE_BUFFERING_LAYER_TBUFFERINGLAYERLIMITS_H

#include <cstdint>
#include <ostream>

class TBufferingLayerLimits {
public:
    uint32_t EventsLow = 0;
    uint32_t EventsHigh = 5242880;
    uint32_t CapabilitiesLow = 0;
    uint32_t CapabilitiesHigh = 52428800;
};

std::ostream &operator<<(std::ostream &out, const TBufferingLayerLimits &limits);

#endif
