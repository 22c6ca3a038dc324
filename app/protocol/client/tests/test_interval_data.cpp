// Merging a requested interval into the list of stored intervals.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "TLogCapture.h"
#include "protocol/client/TIntervalData.h"

namespace {

struct Span { int begin; int end; };

// Builds the list exactly as given, in that order and with zero nanoseconds. It bypasses
// ApplyInterval, so nothing is merged or sorted on the way in.
TIntervalData List(const std::vector<Span> &spans)
{
    TIntervalData list;
    for (const Span &s : spans)
        list.Intervals.push_back(TInterval(s.begin, 0, s.end, 0));
    return list;
}

std::string Text(const TIntervalData &list)
{
    std::ostringstream out;
    out << list;
    return out.str();
}

TEST(IntervalData, ApplyIntervalTable)
{
    struct Case { std::vector<Span> before; Span applied; const char *after; };
    // An empty list stays empty, as the first row shows. Bounds that touch count as overlap, so
    // {20, 30} closes the gap between {10, 20} and {30, 40} to give <10.0, 40.0>. An interval
    // lying inside a gap, such as {22, 28}, is inserted at its place and the order by time is
    // kept.
    const Case cases[] = {
        {{}, {1, 2}, ""},
        {{{10, 20}, {30, 40}}, {50, 60}, "<10.0, 20.0>, <30.0, 40.0>, <50.0, 60.0>"},
        {{{10, 20}, {30, 40}}, {1, 5}, "<1.0, 5.0>, <10.0, 20.0>, <30.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {12, 18}, "<10.0, 20.0>, <30.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {15, 25}, "<10.0, 25.0>, <30.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {15, 35}, "<10.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {20, 30}, "<10.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {22, 28}, "<10.0, 20.0>, <22.0, 28.0>, <30.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {10, 20}, "<10.0, 20.0>, <30.0, 40.0>"},
        {{{10, 20}, {30, 40}}, {30, 45}, "<10.0, 20.0>, <30.0, 45.0>"},
        {{{10, 20}, {30, 40}, {50, 60}}, {15, 100}, "<10.0, 100.0>, <50.0, 60.0>"},
        {{{10, 20}, {30, 40}, {50, 60}}, {42, 48}, "<10.0, 20.0>, <30.0, 40.0>, <42.0, 48.0>, <50.0, 60.0>"},
    };
    for (const Case &c : cases) {
        TIntervalData list = List(c.before);
        // Taken before the call, because ApplyInterval changes the list in place and a failure
        // message needs the earlier state.
        const std::string start = Text(list);
        TIntervalData::ApplyInterval(list, TInterval(c.applied.begin, 0, c.applied.end, 0));
        EXPECT_EQ(Text(list), c.after) << start << " + <" << c.applied.begin << ", " << c.applied.end << ">";
    }
}

TEST(IntervalData, UncoveredOverlapIsLoggedAndSkipped)
{
    // Must exist before ApplyInterval runs, so that its log records are captured.
    TLogCapture capture;
    TIntervalData list = List({{10, 20}});
    // The new interval begins before the stored one and ends inside it. The list stays as it was,
    // and the log gets one fatal record with both intervals and the list before and after.
    TIntervalData::ApplyInterval(list, TInterval(5, 0, 15, 0));
    EXPECT_EQ(Text(list), "<10.0, 20.0>");
    EXPECT_EQ(capture.Count("cv2app.datatypes.interval_data|FATAL|"), 1);
    EXPECT_EQ(capture.Count("Invalid Overlapping for timestamps: \n\tInterval 1: <10.0, 20.0>\n\tInterval 2: "
                            "<5.0, 15.0>"),
              1);
    EXPECT_EQ(capture.Count("Starting State: <10.0, 20.0>"), 1);
    EXPECT_EQ(capture.Count("Result State: <10.0, 20.0>"), 1);
}

TEST(IntervalData, NanosecondsTakePartInTheMerge)
{
    TIntervalData list;
    list.Intervals.push_back(TInterval(10, 0, 20, 500));
    // The start 20.000000400 lies 100 ns before the stored end 20.000000500, so the two overlap
    // and become one interval ending at 30.0.
    TIntervalData::ApplyInterval(list, TInterval(20, 400, 30, 0));
    EXPECT_EQ(Text(list), "<10.0, 30.0>");
    TIntervalData::ApplyInterval(list, TInterval(30, 1, 31, 0));
    EXPECT_EQ(Text(list), "<10.0, 30.0>, <30.000000001, 31.0>") << "a gap of one nanosecond keeps them apart";
}

// An empty list gives an empty text, and the separator stands between intervals, not after the
// last one.
TEST(IntervalData, TextForms)
{
    EXPECT_EQ(Text(List({})), "");
    EXPECT_EQ(Text(List({{10, 20}})), "<10.0, 20.0>");
    EXPECT_EQ(Text(List({{10, 20}, {30, 40}})), "<10.0, 20.0>, <30.0, 40.0>");
}

}  // namespace
