/*
 * Formats an index row as one bracketed line, leaving out Kind and Flag.
 */
#include "protocol/client/TIndexData.h"

std::ostream &operator<<(std::ostream &out, const TIndexData &index)
{
    return out << "[CI(" << index.CapabilityId << "), II(" << index.IndexId << "), DS(" << index.DataSize
               << "), Beg(" << index.Begin << "), End(" << index.End << ")]";
}
