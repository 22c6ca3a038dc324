// Test helpers of the data database: records built in one line, an
// outside connection to the same file, a reply that records what the
// storage announces, and a fixture with a database on a temporary file.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TESTS_TDATADATABASEFIXTURE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TESTS_TDATADATABASEFIXTURE_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "TTestDirectory.h"
#include "database/optimized_sqlite/IDataReply.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TSample.h"
#include "protocol/client/TTriggerData.h"

TMeasurementInfo Measurement(const std::string &name, const std::string &version, const std::string &state);
TCapabilityData Capability(int handle, const std::string &collection, int entity);
TTimestamp Time(int seconds, int nanoseconds);
TEventData Event(int triggerId, int seconds, int nanoseconds, double value);
// A sample request of version "1" for the collections, all entities.
TRecordDataRequest SampleRequest(const std::string &name, TTimestamp begin, TTimestamp end,
                                 const std::vector<std::string> &collections);

// Runs SQL on a connection of its own, as another process would.
class TOutsideConnection {
public:
    explicit TOutsideConnection(const std::string &path) { sqlite3_open(path.c_str(), &Db); }
    ~TOutsideConnection() { sqlite3_close(Db); }
    TOutsideConnection(const TOutsideConnection &) = delete;
    TOutsideConnection &operator=(const TOutsideConnection &) = delete;
    bool Run(const std::string &sql) { return sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *Db = nullptr;
};

struct TRecordedSample {
    std::string Collection;
    int Entity;
    double Value;
    int Seconds;
};

// Records what the storage announces, in order.
class TRecordingReply : public IDataReply {
public:
    bool Begin() override { return true; }
    bool End() override { return true; }
    void SetEntity(int entity) override;
    void SetCollection(const char *collection) override;
    void AddSample(TSample *sample) override;

    std::vector<std::string> Calls;
    std::vector<TRecordedSample> Samples;
    std::string Collection;
    int Entity = -1;
};

class DataDatabase : public ::testing::Test {
protected:
    DataDatabase() : Path(Directory.Path("data.db")), Database(new TFastSQLiteDatabase(Path, 50)) {}
    ~DataDatabase() override { delete Database; }

    std::string One(const std::string &sql) { return QueryOne(Path, sql); }

    // A started run with one flagged trigger (id written back) whose action
    // registers capability handle 7 in the given collection.
    int StartWithTrigger(const std::string &name, const std::string &collection, int entity);
    // One more flagged trigger of the starting run, its action registering
    // capabilityHandle; gives the trigger id.
    int AddTrigger(const std::string &name, int handle, const std::string &collection, int entity,
                   int capabilityHandle);

    TTestDirectory Directory;
    std::string Path;
    TFastSQLiteDatabase *Database;
};

#endif
