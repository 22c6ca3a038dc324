// The data buffer: byte accounting against the watermarks, the save list,
// the removal of saved items, and the exact log texts.
#include <gtest/gtest.h>

#include "TLogCapture.h"
#include "database/buffering_layer/TBuffer.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TReadData.h"

namespace {

// Numbers the events from 0 through Value, so a test can tell which items remain and in what
// order.
std::vector<TEventData> Events(int count)
{
    std::vector<TEventData> events(count);
    for (int i = 0; i < count; ++i)
        events[i].Value = i;
    return events;
}

}  // namespace

TEST(Buffer, TheHighWatermarkAcceptsWhileAtOrBelowItAndDiscardsTheRest)
{
    TLogCapture log;
    TBuffer<TEventData> buffer("EventDataBuffer", 0, 5242880);
    TScopedLock lock(buffer.GetMutex());
    // Each event counts 60 bytes. After 87381 events the buffer holds 5242860, still within the
    // limit, so one more is taken and makes 5242920; the last is discarded.
    EXPECT_EQ(buffer.Add(Events(87383)), 1);
    EXPECT_EQ(buffer.GetByteCount(), 5242920u);
    EXPECT_EQ(buffer.GetSaveCount(), 87382);
    EXPECT_EQ(log.Count("buffer.Add.WTM|ERROR|\x1b[35mEventDataBuffer: High watermark limit 5242880 reached, "
                        "discarding item data: EventData["),
              1);
    EXPECT_EQ(log.Count("EventDataBuffer: \x1b[34mAdded 87383 item(s) to list, current items to save: 87382, "
                        "total list size: 87382, ocuppying bytes: 5242920"),
              1);

    // Two events fill the 120 bytes exactly, the third brings it to 180, and only the fourth is
    // refused.
    TBuffer<TEventData> exact("Exact", 0, 120);
    EXPECT_EQ(exact.Add(Events(2)), 0);
    EXPECT_EQ(exact.Add(Events(1)), 0) << "at the watermark one more is taken";
    EXPECT_EQ(exact.Add(Events(1)), 1);
}

TEST(Buffer, TheLowWatermarkHoldsItemsUnlessForced)
{
    TLogCapture log;
    TBuffer<TEventData> buffer("Low", 120, 1000);
    std::vector<TEventData *> list;
    {
        TScopedLock lock(buffer.GetMutex());
        buffer.Add(Events(2));
    }
    // Exactly 120 bytes still counts as not reached; the call returns true with an empty list.
    EXPECT_TRUE(buffer.GetSaveList(list, false));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log.Count("GetSaveList.WTM|DEBUG|\x1b[0;39mLow limit 120 not reached yet"), 1);
    EXPECT_TRUE(buffer.GetSaveList(list, true));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Value, 1.0);

    // Saved items count until they are removed; removal frees their bytes.
    {
        TScopedLock lock(buffer.GetMutex());
        // Marks the older of the two events. The new one brings the total to 180 bytes, and Remove
        // then frees the marked 60.
        buffer.MarkSaved(1);
        buffer.Add(Events(1));
        EXPECT_EQ(buffer.GetByteCount(), 180u);
        buffer.Remove();
        EXPECT_EQ(buffer.GetByteCount(), 120u);
        EXPECT_EQ(buffer.GetItemCount(), 2u);
        EXPECT_EQ(log.Count("Low: \x1b[31mDeleted 1 item(s) from list, bytes: 60, total bytes left: 120"), 1);
        // A second removal finds nothing marked, yet still logs its line with zero counts.
        buffer.Remove();
        EXPECT_EQ(log.Count("Low: \x1b[31mDeleted 0 item(s) from list, bytes: 0, total bytes left: 120"), 1);
    }
    std::vector<TEventData *> rest;
    buffer.GetSaveList(rest, true);
    ASSERT_EQ(rest.size(), 2u);
    // What remains is the second event of the first batch, then the one added later, whose
    // numbering restarted at 0.
    EXPECT_EQ(rest[0]->Value, 1.0);
    EXPECT_EQ(rest[1]->Value, 0.0);
}

TEST(Buffer, BlocksAreCopiedWithExactlyTheirSamples)
{
    TBuffer<TReadData> buffer("CapabilityDataBuffer", 0, 52428800);
    TReadData empty, block;
    // Room for 100 samples but only 3 in use: the copy must take its size from Samples.
    block.Reserve(100);
    block.Samples = 3;
    block.Buffer[2].Value = 7.5;
    std::vector<TReadData *> blocks{&empty, &block};
    {
        TScopedLock lock(buffer.GetMutex());
        buffer.Add(blocks);
    }
    // A block counts 32 bytes plus 20 for each sample, so the empty one adds 32 and the other 92,
    // 124 together.
    EXPECT_EQ(buffer.GetByteCount(), 32u + 3 * 20 + 32);
    // Changes the caller's block after Add; the buffered copy must still hold 7.5.
    block.Buffer[2].Value = 0;
    std::vector<TReadData *> list;
    buffer.GetSaveList(list, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Capacity, 3u);
    EXPECT_EQ(list[1]->Buffer[2].Value, 7.5);
}
