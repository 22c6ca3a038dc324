// Record retrieval by collection, entity and time window over several
// entities and collections, and the lines it logs on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "TDataDatabaseFixture.h"
#include "TLogCapture.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TRecordListData.h"
#include "protocol/client/TRecordRequest.h"
#include "protocol/client/TTriggerRecordListData.h"

namespace {

// Logger name, level and colour code as they stand before a message. Searching with the prefix
// checks that a line came from the database at the right level, not just its wording.
const std::string Debug = "cv2app.database.optimized_sqlite.fast_sqlite_database|DEBUG|\x1b[0;39m";
const std::string Error = "cv2app.database.optimized_sqlite.fast_sqlite_database|ERROR|\x1b[35m";

// An empty entity list means no restriction, so tests that leave it out get each entity of the
// collection.
TCollectionRequest Window(const std::string &collection, TTimestamp begin, TTimestamp end,
                          std::vector<int32_t> entities = {})
{
    TCollectionRequest c;
    c.Collection = collection;
    c.Begin = begin;
    c.End = end;
    c.Entities = std::move(entities);
    return c;
}

// Name and version are fixed to the run that the fixture starts; tests vary only the collections.
TRecordRequest Request(std::vector<TCollectionRequest> collections)
{
    TRecordRequest request;
    request.MeasurementName = "grid";
    request.MeasurementVersion = "1";
    request.Collections = std::move(collections);
    return request;
}

// "entity@seconds.nanoseconds" per event, collection by collection.
std::vector<std::string> Listed(const TTriggerRecordListData &result)
{
    std::vector<std::string> listed;
    for (const TCollectionEventData &c : result.Collections) {
        // The heading is written even for a collection without events. A list that lacks it
        // therefore proves that the result has no entry for that collection at all.
        listed.push_back(c.Collection + ":");
        // Nanoseconds are not padded: 100 seconds and 5 nanoseconds read "100.5", which is not
        // half a second.
        for (const TEntityEventData &e : c.Events)
            listed.push_back(std::to_string(e.Entity) + "@" + std::to_string(e.Start.Seconds) + "." +
                             std::to_string(e.Start.Nanoseconds));
    }
    return listed;
}

class RecordRetrieval : public DataDatabase {
protected:
    // Run "grid" with triggers and capabilities for dips 2, dips 5 and
    // swells 2. Events are stored out of time order on purpose.
    RecordRetrieval()
    {
        // StartWithTrigger comes first, as it starts the run that the other two triggers are added
        // to. The capabilities are later found by their handles: 7 for dips 2, 8 for dips 5 and 10
        // for swells 2.
        Dips2 = StartWithTrigger("grid", "dips", 2);
        Dips5 = AddTrigger("grid", 6, "dips", 5, 8);
        Swells2 = AddTrigger("grid", 9, "swells", 2, 10);
        std::vector<TEventData> events{Event(Dips5, 150, 0, 1), Event(Dips2, 120, 0, 2), Event(Dips2, 110, 0, 3),
                                       Event(Swells2, 130, 0, 4), Event(Dips5, 100, 5, 5)};
        EXPECT_TRUE(Database->StoreEventData(events));
    }
    // Stored samples and index rows refer to the capability's row id, while the fixture knows only
    // its handle. std::stoi throws if the query gives no number, which ends the test at an unknown
    // handle.
    int CapabilityOf(int handle)
    {
        return std::stoi(One("SELECT Id FROM Capability WHERE CapabilityHandle=" + std::to_string(handle)));
    }
    void StoreIndex(int capabilityId, TTimestamp begin, TTimestamp end)
    {
        TIndexData index;
        index.Kind = TIndexData::Complete;
        index.CapabilityId = capabilityId;
        index.Begin = begin;
        index.End = end;
        index.DataSize = 20;
        // The list holds a pointer to a local object, so the entry lives only until this function
        // returns. A failed ASSERT likewise leaves just this helper, and the calling test runs on.
        std::vector<TIndexData *> entries{&index};
        ASSERT_TRUE(Database->StoreIndexData(entries));
    }
    // Values 0, 1, 2 ... unless given.
    void StoreSamples(int capabilityId, std::vector<TTimestamp> times, std::vector<double> values = {})
    {
        TReadData block;
        // Room must be reserved before the buffer is written. Samples then says how many of its
        // entries are filled.
        ASSERT_TRUE(block.Reserve(static_cast<uint32_t>(times.size())));
        block.CapabilityId = capabilityId;
        block.Samples = static_cast<int32_t>(times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            // Each entry is reset first, so that the fields not set below have their defaults and
            // not whatever the buffer held.
            block.Buffer[i] = TSample();
            // The default value is the sample's index, which lets a test name a delivered sample
            // by its value. Given values must be at least as many as the times, because they are
            // read by the same index.
            block.Buffer[i].Value = values.empty() ? static_cast<double>(i) : values[i];
            block.Buffer[i].Seconds = times[i].Seconds;
            block.Buffer[i].Nanoseconds = times[i].Nanoseconds;
        }
        std::vector<TReadData *> blocks{&block};
        ASSERT_TRUE(Database->StoreRecordData(blocks));
    }

