// Stores every block and keeps index rows for the stream: the continuous
// samples are cut into chunks of at most ChunkSize samples; a chunk gets a
// begin row when it opens, an interim end row (running count, end time)
// after every block and a final end row when it is full, when lost samples
// break the stream, or at a flush. A chunk whose begin row was refused gets
// no end rows, so an update never lands on another chunk's row. Tells the
// storing progress how far its capability has come.
#ifndef CV2APP_DATABASE_SAVER_TCONTINUOUSCHUNKINGINDEXDATASAVER_H
#define CV2APP_DATABASE_SAVER_TCONTINUOUSCHUNKINGINDEXDATASAVER_H

#include <cstdint>

#include "database/saver/IDataSaver.h"
#include "database/saver/TStoringProgress.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTimestamp.h"

class IDatabase;

class TContinuousChunkingIndexDataSaver : public IDataSaver {
public:
    static constexpr const char *LoggerName = "cv2app.database.saver.continuous_chunking_index_data_saver";
    static constexpr const char *TimerName = "continuous_chunking_index_data_saver";

    // The database is borrowed; the stream counts in the progress from now.
    // A chunk size of 0 is taken as 1.
    TContinuousChunkingIndexDataSaver(IDatabase *database, uint32_t chunkSize, const TStoringProgress::TStream &stream,
                                      TStoringProgress &progress = TStoringProgress::Shared());
    // Closes the open chunk.
    ~TContinuousChunkingIndexDataSaver() override;
    TContinuousChunkingIndexDataSaver(const TContinuousChunkingIndexDataSaver &) = delete;
    TContinuousChunkingIndexDataSaver &operator=(const TContinuousChunkingIndexDataSaver &) = delete;

    // False when the record store failed; the open chunk is then closed, as
    // its samples stop there.
    bool Save(TReadData *block) override;
    // Sends the open chunk's final end row.
    void Flush() override;

    uint32_t GetChunkSize() const { return ChunkSize; }

private:
    void StoreChunks(int32_t capabilityId, uint32_t count, const TSample *samples);
    void StoreBeginIndexData(const TSample &first, int32_t capabilityId);
    void StoreEndIndexData(const TSample &last, bool final);

    IDatabase *Database;
    TSample LastSample;
    uint32_t ChunkSize;
    uint32_t SampleCount = 0;
    int32_t IndexId = 0;
    TTimestamp BeginTime;
    // False while the open chunk has no row of its own.
    bool ChunkIndexed = false;
    TStoringProgress::TSaverMark Mark;
};

#endif
