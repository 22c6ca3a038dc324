// Defaults, behaviour and text forms of the daemon, storage and request records.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "TLogCapture.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TCapabilityDataIdentity.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/client/TMeasurementData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TTransientStatus.h"
#include "protocol/client/TTriggerActionData.h"
#include "protocol/client/TTriggerData.h"
#include "protocol/client/TTriggerRecordListData.h"

namespace {

template <class T> std::string Text(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Sets the fields that vary in the table below and leaves the others at their defaults.
TEventData Event(int type, uint32_t flags, TTimestamp start, TTimestamp duration)
{
    TEventData event;
    event.TriggerType = type;
    event.Flags = flags;
    event.Start = start;
    event.Duration = duration;
    return event;
}

TTriggerActionData Action(TTimestamp pre, TTimestamp post)
{
    TTriggerActionData action;
    action.Pretrigger = pre;
    action.Posttrigger = post;
    return action;
}

TEST(TriggerActionData, RecordWindowAroundTheEvent)
{
    // One capture spans the whole table, so the counts at the end cover all rows together.
    TLogCapture capture;
    struct Case { int type; uint32_t flags; TTimestamp start; TTimestamp lastEnd; bool ok;
                  TTimestamp begin; TTimestamp end; TTimestamp lastAfter; };
    // The window runs from 1 s before the reference to 2 s after it. The reference is the start,
    // or start plus duration when flag 8 is set: 100 + 0.5 gives 99.5 to 102.5. A begin before the
    // last recorded end moves to 5000 ns before that end, so with 101.0 it becomes 100.999995. If
    // the whole window lies before the last end, the call fails.
    const Case cases[] = {
        {0, 0, {100, 0}, {0, 0}, true, {99, 0}, {102, 0}, {102, 0}},
        {0, 8, {100, 0}, {0, 0}, true, {99, 500000000}, {102, 500000000}, {102, 500000000}},
        {3, 8 | 1, {100, 0}, {0, 0}, true, {99, 500000000}, {102, 500000000}, {102, 500000000}},
        {0, 0, {100, 500000000}, {101, 0}, true, {100, 999995000}, {102, 500000000}, {102, 500000000}},
        {0, 0, {100, 0}, {105, 0}, false, {-1, -1}, {-1, -1}, {105, 0}},
        // An end flag with a type outside the table: the start is the reference.
        {11, 8, {100, 0}, {0, 0}, true, {99, 0}, {102, 0}, {102, 0}},
    };
    for (const Case &c : cases) {
        TTriggerActionData action = Action({1, 0}, {2, 0});
        action.LastRecordedEnd = c.lastEnd;
        // Values no valid window would have. They show that begin and end stay untouched when the
        // call returns false.
        TTimestamp begin{-1, -1}, end{-1, -1};
        EXPECT_EQ(action.ComputeRecordWindow(Event(c.type, c.flags, c.start, {0, 500000000}), begin, end), c.ok)
            << "type " << c.type << " at " << Text(c.start);
        EXPECT_EQ(begin, c.begin) << Text(begin);
        EXPECT_EQ(end, c.end) << Text(end);
        // On success the end of the window becomes the last recorded end and so limits the next
        // event. On failure it keeps its value, 105 in the fifth row.
        EXPECT_EQ(action.LastRecordedEnd, c.lastAfter);
    }
    // Just one row, type 11 with flag 8, may log an error. It still gets a window, counted from
    // the start.
    EXPECT_EQ(capture.Count("cv2app.datatypes.trigger_action_data|ERROR|"), 1);
    EXPECT_EQ(capture.Count("We have EVFLAG_END with invalid type of trigger. Unexpected."), 1);
}

TEST(TriggerActionData, ErrorFieldsAreThoseOfItsCapabilityPart)
{
    TTriggerActionData action;
    action.ErrorCode = 14;
    action.ErrorText = "refused";
    TTriggerActionData copy = action;
    copy.ErrorCode = 3;
    EXPECT_EQ(action.ErrorCode, 14);
    // Reading through the base class shows that there is a single ErrorCode. A second field of
    // that name in the derived class would leave the base one unchanged by the assignment above.
    EXPECT_EQ(static_cast<TCapabilityData &>(copy).ErrorCode, 3);
    EXPECT_EQ(copy.ErrorText, "refused");
    EXPECT_EQ(action.PosttriggerSamples, -1);
}

TEST(CapabilityData, DefaultsAndIndependence)
{
    TCapabilityData c;
    EXPECT_EQ(c.Entity, -1);
    EXPECT_TRUE(c.Store);
    // The largest 32-bit unsigned value, 2^32 - 1.
    EXPECT_EQ(c.MaximumSamples, 4294967295u);
    EXPECT_TRUE(c.IsIndependent());
    // Pointers to members let the loop set one flag at a time on a fresh record, so each flag
    // alone is shown to end independence.
    for (bool TCapabilityData::*flag : {&TCapabilityData::ChannelIsReference, &TCapabilityData::SubIndex0IsReference,
                                         &TCapabilityData::SubIndex1IsReference}) {
        TCapabilityData d;
        d.*flag = true;
        EXPECT_FALSE(d.IsIndependent());
    }
}

TEST(TriggerData, Defaults)
{
    TTriggerData trigger;
    EXPECT_EQ(trigger.Entity, -1);
    EXPECT_TRUE(trigger.Store);
    EXPECT_EQ(trigger.Daemon, nullptr);
}

TEST(ReadData, BufferCopiesAndSizes)
{
    TReadData block;
    EXPECT_EQ(block.Capacity, 5u);
    // 32 bytes for the record and 20 for each sample slot: 32 + 5 * 20 = 132.
    EXPECT_EQ(block.GetSize(), 132);
    ASSERT_TRUE(block.Reserve(40));
    EXPECT_EQ(block.Capacity, 40u);
    block.Samples = 3;
    block.Handle = 9;
    block.CapabilityId = 4;
    block.FirstTime = {10, 20};
    for (int i = 0; i < 3; ++i)
        block.Buffer[i].Value = 1.5 * i;
    // A copy gets room for the samples in use, not for the whole capacity: 3 slots instead of 40,
    // which gives 32 + 3 * 20 = 92 bytes.
    TReadData copy(block);
    EXPECT_EQ(copy.Capacity, 3u);
    EXPECT_EQ(copy.GetSize(), 92);
    EXPECT_EQ(copy.Handle, 9u);
    EXPECT_EQ(copy.CapabilityId, 4);
    EXPECT_EQ(copy.FirstTime, (TTimestamp{10, 20}));
    // The copy must have its own buffer; a shared one would tie the two records' samples and
    // lifetimes together.
    EXPECT_NE(copy.Buffer, block.Buffer);
    EXPECT_DOUBLE_EQ(copy.Buffer[2].Value, 3.0);
    TReadData assigned;
    assigned = copy;
    // Assigning a record to itself must keep its samples. An assignment that released the old
    // buffer before copying would lose them.
    assigned = assigned;
    EXPECT_EQ(assigned.Capacity, 3u);
    EXPECT_DOUBLE_EQ(assigned.Buffer[1].Value, 1.5);
    EXPECT_TRUE(block.Reserve(10)) << "never shrinks";
    EXPECT_EQ(block.Capacity, 40u);
    TReadData empty;
    empty.Samples = 0;
    TReadData emptyCopy(empty);
    // With no samples in use the copy has no slots, and just the 32 bytes of the record are left.
    EXPECT_EQ(emptyCopy.GetSize(), 32);
}

TEST(ReadData, SampleTextForm)
{
    TSample s;
    s.Value = 1.0;
    s.Seconds = 10;
    s.Nanoseconds = 20;
    s.Status = 255;
    // Seconds and nanoseconds appear in hex and decimal, so 10 becomes 0xa|10. The status appears
    // in hex alone.
    EXPECT_EQ(Text(s), "[val(1),sec(0xa|10),ns(0x14|20),st(0xff)]");
}

TEST(DaemonFlags, GetSetClear)
{
    TDaemonFlags flags(3);
    EXPECT_EQ(flags.Get(1), 1u);
    EXPECT_EQ(flags.Get(2), 1u);
    // Get shifts the masked bits down to the lowest bit of the mask. For the value 3 and mask 6
    // that is 3 & 6 = 2, shifted by one to 1; below, the value 12 with mask 12 gives 3.
    EXPECT_EQ(flags.Get(6), 1u);
    flags.Clear(1);
    EXPECT_EQ(flags.Get(1), 0u);
    EXPECT_EQ(flags.GetValue(), 2);
    flags.Set(1);
    EXPECT_EQ(flags.GetValue(), 3);
    flags.SetValue(12);
    EXPECT_EQ(flags.Get(12), 3u);
    EXPECT_EQ(TDaemonFlags().GetValue(), 0);
}

TEST(TransientStatus, StateTextInBitOrder)
{
    struct Case { int state; bool any; const char *text; };
    // The bits 1, 2, 4 and 8 stand for power_up, armed, triggered and ready, so 5 = 1 + 4 names
    // the first and third. The value 16 has none of these bits and gives no text and false.
    const Case cases[] = {{0, false, ""}, {5, true, "power_up triggered "}, {15, true, "power_up armed triggered ready "},
                          {16, false, ""}};
    for (const Case &c : cases) {
        TTransientStatus status;
        status.State = c.state;
        // The text already in the string must survive, since GetStateText appends to it.
        std::string text = "x:";
        EXPECT_EQ(status.GetStateText(text), c.any);
        EXPECT_EQ(text, std::string("x:") + c.text);
    }
}

TEST(Records, TextForms)
{
    TEventData event;
    event.Handle = 12;
    event.TriggerHandle = 3;
    event.TriggerId = 7;
    event.Flags = 8;
    event.DataSize = 24;
    event.Start = {1234, 5000};
    // The nanoseconds are padded to nine digits, so 5000 prints as 000005000.
    EXPECT_EQ(Text(event), "EventData[H(12), TT(0), TH(3), TI(7), SEH(0), F(8), DS(24), ST(1234.000005000)]");
    EXPECT_EQ(event.GetSize(), 60);

    EXPECT_EQ(Text(TDataSpec()), "spec[ci(0), m(), v(), co(), en(-1)]");
    // The fourth argument is text but appears as the number in en(2), while the last argument goes
    // to ci. Without them the fields stay at -1 and 0.
    EXPECT_EQ(Text(TDataSpec("m", "1", "c", "2", 9)), "spec[ci(9), m(m), v(1), co(c), en(2)]");
    EXPECT_EQ(Text(TDataSpec("m", "1")), "spec[ci(0), m(m), v(1), co(), en(-1)]");
    EXPECT_EQ(Text(TDataSpec(5)), "spec[ci(5), m(), v(), co(), en(-1)]");

    EXPECT_EQ(Text(TIndexData()), "[CI(0), II(0), DS(0), Beg(0.0), End(0.0)]");

    TReadWriteSpecification spec;
    spec.CapabilityHandle = 4;
    spec.IntervalData.Intervals.push_back(TInterval(10, 0, 20, 0));
    EXPECT_EQ(Text(spec), "CapabilityHandle(4), AccessMethodFirst(0), AccessMethodNext(0), SamplesToRead(0), "
                          "SamplesCount(-1), CapabilityId(0), IntervalData(<10.0, 20.0>), DataSaver(0), "
                          "ResetLostSamplesBeforePretrigger(1)");

    TInterconnectionTableData table;
    table.ChannelMask = "7";
    table.DcMask = "0";
    table.Channels = 2;
    table.Offsets = {0.5, 1};
    // Five values for two channels, so the rows are 1 0, 0 1 and an incomplete last row with just
    // the 2. With zero channels there is no row length, and all values go on one line.
    table.Matrix = {1, 0, 0, 1, 2};
    EXPECT_EQ(Text(table), "ITD:[Mask(7), DcMask(0), Channels(2), Offsets(0.5 1 ), Matrix:\n1\t0\t\n0\t1\t\n2\t\n]");
    table.Channels = 0;
    EXPECT_EQ(Text(table), "ITD:[Mask(7), DcMask(0), Channels(0), Offsets(0.5 1 ), Matrix:\n1\t0\t0\t1\t2\t\n]");
}

TEST(Records, ReadWriteSpecificationFoundByHandle)
{
    std::vector<TReadWriteSpecification> specs(3);
    for (int i = 0; i < 3; ++i)
        specs[i].CapabilityHandle = 10 + i;
    // The handles are 10, 11 and 12, so 11 is found at index 1, and 9 matches none and gives the
    // end of the list.
    auto found = std::find_if(specs.begin(), specs.end(), THandlePredicate(11));
    ASSERT_NE(found, specs.end());
    EXPECT_EQ(found - specs.begin(), 1);
    EXPECT_EQ(std::find_if(specs.begin(), specs.end(), THandlePredicate(9)), specs.end());
}

// A new TMeasurementInfo already has texts for its state and description, whereas the name and
// settings of a new TMeasurementData are empty. A check for an empty description would therefore
// not detect an unset one.
TEST(Records, StorageDefaults)
{
    EXPECT_EQ(TEntityIndexData().Entity, -1);
    EXPECT_EQ(TEntityEventData().Entity, -1);
    TMeasurementInfo info;
    EXPECT_EQ(info.State, "active");
    EXPECT_EQ(info.Description, "No description provided");
    TMeasurementData data;
    EXPECT_TRUE(data.Name.empty() && data.SettingsData.empty());
    EXPECT_FALSE(data.Flag);
}

}  // namespace