    // What the trigger helpers return, used to file events under a trigger.
    int Dips2 = 0, Dips5 = 0, Swells2 = 0;
};

TEST_F(RecordRetrieval, EventsComeByCollectionThenEntityThenTime)
{
    TTriggerRecordListData result;
    result.Collections.resize(1);
    // The result already has an entry, to show that retrieval appends and does not clear.
    result.Collections[0].Collection = "earlier";
    TRecordRequest request =
        Request({Window("swells", Time(0, 0), Time(1000, 0)), Window("dips", Time(0, 0), Time(1000, 0))});
    ASSERT_TRUE(Database->GetEventData(request, result));
    EXPECT_EQ(Listed(result), (std::vector<std::string>{"earlier:", "dips:", "2@110.0", "2@120.0", "5@100.5",
                                                        "5@150.0", "swells:", "2@130.0"}));
    EXPECT_EQ(result.MeasurementName, "");  // the caller names the result
}

TEST_F(RecordRetrieval, AnEntityListKeepsOnlyItsEntities)
{
    struct Case { std::vector<int32_t> entities; std::vector<std::string> listed; };
    // The run has only entities 2 and 5 under dips, so naming both equals naming none. Entity 3
    // gives a successful call without even an entry for dips.
    const Case cases[] = {
        {{}, {"dips:", "2@110.0", "2@120.0", "5@100.5", "5@150.0"}},
        {{5}, {"dips:", "5@100.5", "5@150.0"}},
        {{2, 5}, {"dips:", "2@110.0", "2@120.0", "5@100.5", "5@150.0"}},
        {{3}, {}},
    };
    for (const Case &c : cases) {
        TTriggerRecordListData result;
        ASSERT_TRUE(Database->GetEventData(Request({Window("dips", Time(0, 0), Time(1000, 0), c.entities)}), result));
        EXPECT_EQ(Listed(result), c.listed) << c.entities.size();
    }
}

TEST_F(RecordRetrieval, EventWindowsOfEachCollectionAreClosedToTheNanosecond)
{
    struct Case { TTimestamp begin, end; std::vector<std::string> listed; };
    const Case cases[] = {
        {Time(100, 5), Time(150, 0), {"dips:", "2@110.0", "2@120.0", "5@100.5", "5@150.0"}},
        {Time(100, 6), Time(149, 999999999), {"dips:", "2@110.0", "2@120.0"}},
        {Time(150, 1), Time(100, 0), {}},  // an inverted window finds nothing
    };
    for (const Case &c : cases) {
        TTriggerRecordListData result;
        ASSERT_TRUE(Database->GetEventData(Request({Window("dips", c.begin, c.end)}), result));
        EXPECT_EQ(Listed(result), c.listed) << c.begin.Seconds << "." << c.begin.Nanoseconds;
    }
    // Each collection has its own window.
    TTriggerRecordListData result;
    // The dips window lets only second 120 through. The swells window ends at 129, a second before
    // its one event, so swells has no entry. Were the windows mixed up, 110 or another event would
    // appear.
    ASSERT_TRUE(Database->GetEventData(
        Request({Window("dips", Time(115, 0), Time(125, 0)), Window("swells", Time(0, 0), Time(129, 0))}), result));
    EXPECT_EQ(Listed(result), (std::vector<std::string>{"dips:", "2@120.0"}));
}

TEST_F(RecordRetrieval, ARequestWithoutCollectionsFailsAndTouchesNothing)
{
    TTriggerRecordListData events;
    // A marker set before the call shows that the failed request leaves the caller's result as it
    // was.
    events.MeasurementName = "kept";
    EXPECT_FALSE(Database->GetEventData(Request({}), events));
    EXPECT_TRUE(events.Collections.empty());
    EXPECT_EQ(events.MeasurementName, "kept");
    TRecordListData indices;
    EXPECT_FALSE(Database->GetIndexData(Request({}), indices));
    EXPECT_EQ(indices.MeasurementName, "");
}

// An index row counts only if it lies wholly inside the window, unlike a sample, which has a
// single time. Rows that touch a bound exactly are in; those that overlap it by a nanosecond are
// out, at either end.
TEST_F(RecordRetrieval, IndexRowsComeByEntityInBeginOrderInsideTheWindow)
{
    int dips2 = CapabilityOf(7), dips5 = CapabilityOf(8);
    // Entity 5 is stored before entity 2, and the rows of entity 2 out of time order, so the order
    // expected below cannot come from the order of insertion.
    StoreIndex(dips5, Time(130, 0), Time(140, 0));
    StoreIndex(dips2, Time(120, 0), Time(130, 0));
    StoreIndex(dips2, Time(100, 0), Time(110, 0));   // on the window's begin
    StoreIndex(dips2, Time(110, 0), Time(150, 1));   // ends a nanosecond late
    StoreIndex(dips5, Time(99, 999999999), Time(105, 0));  // begins a nanosecond early
    StoreIndex(dips5, Time(140, 0), Time(150, 0));   // on the window's end
    TRecordListData result;
    ASSERT_TRUE(Database->GetIndexData(Request({Window("dips", Time(100, 0), Time(150, 0))}), result));
    ASSERT_EQ(result.Collections.size(), 1u);
    std::vector<std::string> listed;
    for (const TEntityIndexData &entity : result.Collections[0].Entities) {
        listed.push_back("entity " + std::to_string(entity.Entity));
        for (const TIndexData &index : entity.Indices)
            listed.push_back(std::to_string(index.Begin.Seconds) + "-" + std::to_string(index.End.Seconds));
    }
    EXPECT_EQ(listed,
              (std::vector<std::string>{"entity 2", "100-110", "120-130", "entity 5", "130-140", "140-150"}));

    TRecordListData only5;
    ASSERT_TRUE(Database->GetIndexData(Request({Window("dips", Time(100, 0), Time(150, 0), {5})}), only5));
    ASSERT_EQ(only5.Collections.size(), 1u);
    ASSERT_EQ(only5.Collections[0].Entities.size(), 1u);
    EXPECT_EQ(only5.Collections[0].Entities[0].Entity, 5);
}

TEST_F(RecordRetrieval, SamplesOnTheBoundsAreDeliveredAndEachCollectionAnnouncesItsEntity)
{
    // The values are 0 to 4, so #1, #2 and #3 are the samples at 100 s 5 ns, 120 s and 150 s. The
    // first and last samples miss the window by one nanosecond.
    StoreSamples(CapabilityOf(7), {Time(100, 4), Time(100, 5), Time(120, 0), Time(150, 0), Time(150, 1)});
    StoreSamples(CapabilityOf(10), {Time(120, 0)});
    TRecordDataRequest request = SampleRequest("grid", Time(100, 5), Time(150, 0), {"dips", "swells"});
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(request, &reply));
    // Both collections hold entity 2; the second announces it again.
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"Cdips", "E2", "Cswells", "E2"}));
    std::vector<std::string> delivered;
    for (const TRecordedSample &s : reply.Samples)
        delivered.push_back(s.Collection + std::to_string(s.Entity) + "@" + std::to_string(s.Seconds) + "#" +
                            std::to_string(static_cast<int>(s.Value)));
    EXPECT_EQ(delivered, (std::vector<std::string>{"dips2@100#1", "dips2@120#2", "dips2@150#3", "swells2@120#0"}));

    // Entity 5 has a capability under dips but no samples here. The call succeeds, and the reply
    // hears of neither collection nor entity.
    request.Collections.resize(1);
    request.Collections[0].Entities = {5};
    TRecordingReply none;
    ASSERT_TRUE(Database->GetCapabilityData(request, &none));
    EXPECT_TRUE(none.Calls.empty());
}

