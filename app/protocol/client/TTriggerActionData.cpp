/*
 * Works out the time span to record around an event. LastRecordedEnd carries over from one
 * successful call to the next, so the result depends on the order in which events arrive.
 */
#include "protocol/client/TTriggerActionData.h"

#include "core/TLog.h"

static const char *const Logger = "cv2app.datatypes.trigger_action_data";
static const char *const Magenta = "\033[35m";
static constexpr int LastTriggerType = 10;

bool TTriggerActionData::ComputeRecordWindow(const TEventData &event, TTimestamp &begin, TTimestamp &end)
{
    TTimestamp reference = event.Start;
    if ((event.Flags & TEventData::EndOfEvent) != 0) {
        if (event.TriggerType >= 0 && event.TriggerType <= LastTriggerType)
            reference += event.Duration;
        else
            TLog::To(Logger, TLog::ERROR, [](std::ostream &text) {
                text << Magenta << "We have EVFLAG_END with invalid type of trigger. Unexpected.";
            });
    }
    TTimestamp from = reference;
    from -= Pretrigger;
    TTimestamp to = reference;
    to += Posttrigger;
    // With the last window ending at 100.0, a start of 98.0 moves to 99.999995000. If the new end
    // lies before that, nothing is left to record.
    if (from < LastRecordedEnd) {
        from = LastRecordedEnd;
        from -= TTimestamp{0, 5000};
    }
    if (!(from <= to))
        return false;
    begin = from;
    end = to;
    LastRecordedEnd = to;
    return true;
}
