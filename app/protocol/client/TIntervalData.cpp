/*
 * Keeps a capability's interval list ordered while new intervals are merged in. ApplyInterval
 * walks the entries from the front, lets ClassifyOverlap compare the current one with the interval
 * in hand and then extends, inserts or moves on. The list is logged before and after.
 */
#include "protocol/client/TIntervalData.h"

#include "core/TLog.h"

static const char *const Logger = "cv2app.datatypes.interval_data";
static const char *const Blue = "\033[34m";
static const char *const Cyan = "\033[36m";
static const char *const Red = "\033[31m";

void TIntervalData::ApplyInterval(TIntervalData &list, const TInterval &interval)
{
    TInterval applied = interval;
    TInterval merged;
    int overlap = TInterval::Uncovered;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) {
        text << Blue << "Starting State: " << list << TLog::Reset << Cyan << "Applying Interval: " << applied;
    });

    std::deque<TInterval> &entries = list.Intervals;
    std::size_t at = 0;
    while (at < entries.size()) {
        TInterval &entry = entries[at];
        overlap = entry.ClassifyOverlap(applied, merged);
        // With <0, 10> and <20, 30> stored, applying <5, 25> makes the first entry <0, 25>; <20,
        // 30> is taken out and applied again, giving <0, 30>.
        if (overlap == TInterval::Extends) {
            entry = merged;
            if (at + 1 == entries.size()) {
                ++at;
                break;
            }
            // The extended entry may now reach into the next one: take that
            // one out and apply it to the extended entry in its place.
            applied = entries[at + 1];
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            continue;
        }
        if (overlap == TInterval::Inside)
            break;
        if (overlap == TInterval::Apart) {
            // The list is ordered, so the first entry that begins after the applied end marks the
            // place to insert.
            if (applied.EndsBefore(entry.Begin)) {
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), applied);
                break;
            }
            ++at;
            continue;
        }
        TLog::To(Logger, TLog::FATAL, [&](std::ostream &text) {
            text << "Invalid Overlapping for timestamps: \n\tInterval 1: " << entry << "\n\tInterval 2: "
                 << applied;
        });
        ++at;
    }
    // Both tests are needed: extending the last entry also leaves the index at the end, but its
    // data are already merged.
    if (overlap == TInterval::Apart && at == entries.size())
        entries.push_back(applied);

    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &text) { text << Red << "Result State: " << list; });
}

std::ostream &operator<<(std::ostream &out, const TIntervalData &list)
{
    const char *separator = "";
    for (const TInterval &interval : list.Intervals) {
        out << separator << interval;
        separator = ", ";
    }
    return out;
}
