/*
 * Sends a block to the record store first and then walks its samples through the chunk bookkeeping
 * that writes the index rows. Between calls the open chunk lives in SampleCount, LastSample,
 * BeginTime, IndexId and ChunkIndexed, and a SampleCount of 0 means that none is open. StoreChunks
 * opens chunks and fills them; Flush writes the final end row and clears the state, so full
 * chunks, gaps, failed stores and destruction go through it. The state has no lock, so calls on
 * one saver must not overlap.
 */
#include "database/saver/TContinuousChunkingIndexDataSaver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/TLog.h"
#include "core/TScopedTimer.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TReadData.h"

namespace {

template <class Build>
void Log(TLog::Level level, Build &&build)
{
    TLog::To(TContinuousChunkingIndexDataSaver::LoggerName, level, std::forward<Build>(build));
}

TTimestamp TimeOf(const TSample &sample)
{
    return TTimestamp{sample.Seconds, sample.Nanoseconds};
}

}  // namespace

TContinuousChunkingIndexDataSaver::TContinuousChunkingIndexDataSaver(IDatabase *database, uint32_t chunkSize,
                                                                     const TStoringProgress::TStream &stream,
                                                                     TStoringProgress &progress)
    : Database(database), ChunkSize(chunkSize == 0 ? 1 : chunkSize), Mark(progress, stream)
{
    Log(TLog::DEBUG, [](std::ostream &text) { text << "CTOR: Continuous chunking index data saver"; });
    Log(TLog::DEBUG, [&](std::ostream &text) { text << "database: " << static_cast<const void *>(Database); });
    // A chunk of no samples would never advance.
    if (chunkSize == 0)
        Log(TLog::WARN, [](std::ostream &text) { text << "Chunk size 0 is not usable, taking 1"; });
}

// The borrowed database must still be alive here, as Flush may send a last row. Mark is destroyed
// after this body, so the capability counts as storing until that row has gone out.
TContinuousChunkingIndexDataSaver::~TContinuousChunkingIndexDataSaver()
{
    Log(TLog::DEBUG, [](std::ostream &text) { text << "DTOR: Continuous chunking index data saver"; });
    Flush();
}

bool TContinuousChunkingIndexDataSaver::Save(TReadData *block)
{
    int32_t id = block->CapabilityId;
    // Samples is capped by the buffer's capacity, so 12 announced samples in a buffer of 10 count
    // as 10; a null buffer counts as 0.
    int32_t count = block->Buffer == nullptr ? 0 : std::min<int32_t>(block->Samples, static_cast<int32_t>(block->Capacity));
    // A block that brings losses but no samples goes to the record store and leaves the open chunk
    // as it is.
    if (count <= 0) {
        if (block->LostSamples != 0) {
            std::vector<TReadData *> blocks{block};
            Database->StoreRecordData(blocks);
        }
        return true;
    }
    bool stored;
    {
        std::string label = "\033[31mData Storage: CI: " + std::to_string(id) + " (" + std::to_string(count) + ", " +
                            std::to_string(count * 20 / 1024) + "kB)\033[0;39m";
        // The timer is given a pointer into label, so label is declared first and outlives it. The
        // braces end the timer right after the store.
        TScopedTimer timer(label.c_str(), TimerName);
        std::vector<TReadData *> blocks{block};
        stored = Database->StoreRecordData(blocks);
    }
    Mark.Handed(*block);
    if (!stored) {
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Unable to store " << count << " samples of capability " << id << ", chunk closed";
        });
        // SampleCount does not include the refused samples yet, so the final row ends at the last
        // sample handled before them.
        Flush();
        return false;
    }
    if (block->LostSamples > 0) {
        Log(TLog::WARN, [&](std::ostream &text) { text << "Lost (cap_id:" << id << "): " << block->LostSamples; });
        // The gap ends the chunk; left open, its row would never be final.
        if (SampleCount != 0)
            Flush();
    }
    std::string label = "\033[34mIndex Information Storage: CI: " + std::to_string(id) + "\033[0;39m";
    TScopedTimer timer(label.c_str(), TimerName);
    StoreChunks(id, static_cast<uint32_t>(count), block->Buffer);
    return true;
}

// With a chunk size of 10 and no chunk open, 25 samples close two chunks of 10 and leave a third
// open at 5 with an interim row. Five more then find a room of 5, which is not above the count, so
// that chunk closes with a final row and no interim one.
void TContinuousChunkingIndexDataSaver::StoreChunks(int32_t capabilityId, uint32_t count, const TSample *samples)
{
    while (count > 0) {
        if (SampleCount == 0)
            StoreBeginIndexData(samples[0], capabilityId);
        // At least 1, because a full chunk is flushed back to a SampleCount of 0; the subtraction
        // cannot wrap and each pass uses up samples.
        uint32_t room = ChunkSize - SampleCount;
        if (room > count) {
            SampleCount += count;
            LastSample = samples[count - 1];
            StoreEndIndexData(LastSample, false);
            return;
        }
        // Set before Flush, which sends these two values as the final row's size and end time.
        SampleCount = ChunkSize;
        LastSample = samples[room - 1];
        Flush();
        samples += room;
        count -= room;
    }
}

void TContinuousChunkingIndexDataSaver::StoreBeginIndexData(const TSample &first, int32_t capabilityId)
{
    BeginTime = TimeOf(first);
    TIndexData row;
    row.Kind = TIndexData::Open;
    row.CapabilityId = capabilityId;
    row.IndexId = IndexId;
    row.Begin = BeginTime;
    std::vector<TIndexData *> rows{&row};
    // The database writes the new row's id into row. On a refusal IndexId keeps the previous
    // chunk's id, and ChunkIndexed is what holds back end rows for it.
    ChunkIndexed = Database->StoreIndexData(rows);
    if (ChunkIndexed)
        IndexId = row.IndexId;
    else
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Begin index row of capability " << capabilityId << " refused, the chunk stays without index";
        });
}

void TContinuousChunkingIndexDataSaver::StoreEndIndexData(const TSample &last, bool final)
{
    if (!ChunkIndexed)
        return;
    TTimestamp end = TimeOf(last);
    // Times out of order are reported, yet the row is still written.
    if (BeginTime > end)
        Log(TLog::ERROR, [&](std::ostream &text) {
            text << "Begin time (" << BeginTime << ") is higher than End time(" << end << ")";
        });
    TIndexData row;
    row.Kind = TIndexData::Close;
    row.IndexId = IndexId;
    row.DataSize = SampleCount;
    row.End = end;
    row.Flag = final;
    std::vector<TIndexData *> rows{&row};
    Database->StoreIndexData(rows);
}

void TContinuousChunkingIndexDataSaver::Flush()
{
    if (SampleCount == 0) {
        Log(TLog::DEBUG, [](std::ostream &text) { text << "Index data saver didn't save anything - high system load?"; });
        return;
    }
    // Comes before the reset, because the end row is built from SampleCount and is skipped once
    // ChunkIndexed is false.
    StoreEndIndexData(LastSample, true);
    SampleCount = 0;
    ChunkIndexed = false;
}
