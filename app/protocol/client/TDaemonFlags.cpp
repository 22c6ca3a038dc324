/*
 * Reads masked flag bits.
 */
#include "protocol/client/TDaemonFlags.h"

uint32_t TDaemonFlags::Get(uint32_t mask) const
{
    uint32_t value = static_cast<uint32_t>(Flags) & mask;
    // Without this return the loop would never end on zero.
    if (value == 0)
        return 0;
    while ((value & 1u) == 0)
        value >>= 1;
    return value;
}