TEST_F(RecordRetrieval, SamplesOutsideTheWindowByNanosecondsAnnounceNothing)
{
    // Dips 5 and swells 2 hold only samples on a bounding second but
    // outside the window; dips 2 has one on each side of each bound.
    StoreSamples(CapabilityOf(7), {Time(99, 999999999), Time(100, 5), Time(150, 0), Time(150, 1)});
    // This sample's second, 100, is the window's first, so a test on seconds alone would let it
    // in. The same goes for the two swells samples at 150 s 1 ns and 100 s 0 ns.
    StoreSamples(CapabilityOf(8), {Time(100, 4)});
    StoreSamples(CapabilityOf(10), {Time(150, 1), Time(100, 0)});
    TRecordDataRequest request = SampleRequest("grid", Time(100, 5), Time(150, 0), {"dips", "swells"});
    TRecordingReply reply;
    ASSERT_TRUE(Database->GetCapabilityData(request, &reply));
    // Neither E5 nor Cswells appears: a collection or entity may be announced only once a sample
    // of it has passed the full check.
    EXPECT_EQ(reply.Calls, (std::vector<std::string>{"Cdips", "E2"}));
    std::vector<std::string> delivered;
    for (const TRecordedSample &s : reply.Samples)
        delivered.push_back(std::to_string(s.Entity) + "@" + std::to_string(s.Seconds) + "#" +
                            std::to_string(static_cast<int>(s.Value)));
    EXPECT_EQ(delivered, (std::vector<std::string>{"2@100#1", "2@150#2"}));
}

