/*
 * Writes each record block and index row it is given to Calls as a line of text, so tests can
 * compare content and order in one step. The failure switches act after the line is written, so
 * refused calls show up as well.
 */
#include "TRecordingDatabase.h"

#include "protocol/client/TIndexData.h"
#include "protocol/client/TReadData.h"

bool TRecordingDatabase::StoreRecordData(std::vector<TReadData *> &records)
{
    for (TReadData *block : records)
        Calls.push_back("records " + std::to_string(block->CapabilityId) + " " + std::to_string(block->Samples) + " " +
                        std::to_string(block->LostSamples));
    return !FailRecords;
}

bool TRecordingDatabase::StoreIndexData(std::vector<TIndexData *> &entries)
{
    for (TIndexData *row : entries) {
        if (row->Kind == TIndexData::Open) {
            Calls.push_back("begin " + std::to_string(row->CapabilityId) + " " + std::to_string(row->Begin.Seconds));
            // Returns before an id is taken, so the row keeps its old IndexId and the next
            // accepted begin row gets the number this one would have had.
            if (RefuseBegin)
                return false;
            row->IndexId = NextId++;
        } else {
            Calls.push_back("end " + std::to_string(row->IndexId) + " " + std::to_string(row->DataSize) + " " +
                            std::to_string(row->End.Seconds) + (row->Flag ? " final" : " interim"));
        }
    }
    return true;
}

TReadData SecondsBlock(int capabilityId, int firstSecond, int count, int lost)
{
    TReadData block;
    block.Reserve(static_cast<uint32_t>(count));
    block.CapabilityId = capabilityId;
    block.Samples = count;
    block.LostSamples = lost;
    for (int k = 0; k < count; ++k) {
        // Resets the sample first, so fields not set here hold their defaults.
        block.Buffer[k] = TSample();
        block.Buffer[k].Value = firstSecond + k;
        block.Buffer[k].Seconds = firstSecond + k;
    }
    return block;
}
