/*
 * Prints a read and write entry on one line. The saver appears only as an address and is never
 * dereferenced, so a null pointer can be printed; the flag appears as 1 or 0.
 */
#include "protocol/client/TCapabilityReadWrite.h"

std::ostream &operator<<(std::ostream &out, const TReadWriteSpecification &s)
{
    return out << "CapabilityHandle(" << s.CapabilityHandle << "), AccessMethodFirst(" << s.AccessMethodFirst
               << "), AccessMethodNext(" << s.AccessMethodNext << "), SamplesToRead(" << s.SamplesToRead
               << "), SamplesCount(" << s.SamplesCount << "), CapabilityId(" << s.CapabilityId << "), IntervalData("
               << s.IntervalData << "), DataSaver(" << static_cast<const void *>(s.DataSaver)
               << "), ResetLostSamplesBeforePretrigger(" << (s.ResetLostSamplesBeforePretrigger ? 1 : 0) << ")";
}