TEST_F(RecordRetrieval, SamplesComeByEntityInTheOrderTheyArrivedWithoutASort)
{
    // An array entity's values share their stamp and arrive in array order,
    // here against the order of their values; a continued run's second
    // capability of the same entity follows the first.
    const int dips5 = CapabilityOf(8), dips2 = CapabilityOf(7);
    // Three samples share second 100. They must come back as 9, 3, 6, whereas an order by value
    // would give 3, 6, 9.
    StoreSamples(dips5, {Time(100, 0), Time(100, 0), Time(100, 0), Time(110, 0)}, {9, 3, 6, 1});
    StoreSamples(dips2, {Time(105, 0), Time(105, 0)}, {8, 2});
    // A second block for the same capability starts on second 110, where the first block ended.
    // Its 7 must follow the earlier 1, as arrival decides among equal times.
    StoreSamples(dips5, {Time(110, 0), Time(120, 0)}, {7, 5});
    std::vector<std::string> delivered;
    // The second pass lists the entities as 5, 2 and expects the same result: the list selects
    // entities but does not order them.
    for (const std::vector<int32_t> &entities : {std::vector<int32_t>{}, std::vector<int32_t>{5, 2}}) {
        TRecordDataRequest request = SampleRequest("grid", Time(100, 0), Time(150, 0), {"dips"});
        request.Collections[0].Entities = entities;
        TRecordingReply reply;
        ASSERT_TRUE(Database->GetCapabilityData(request, &reply));
        delivered.clear();
        for (const TRecordedSample &s : reply.Samples)
            delivered.push_back(std::to_string(s.Entity) + "@" + std::to_string(s.Seconds) + "#" +
                                std::to_string(static_cast<int>(s.Value)));
        EXPECT_EQ(delivered, (std::vector<std::string>{"2@105#8", "2@105#2", "5@100#9", "5@100#3", "5@100#6",
                                                       "5@110#1", "5@110#7", "5@120#5"}));
    }
    // The indexes give that order: the plan has no sort of its own, and no
    // row of the data table is read.
    sqlite3 *outside = nullptr;
    // The plan is asked for on a separate connection to the same file, since the test needs the
    // raw SQLite interface.
    ASSERT_EQ(sqlite3_open(Path.c_str(), &outside), SQLITE_OK);
    // The query text differs with and without an entity list, so the plan is checked for both
    // forms.
    for (const char *entities : {"", "2,5"}) {
        const std::string query = "EXPLAIN QUERY PLAN " + TFastSQLiteDatabase::CapabilityDataQuery(entities);
        sqlite3_stmt *plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(outside, query.c_str(), -1, &plan, nullptr), SQLITE_OK) << sqlite3_errmsg(outside);
        std::string steps;
        // Column 3 of a query plan row is its readable description, for instance "USE TEMP B-TREE
        // FOR ORDER BY" where SQLite has to sort.
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps += std::string(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3))) + "\n";
        // The statement must be finalized before the connection closes; sqlite3_close refuses
        // while one is open.
        sqlite3_finalize(plan);
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
        EXPECT_NE(steps.find("USING COVERING INDEX IdxDataOrdered"), std::string::npos) << steps;
        EXPECT_NE(steps.find("USING INDEX IdxCapabilityEntity"), std::string::npos) << steps;
    }
    sqlite3_close(outside);
}

