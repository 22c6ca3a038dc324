/*
 * Formats one event as a single log line, leaving out Duration, Value, Depth and Channel, whose
 * meaning depends on the type.
 */
#include "protocol/client/TEventData.h"

std::ostream &operator<<(std::ostream &out, const TEventData &event)
{
    return out << "EventData[H(" << event.Handle << "), TT(" << event.TriggerType << "), TH(" << event.TriggerHandle
               << "), TI(" << event.TriggerId << "), SEH(" << event.RelatedEvent << "), F(" << event.Flags
               << "), DS(" << event.DataSize << "), ST(" << event.Start << ")]";
}
