// Test helpers of the buffering layer: the whole chain (buffering layer
// over the file storage over the SQLite data database) on a temporary
// directory, a measurement with capabilities stored through it, a bounded
// wait for what the worker does in the background, and the rows of a
// listing as text.
#ifndef CV2APP_DATABASE_BUFFERING_LAYER_TESTS_TBUFFEREDCHAIN_H
#define CV2APP_DATABASE_BUFFERING_LAYER_TESTS_TBUFFEREDCHAIN_H

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TDataDatabaseFixture.h"
#include "TTestDirectory.h"
#include "database/buffering_layer/TBufferingLayerLimits.h"
#include "database/buffering_layer/TBufferingLayer.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "protocol/client/TRecordListData.h"

// Polls for up to 20 s.
inline bool Eventually(const std::function<bool()> &condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Every index row of a listing, "begin end size" in whole seconds.
inline std::vector<std::string> ListedRows(const TRecordListData &result)
{
    std::vector<std::string> rows;
    for (const TCollectionIndexData &collection : result.Collections)
        for (const TEntityIndexData &entity : collection.Entities)
            for (const TIndexData &row : entity.Indices) {
                std::ostringstream text;
                text << row.Begin.Seconds << ' ' << row.End.Seconds << ' ' << row.DataSize;
                rows.push_back(text.str());
            }
    return rows;
}

class TBufferedChain {
public:
    explicit TBufferedChain(const std::string &directory, int busyLimitMilliseconds = 5000)
        : DatabasePath(directory + "/data.db"), Files(directory + "/files"), BusyLimit(busyLimitMilliseconds)
    {
    }
    TBufferingLayer *Make(const TBufferingLayerLimits &limits, IThreadManager *threads = nullptr,
                          ILED *led = nullptr)
    {
        return new TBufferingLayer(new TFileStorage(new TFastSQLiteDatabase(DatabasePath, BusyLimit), Files.c_str()),
                                   limits, threads, led);
    }
    // A starting run with one capability per entity of collection "u".
    static std::vector<int> AddMeasurement(IDatabase *database, const std::string &name, int entities)
    {
        EXPECT_TRUE(database->StoreMeasurement(Measurement(name, "1", "starting")));
        std::vector<TCapabilityData> rows;
        for (int i = 0; i < entities; ++i)
            rows.push_back(Capability(i + 1, "u", i + 1));
        EXPECT_TRUE(database->StoreCapabilities(rows, name.c_str(), "1"));
        std::vector<int> ids;
        for (const TCapabilityData &row : rows)
            ids.push_back(row.CapabilityId);
        return ids;
    }
    // -1 while the worker holds the database.
    int EventCount(const std::string &where = "1") const
    {
        std::string count = QueryOne(DatabasePath, "SELECT COUNT(*) FROM Event WHERE " + where);
        return count.empty() || count[0] == 'E' ? -1 : std::stoi(count);
    }
    std::string File(const std::string &name) const { return Files + "/" + name; }

    std::string DatabasePath;
    std::string Files;
    int BusyLimit;
};

#endif