TEST_F(RecordRetrieval, TheWalkIsLoggedLineByLine)
{
    TLogCapture log;
    TTriggerRecordListData result;
    ASSERT_TRUE(Database->GetEventData(Request({Window("dips", Time(0, 0), Time(1000, 0), {2, 5})}), result));
    // The four rows are dips 2, 2, 5, 5. GetEnd finds where a run of equal values ends, in column
    // 0 for the collection and column 1 for the entity: entity 2 covers rows 0 to 2 and entity 5
    // rows 2 to 4, the end not included. A run that starts and ends at 4 is empty and stops the
    // walk.
    const std::string lines[] = {
        "Collection(dips) Entities list: 2,5",
        "Get Event Data SQL Command: SELECT Collection,Entity,",
        "Number of events to be processed: 4",
        "GetEnd(): column: 0; start: 0; end: 4",
        "Processing collection...",
        "GetEnd(): column: 1; start: 0; end: 2",
        "Processing entity from: 0 to: 2",
        "GetEnd(): column: 1; start: 2; end: 4",
        "Processing entity from: 2 to: 4",
        "GetEnd(): column: 1; start: 4; end: 4",
        "Collection entities count: 4",
        "GetEnd(): column: 0; start: 4; end: 4",
        "Collections count: 1",
    };
    const std::string text = log.Text();
    size_t at = 0;
    for (const std::string &line : lines) {
        // The search goes on from just past the last match, so the lines must come in this order,
        // though others may stand between them. An entry may be only the start of a line, as with
        // the SQL command.
        size_t found = text.find(Debug + line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found + 1;
    }
    // The names travel bound: the logged command holds none of them.
    EXPECT_EQ(text.find("Name='grid'"), std::string::npos);

    TRecordListData indices;
    ASSERT_TRUE(Database->GetIndexData(Request({Window("dips", Time(0, 0), Time(1000, 0))}), indices));
    EXPECT_EQ(log.Count(Debug + "SELECT Indices.Id,Collection,Entity,"), 1);
}

TEST_F(RecordRetrieval, FailuresAreLoggedAndServiceSqlIsNot)
{
    TLogCapture log;
    TTriggerRecordListData result;
    EXPECT_FALSE(Database->GetEventData(Request({}), result));
    // With no collections there is no SELECT to build, so the failed command consists of the
    // ordering clause alone.
    EXPECT_EQ(log.Count(Error + "Unable to execute sql command:  ORDER BY Collection, Entity, TimeSeconds, "
                                "TimeNanoseconds\x1b[0;39m"),
              1);
    std::vector<TEventData> none;
    // Storing an empty list is a success that leaves a debug line, unlike a request without
    // collections.
    ASSERT_TRUE(Database->StoreEventData(none));
    EXPECT_EQ(log.Count(Debug + "Not storing any data since there's nothing to be stored (empty event list "
                                "container)\x1b[0;39m"),
              1);
    // One entry keeps the kind it is constructed with and the other gets a kind that the database
    // does not know. They are stored singly, so that each failure logs its own message once.
    TIndexData unset, unknown;
    unknown.Kind = 7;
    for (TIndexData *entry : {&unset, &unknown}) {
        std::vector<TIndexData *> entries{entry};
        EXPECT_FALSE(Database->StoreIndexData(entries));
    }
    EXPECT_EQ(log.Count(Error + "Index type not initialized, nothing stored\x1b[0;39m"), 1);
    EXPECT_EQ(log.Count(Error + "Index type unknown, nothing stored\x1b[0;39m"), 1);

    TTextRows rows;
    // The missing table makes the statement fail with a recognisable literal in its text. The
    // failure itself must be logged, but without the statement.
    EXPECT_FALSE(Database->ExecuteQuery("SELECT 'service-secret-7' FROM NoSuchTable", rows));
    EXPECT_EQ(log.Count("service-secret-7"), 0);
    EXPECT_EQ(log.Count(": Unable to execute SQL command"), 1);
}

}  // namespace

TEST_F(RecordRetrieval, ReadersOnOtherThreadsThanTheWriterSeeOnlyWholeBlocks)
{
    // The connection has no mutex of its own: the database's lock alone
    // keeps a read from meeting a store half-way.
    const int dips2 = CapabilityOf(7);
    const int Blocks = 150, PerBlock = 4;
    std::atomic<bool> stored{false};
    std::thread writer([&] {
        for (int b = 0; b < Blocks; ++b) {
            // Each block has a second of its own, from 100 to 249, so the readers' window of 0 to
            // 1000 covers them.
            std::vector<TTimestamp> times;
            for (int i = 0; i < PerBlock; ++i)
                times.push_back(Time(100 + b, i));
            StoreSamples(dips2, times);
        }
        // Set after the loop whatever the stores gave: a failed ASSERT leaves only StoreSamples,
        // so the readers still come to an end.
        stored = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> failures{0}, torn{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            bool last = false;
            while (!last) {
                // The flag is read before the query. If it is set, the blocks were stored before
                // this read began, so it must find 600 samples. Read after the query, it could
                // turn true meanwhile and make a rightly partial result look torn.
                last = stored;
                TRecordingReply reply;
                if (!Database->GetCapabilityData(SampleRequest("grid", Time(0, 0), Time(1000, 0), {"dips"}), &reply))
                    ++failures;
                // A block goes in as a whole, so a count such as 6, which leaves 2 when divided by
                // 4, means that half a block was seen.
                if (reply.Samples.size() % PerBlock != 0 || (last && reply.Samples.size() != Blocks * PerBlock))
                    ++torn;
            }
        });
    // The threads use this function's locals by reference, so they must be joined before it
    // returns, and before the counters are judged.
    writer.join();
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
}
