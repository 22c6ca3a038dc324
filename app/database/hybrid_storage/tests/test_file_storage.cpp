// The file storage over the real SQLite data database on a temporary
// directory: samples stored through both savers come back by collection
// through the binary reply (decoded by an independent reader) and lie in
// the data files as the record layout says; names that once collided stay
// apart; deleting a measurement removes its files; the reset empties the
// directory; cut-short appends and partial records are repaired; the cache
// honours the open-file maximum; files still being written are served with
// every record stored before the request.
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "TDataDatabaseFixture.h"
#include "THybridStorageTools.h"
#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "core/TSpooledBytes.h"
#include "core/TStringResponse.h"
#include "core/IObserver.h"
#include "core/TNamedSubjects.h"
#include "core/TSubjectChanges.h"
#include "database/hybrid_storage/TDataFileName.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TBinaryXmlDataReply.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"

namespace {

// Each sample differs from its neighbours in all four fields, so a swapped or repeated record
// shows. Series(3, 100, 1.0) gives 1.0 at 100 s, 1.25 at 101 s and 1.5 at 102 s, with fractions 0,
// 1000, 2000 and statuses 0, 1, 2. The first status is 0, which the test of the lost-value bit
// builds on.
std::vector<TSample> Series(int count, int firstSecond, double firstValue)
{
    std::vector<TSample> samples;
    for (int k = 0; k < count; ++k)
        samples.push_back(MakeSample(firstValue + k * 0.25, firstSecond + k, k * 1000, static_cast<unsigned>(k)));
    return samples;
}

// The reader's line for a sample of an entity.
std::string ReplyLine(int entity, const TSample &s)
{
    // RecordLines ends its line with a line break; it is cut off because Lines() gives the
    // reader's lines without one.
    std::string record = RecordLines({s});
    return std::to_string(entity) + " " + record.substr(0, record.size() - 1);
}

// Gives each test its own directory with an SQLite file and a folder of data files. Storage is a
// plain pointer so that a test can delete it, change a file behind its back and open a new one; it
// must point to a live storage again by the end, because the destructor deletes it.
class FileStorage : public ::testing::Test {
protected:
    FileStorage()
        : DatabasePath(Directory.Path("data.db")), Files(Directory.Path("files")),
          Storage(new TFileStorage(new TFastSQLiteDatabase(DatabasePath, 50), Files.c_str()))
    {
    }
    ~FileStorage() override { delete Storage; }

    // A starting run of the name with one capability per (collection,
    // entity); gives their ids in order.
    std::vector<int> AddMeasurement(const std::string &name, const std::string &version,
                                    const std::vector<std::pair<std::string, int>> &capabilities)
    {
        // Checked with EXPECT, since ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(Storage->StoreMeasurement(Measurement(name, version, "starting")));
        std::vector<TCapabilityData> rows;
        for (size_t i = 0; i < capabilities.size(); ++i)
            rows.push_back(Capability(static_cast<int>(i) + 1, capabilities[i].first, capabilities[i].second));
        // The call writes the database ids into the rows; they are read from there below. Blocks
        // are stored under these ids, not under the numbers 1, 2, ... given to Capability().
        EXPECT_TRUE(Storage->StoreCapabilities(rows, name.c_str(), version.c_str()));
        std::vector<int> ids;
        for (const TCapabilityData &row : rows)
            ids.push_back(row.CapabilityId);
        return ids;
    }
    bool Store(int capabilityId, const std::vector<TSample> &samples)
    {
        // The block lives on the stack and the list holds its address, which is enough because
        // both last until the store has returned.
        TReadData block = MakeBlock(capabilityId, samples);
        std::vector<TReadData *> blocks{&block};
        return Storage->StoreRecordData(blocks);
    }
    // The binary reply of a request, decoded by the independent reader.
    std::string Download(const TRecordDataRequest &request, bool *result = nullptr)
    {
        std::string text, binary;
        // The reply goes two ways: the XML text straight to the response, the binary part to this
        // spool, which is written out after End(). The reader wants them in one file, text first,
        // so they are joined below.
        TSpooledBytes spool(Directory.Path("."));
        TStringResponse response(&text);
        TBinaryXmlDataReply reply(&response, &request, &spool);
        reply.Begin();
        bool done = Storage->GetCapabilityData(request, &reply);
        reply.End();
        TStringResponse bytes(&binary);
        spool.WriteTo(&bytes);
        if (result != nullptr)
            *result = done;
        std::string path = Directory.Path("reply.bin");
        WriteFile(path, "<command_set_result>" + text + "</command_set_result>" + binary);
        std::string command = std::string("python3 ") + PQ_BINARY_REPLY_READER + " " + path;
        std::string output;
        FILE *pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        // An exit code other than 0 puts "FAILED: " in front of the output, so a reply the reader
        // rejects cannot equal an expected one, and the message shows in the test log.
        return pclose(pipe) == 0 ? output : "FAILED: " + output;
    }
    std::vector<TSample> Samples(const std::string &name, const std::string &version, const std::string &collection,
                                 int entity)
    {
        // A window far wider than the times used in these tests, so it returns whatever the file
        // of this one entity holds, in the order of the reply.
        TRecordDataRequest request = SampleRequest(name, Time(0, 0), Time(2000000000, 0), {collection});
        request.MeasurementVersion = version;
        request.Collections[0].Entities = {entity};
        TSampleReply reply;
        EXPECT_TRUE(Storage->GetCapabilityData(request, &reply));
        return reply.Samples;
    }
    std::string File(const std::string &name) { return Files + "/" + name; }

    // Declared first, so it exists before the two paths are made from it and is destroyed last.
    // Storage is deleted earlier still, in the destructor's body, and so closes its files while
    // the directory is there.
    TTestDirectory Directory;
    std::string DatabasePath;
    std::string Files;
    TFileStorage *Storage;
};

// A line break at the end of the text adds no empty line, so the last element is the reader's last
// line.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(FileStorage, SamplesStoredThroughTheSaversComeBackByCollection)
{
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}, {"i", 1}, {"i", 3}});
    std::vector<TSample> u1 = Series(30, 100, 1.0), u2 = Series(7, 100, 50.0), i1 = Series(12, 105, -3.0),
                         i3 = Series(4, 100, 9.5);
    {
        // The savers live in a block of their own, so they are destroyed before the files and
        // index rows are read.
        TContinuousChunkingIndexDataSaver chunked(Storage, 10, {ids[0], {}});
        TDirectDataSaver direct(Storage, {ids[1], {}});
        // The 30 samples are split at 25, inside the third chunk of 10. Its index row 120-129
        // therefore spans two Save calls, and appears only if the saver carries the open chunk
        // from one to the next.
        TReadData first = MakeBlock(ids[0], std::vector<TSample>(u1.begin(), u1.begin() + 25));
        TReadData second = MakeBlock(ids[0], std::vector<TSample>(u1.begin() + 25, u1.end()));
        TReadData other = MakeBlock(ids[1], u2), current = MakeBlock(ids[2], i1), third = MakeBlock(ids[3], i3);
        EXPECT_TRUE(chunked.Save(&first));
        EXPECT_TRUE(direct.Save(&other));
        EXPECT_TRUE(chunked.Save(&second));
        EXPECT_TRUE(direct.Save(&current));
        EXPECT_TRUE(direct.Save(&third));
    }
    // The files, read from the record layout alone.
    EXPECT_EQ(DataFileRecords(File("grid_1_u_1.bin")), RecordLines(u1));
    EXPECT_EQ(DataFileRecords(File("grid_1_u_2.bin")), RecordLines(u2));
    EXPECT_EQ(DataFileRecords(File("grid_1_i_1.bin")), RecordLines(i1));
    // The chunking saver's index rows went through to SQLite.
    EXPECT_EQ(QueryColumn(DatabasePath, "SELECT BeginTimeSeconds||'-'||EndTimeSeconds||'-'||Size FROM Indices "
                                        "WHERE CapabilityId=" + std::to_string(ids[0]) + " ORDER BY Id"),
              (std::vector<std::string>{"100-109-10", "110-119-10", "120-129-10"}));

    // Collection u with all its entities (in the database's order), i with
    // entity 1 only, in a window that cuts both ends.
    TRecordDataRequest request = SampleRequest("grid", Time(102, 2000), Time(124, 24000), {"u", "i"});
    // Entity 3 of collection i has samples inside the window; its absence from the reply shows
    // that the entity list is obeyed.
    request.Collections[1].Entities = {1};
    bool result = false;
    std::vector<std::string> lines = Lines(Download(request, &result));
    EXPECT_TRUE(result);
    std::vector<std::string> expectedU, expectedI;
    // Comparing whole seconds is enough: the window begins at 102 s with fraction 2000 and ends at
    // 124 s with 24000, exactly the samples k = 2 and k = 24 of u1. Both ends count as inside,
    // which leaves 23 samples of u1 and 5 of u2.
    for (const TSample &s : u1)
        if (s.Seconds >= 102 && s.Seconds <= 124)
            expectedU.push_back(ReplyLine(1, s));
    for (const TSample &s : u2)
        if (s.Seconds >= 102)
            expectedU.push_back(ReplyLine(2, s));
    for (const TSample &s : i1)
        expectedI.push_back(ReplyLine(1, s));
    // The reader closes each collection with a line "end". The first one separates u from i; the
    // second must be the last line of all.
    auto end = std::find(lines.begin(), lines.end(), "end");
    ASSERT_NE(end, lines.end());
    std::vector<std::string> gotU(lines.begin(), end), gotI(end + 1, lines.end());
    ASSERT_FALSE(gotI.empty());
    EXPECT_EQ(gotI.back(), "end");
    gotI.pop_back();
    // Entities of u come in the database's order, which the test leaves open, so both sides are
    // sorted. The lines of i belong to one entity and are compared unsorted, which checks their
    // time order as well.
    std::sort(gotU.begin(), gotU.end());
    std::sort(expectedU.begin(), expectedU.end());
    EXPECT_EQ(gotU, expectedU);
    EXPECT_EQ(gotI, expectedI);
}

// The entities of a collection are listed once for many requests; an entity
// added to it later, or a measurement deleted and recorded again, is seen by
// the next request.
TEST_F(FileStorage, AllEntitiesOfACollectionFollowTheDatabaseBetweenRequests)
{
    std::vector<int> first = AddMeasurement("grid", "1", {{"u", 1}});
    ASSERT_TRUE(Store(first[0], Series(3, 100, 1.0)));
    // reply.Entities has one entry per sample. unique() removes neighbours only and runs before
    // the sort, so an entity whose samples came in two separate runs would stay in the list twice
    // and fail the comparison.
    auto entities = [&] {
        TSampleReply reply;
        EXPECT_TRUE(Storage->GetCapabilityData(SampleRequest("grid", Time(0, 0), Time(2000, 0), {"u"}), &reply));
        std::vector<int> seen = reply.Entities;
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(entities(), (std::vector<int>{1}));
    // Asked twice without a change between, so that the next step meets a list that has already
    // been used again.
    EXPECT_EQ(entities(), (std::vector<int>{1}));

    std::vector<TCapabilityData> more{Capability(7, "u", 2)};
    ASSERT_TRUE(Storage->StoreCapabilities(more, "grid", "1"));
    ASSERT_TRUE(Store(more[0].CapabilityId, Series(2, 100, 5.0)));
    EXPECT_EQ(entities(), (std::vector<int>{1, 2}));

    ASSERT_TRUE(Storage->DeleteMeasurement(Measurement("grid", "1", "starting")));
    // With the measurement gone the request still succeeds and is empty; it must not fall back on
    // the entities it listed before.
    EXPECT_EQ(entities(), (std::vector<int>{}));
    // The name and version are the same as before but the entity is another, so an old list kept
    // under that name would show as 1 and 2 instead of 3.
    std::vector<int> again = AddMeasurement("grid", "1", {{"u", 3}});
    ASSERT_TRUE(Store(again[0], Series(2, 100, 8.0)));
    EXPECT_EQ(entities(), (std::vector<int>{3}));
}

TEST_F(FileStorage, AnyMeasurementNameRecordsAndNoTwoSpecsShareAFile)
{
    // A slash left in the name would make "Feeder 1" a directory of the path; as %2F it stays part
    // of one file name.
    int feeder = AddMeasurement("Feeder 1/2", "1", {{"u", 1}})[0];
    ASSERT_TRUE(Store(feeder, Series(5, 100, 1.0)));
    EXPECT_EQ(Samples("Feeder 1/2", "1", "u", 1).size(), 5u);
    EXPECT_EQ(DataFileRecords(File("Feeder 1%2F2_1_u_1.bin")), RecordLines(Series(5, 100, 1.0)));

    // Unescaped, both would be "a_b_c_u_1.bin".
    int first = AddMeasurement("a_b", "c", {{"u", 1}})[0];
    int second = AddMeasurement("a", "b_c", {{"u", 1}})[0];
    ASSERT_TRUE(Store(first, Series(3, 100, 1.0)));
    // Different lengths and start times, so samples that landed in the wrong file would show in
    // the contents and in the sizes: 3 records are 60 bytes, 4 are 80.
    ASSERT_TRUE(Store(second, Series(4, 200, 7.0)));
    EXPECT_EQ(RecordLines(Samples("a_b", "c", "u", 1)), RecordLines(Series(3, 100, 1.0)));
    EXPECT_EQ(RecordLines(Samples("a", "b_c", "u", 1)), RecordLines(Series(4, 200, 7.0)));
    EXPECT_EQ(FileLength(File("a%5Fb_c_u_1.bin")), 60);
    EXPECT_EQ(FileLength(File("a_b%5Fc_u_1.bin")), 80);
}

TEST_F(FileStorage, ADeletedMeasurementTakesItsFilesAlong)
{
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"i", 1}});
    int kept = AddMeasurement("other", "1", {{"u", 1}})[0];
    ASSERT_TRUE(Store(ids[0], Series(10, 100, 1.0)));
    ASSERT_TRUE(Store(ids[1], Series(10, 100, 2.0)));
    ASSERT_TRUE(Store(kept, Series(3, 100, 3.0)));
    EXPECT_EQ(Samples("grid", "1", "u", 1).size(), 10u);  // a cached selector now
    // Counted after the stores and the retrieval: three files open for writing and one selector
    // for reading. The deletion may close the two writers and the selector of grid, but not the
    // writer of the other measurement.
    int opened = TDescriptor::GetOpenedFiles();

    ASSERT_TRUE(Storage->DeleteMeasurement(Measurement("grid", "1", "starting")));
    EXPECT_EQ(FileLength(File("grid_1_u_1.bin")), -1);
    EXPECT_EQ(FileLength(File("grid_1_i_1.bin")), -1);
    EXPECT_EQ(FileLength(File("other_1_u_1.bin")), 60);
    EXPECT_EQ(TDescriptor::GetOpenedFiles(), opened - 3) << "two write descriptors and one selector closed";

    // The same name starts with a new file. Had a descriptor or selector of the deleted one stayed
    // in use, the store would go to the removed file or the reply would show the ten old samples.
    ids = AddMeasurement("grid", "1", {{"u", 1}});
    ASSERT_TRUE(Store(ids[0], Series(2, 500, 8.0)));
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(Series(2, 500, 8.0)));
    EXPECT_EQ(Samples("other", "1", "u", 1).size(), 3u);
}

TEST_F(FileStorage, TheResetEmptiesTheDirectoryAndTheDatabase)
{
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    ASSERT_TRUE(Store(ids[0], Series(10, 100, 1.0)));
    ASSERT_TRUE(Store(ids[1], Series(10, 100, 1.0)));
    // Reads one file first, so the reset meets a selector in use as well as the two write
    // descriptors.
    EXPECT_EQ(Samples("grid", "1", "u", 2).size(), 10u);
    // A file the storage did not write: the reset clears the directory itself, not just the files
    // of known measurements.
    WriteFile(File("notes.txt"), "left by hand");
    ASSERT_TRUE(Storage->ResetDatabase());
    EXPECT_EQ(QueryColumn(DatabasePath, "SELECT Name FROM Measurement WHERE Name='grid'"), std::vector<std::string>());
    DIR *listing = opendir(Files.c_str());
    ASSERT_NE(listing, nullptr);
    int entries = 0;
    while (struct dirent *entry = readdir(listing))
        entries += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
    closedir(listing);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(Storage->GetLastError(), TFileStorage::OwnError);

    // Stores after the reset start new files.
    ids = AddMeasurement("grid", "1", {{"u", 1}});
    ASSERT_TRUE(Store(ids[0], Series(2, 700, 1.0)));
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(Series(2, 700, 1.0)));

    // A directory in the way is reported, the rest is still removed.
    ASSERT_EQ(mkdir(File("sub").c_str(), 0755), 0);
    TLogCapture log;
    // The directory "sub" cannot be deleted as a file is, so the reset as a whole fails. It must
    // carry on past it all the same, as the missing data file shows below.
    EXPECT_FALSE(Storage->ResetDatabase());
    EXPECT_EQ(log.Count("Unable to delete file " + File("sub")), 1);
    EXPECT_EQ(FileLength(File("grid_1_u_1.bin")), -1);
}

TEST_F(FileStorage, UnknownCapabilitiesAndPartlyFailedStoresAreRefused)
{
    int known = AddMeasurement("grid", "1", {{"u", 1}})[0];
    TLogCapture log;
    // An id no capability has. The store must fail before a file is made; the two names checked
    // below are those that empty name parts would lead to, with no entity or with entity -1.
    EXPECT_FALSE(Store(known + 100, Series(3, 100, 1.0)));
    EXPECT_EQ(log.Count("Capability " + std::to_string(known + 100) + " is not known"), 1);
    EXPECT_EQ(FileLength(File("___.bin")), -1);
    EXPECT_EQ(FileLength(File("___-1.bin")), -1);

    TReadData good = MakeBlock(known, Series(3, 100, 1.0)), bad = MakeBlock(known + 100, Series(3, 100, 1.0));
    // The bad block stands first on purpose: if the storage stopped at the first failure, the good
    // one would never be written and its file would not have 60 bytes.
    std::vector<TReadData *> blocks{&bad, &good};
    EXPECT_FALSE(Storage->StoreRecordData(blocks));
    EXPECT_EQ(FileLength(File("grid_1_u_1.bin")), 60) << "the good block is stored all the same";
}

TEST_F(FileStorage, ANameTooLongForTheFileSystemFailsItsStoreEveryTime)
{
    const std::string name(300, 'x');
    int id = AddMeasurement(name, "1", {{"u", 1}})[0];
    // Shares the first 200 characters with the long name and does fit. Its file must keep the 40
    // bytes of its own two samples after the failed stores.
    int other = AddMeasurement(name.substr(0, 200), "1", {{"u", 1}})[0];
    ASSERT_TRUE(Store(other, Series(2, 100, 1.0)));
    TLogCapture log;
    EXPECT_FALSE(Store(id, Series(2, 100, 1.0)));
    EXPECT_FALSE(Store(id, Series(2, 102, 1.0)));
    // Not cached as a failure: each store tries to open the file again.
    EXPECT_EQ(log.Count("Unable to get opened descriptor for " + File(name + "_1_u_1.bin") + ": File name too long"),
              2);
    EXPECT_EQ(FileLength(File(name.substr(0, 200) + "_1_u_1.bin")), 40) << "never cut into another name";
}

TEST_F(FileStorage, ANameThatJustFitsIsStoredAndReadBackAndOneByteMoreNever)
{
    // Asked from the directory in use instead of written as a number, since the longest file name
    // depends on the file system.
    const std::size_t limit = static_cast<std::size_t>(TDataFileName::NameLimit(Files));
    // "<name>_1_u_1.bin"; the '_' of the name takes three bytes once escaped.
    const std::size_t rest = std::string("_1_u_1.bin").size();
    // The 4 bytes taken off are "f" and the escaped underscore %5F. With a limit of 255, for
    // example, rest is 10 and 241 x follow: 4 + 241 + 10 = 255. Counting the name unescaped would
    // allow 2 bytes too many.
    const std::string fits = "f_" + std::string(limit - rest - 4, 'x');
    const std::string tooLong = fits + "y";
    EXPECT_TRUE(TDataFileName::Fits(Files, TDataSpec(fits, "1", "u", "1")));
    EXPECT_FALSE(TDataFileName::Fits(Files, TDataSpec(tooLong, "1", "u", "1")));
    int good = AddMeasurement(fits, "1", {{"u", 1}})[0];
    int bad = AddMeasurement(tooLong, "1", {{"u", 1}})[0];
    ASSERT_TRUE(Store(good, Series(3, 100, 2.0)));
    EXPECT_EQ(RecordLines(Samples(fits, "1", "u", 1)), RecordLines(Series(3, 100, 2.0)));
    // substr(2) drops "f_", which is put back in its escaped form. The name on disk is thus
    // exactly as long as the limit.
    EXPECT_EQ(FileLength(File("f%5F" + fits.substr(2) + "_1_u_1.bin")), 60);
    TLogCapture log;
    EXPECT_FALSE(Store(bad, Series(3, 100, 2.0)));
    EXPECT_EQ(log.Count("Unable to get opened descriptor for " + File(TDataFileName::Escape(tooLong) + "_1_u_1.bin") +
                        ": File name too long"),
              1);

    // A definition's name leaves room for the longest version and entity
    // numbers and a one-letter collection.
    const std::size_t reserve = std::string("_2147483647_c_-2147483648.bin").size();
    // reserve comes to 29 bytes, so a limit of 255 would leave 226 for the name. The third case is
    // 2 characters shorter plus a slash, and the slash grows to three bytes: 224 + 3 = 227, one
    // too many, although the name itself has only 225 characters.
    EXPECT_TRUE(TDataFileName::MeasurementNameFits(Files, std::string(limit - reserve, 'm')));
    EXPECT_FALSE(TDataFileName::MeasurementNameFits(Files, std::string(limit - reserve + 1, 'm')));
    EXPECT_FALSE(TDataFileName::MeasurementNameFits(Files, std::string(limit - reserve - 2, 'm') + "/"));
    EXPECT_FALSE(TDataFileName::MeasurementNameFits(Files, std::string(300, 'm')));
}

TEST_F(FileStorage, MissingFilesHaveNoSamplesAndUnreadableOnesFail)
{
    // Both capabilities are in the database but nothing was stored, so neither has a file. That
    // counts as no samples, not as an error.
    AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    TRecordDataRequest request = SampleRequest("grid", Time(0, 0), Time(1000, 0), {"u"});
    TSampleReply reply;
    {
        TLogCapture log;
        EXPECT_TRUE(Storage->GetCapabilityData(request, &reply));
        EXPECT_EQ(log.Count("Cleaning hashes"), 0) << "a missing file evicts nothing";
    }
    EXPECT_TRUE(reply.Samples.empty());
    // A directory where a data file belongs cannot be opened for reading.
    ASSERT_EQ(mkdir(File("grid_1_u_2.bin").c_str(), 0755), 0);
    EXPECT_FALSE(Storage->GetCapabilityData(request, &reply));
}

TEST_F(FileStorage, WithOneOpenFileAllowedWritersTakeTurns)
{
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    // The maximum applies to the whole process, so a maximum of 1 means one file of this test only
    // if none is open before.
    ASSERT_EQ(TDescriptor::GetOpenedFiles(), 0);
    int saved = TDescriptor::GetMaximumOpenedFiles();
    TDescriptor::SetMaximumOpenedFiles(1);
    {
        TLogCapture log;
        // With one place each store has to close the other file first: u_1 opens, gives way to
        // u_2, and is opened again for the third store. That is why u_1 is reported as opened
        // twice and each file as removed once.
        ASSERT_TRUE(Store(ids[0], Series(2, 100, 1.0)));
        ASSERT_TRUE(Store(ids[1], Series(2, 100, 2.0)));
        EXPECT_EQ(log.Count("Removed descriptor: [file(" + File("grid_1_u_1.bin")), 1);
        ASSERT_TRUE(Store(ids[0], Series(2, 102, 1.5)));
        EXPECT_EQ(log.Count("Removed descriptor: [file(" + File("grid_1_u_2.bin")), 1);
        EXPECT_EQ(log.Count("Opened/Created: " + File("grid_1_u_1.bin")), 2);
        EXPECT_EQ(TDescriptor::GetOpenedFiles(), 1);
    }
    TDescriptor::SetMaximumOpenedFiles(saved);
    // The file opened a second time must go on at its end. Seconds 100 to 103 in one file show
    // that it was neither emptied nor overwritten.
    std::vector<TSample> first = Series(2, 100, 1.0), again = Series(2, 102, 1.5);
    first.insert(first.end(), again.begin(), again.end());
    EXPECT_EQ(DataFileRecords(File("grid_1_u_1.bin")), RecordLines(first));
    EXPECT_EQ(DataFileRecords(File("grid_1_u_2.bin")), RecordLines(Series(2, 100, 2.0)));
}

TEST_F(FileStorage, APartialLastRecordIsCutBackByTheNextStore)
{
    int id = AddMeasurement("grid", "1", {{"u", 1}})[0];
    // The storage is closed before the file is made by hand, so the new one first meets the file
    // in its damaged state: 40 bytes of records and 7 more. The append cuts it to 40 and ends at
    // 60.
    delete Storage;
    std::string path = File("grid_1_u_1.bin");
    ASSERT_EQ(Python("write_data_file.py", "'" + path + "' 1.5:100:0:1 2.5:101:0:2"), "");
    FILE *file = fopen(path.c_str(), "ab");
    fwrite("partial", 1, 7, file);
    fclose(file);
    // Also needed for the end of the test, since the fixture deletes whatever Storage points to.
    Storage = new TFileStorage(new TFastSQLiteDatabase(DatabasePath, 50), Files.c_str());
    ASSERT_TRUE(Store(id, {MakeSample(3.5, 102, 0, 3)}));
    EXPECT_EQ(FileLength(path) % 20, 0);
    std::vector<TSample> expected{MakeSample(1.5, 100, 0, 1), MakeSample(2.5, 101, 0, 2), MakeSample(3.5, 102, 0, 3)};
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(expected));
}

TEST_F(FileStorage, FilesStillBeingWrittenAreServedWhateverWindowsWereAskedBefore)
{
    // A running measurement: the download asks at and after the end of the
    // files while stores go on, to one entity's file or to both, through
    // write descriptors that are evicted and opened again.
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    // What the storage should hold, kept per entity beside it. Each store adds to it, and each
    // window is checked against it.
    std::vector<TSample> stored[2];
    auto store = [&](int entity, int count, int firstSecond) {
        // The value starts at 10 * entity + firstSecond, so records of the two entities differ
        // even at the same second and a mix-up cannot pass.
        std::vector<TSample> samples = Series(count, firstSecond, 10.0 * entity + firstSecond);
        ASSERT_TRUE(Store(ids[static_cast<size_t>(entity) - 1], samples));
        stored[entity - 1].insert(stored[entity - 1].end(), samples.begin(), samples.end());
    };
    // The window runs from the start of second begin to the last fraction of second end, so
    // comparing whole seconds gives the exact expectation. Both lists are sorted because the order
    // of the entities is left open.
    auto expectWindow = [&](int begin, int end, const char *when) {
        TRecordDataRequest request = SampleRequest("grid", Time(begin, 0), Time(end, 999999999), {"u"});
        TSampleReply reply;
        ASSERT_TRUE(Storage->GetCapabilityData(request, &reply)) << when;
        std::vector<std::string> got, expected;
        for (size_t k = 0; k < reply.Samples.size(); ++k)
            got.push_back(std::to_string(reply.Entities[k]) + " " + RecordLines({reply.Samples[k]}));
        for (int entity : {1, 2})
            for (const TSample &s : stored[entity - 1])
                if (s.Seconds >= begin && s.Seconds <= end)
                    expected.push_back(std::to_string(entity) + " " + RecordLines({s}));
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << when << ", window " << begin << " .. " << end;
    };
    // Asks 9 x 6 = 54 windows after each change. Some lie around 109 and 110, where the first
    // stores end, some beyond the end of the files, and some are reversed, as 105 .. 104, and must
    // be empty. A position remembered from one window must not hide records from the next.
    auto expectWindows = [&](const char *when) {
        for (int begin : {100, 105, 109, 110, 111, 130, 160, 190, 250})
            for (int end : {104, 109, 110, 129, 175, 400})
                expectWindow(begin, end, when);
    };
    store(1, 10, 100);
    store(2, 10, 100);
    expectWindows("first stores");
    // Only entity 1 grows here. Its end, found at 109 s by the windows before, has moved to 149 s,
    // while entity 2 still ends at 109 s.
    store(1, 40, 110);
    expectWindows("the first file grew");
    store(2, 5, 110);
    store(2, 1, 115);
    expectWindows("the second file grew twice");
    int saved = TDescriptor::GetMaximumOpenedFiles();
    // Lowered for the two stores alone; the windows after them are read with the saved maximum,
    // from files whose write descriptors may have changed.
    TDescriptor::SetMaximumOpenedFiles(3);
    store(1, 20, 150);
    store(2, 60, 116);
    TDescriptor::SetMaximumOpenedFiles(saved);
    expectWindows("written after an eviction");
    store(1, 3, 170);
    expectWindows("the first file grew again");
    // One open file: every retrieval evicts the selector of the entity
    // before, whose place the collection's list still holds.
    TDescriptor::SetMaximumOpenedFiles(1);
    expectWindows("read with one open file");
    expectWindows("read with one open file, again");
    TDescriptor::SetMaximumOpenedFiles(saved);
    expectWindows("read with the open files allowed again");
}

// Counts the lack-of-room reports of the storage.
class TNoRoomCounter : public IObserver {
public:
    // Attaches for its own lifetime, so the subject never keeps the address of a destroyed
    // counter.
    TNoRoomCounter() { TNamedSubjects::StorageFull.Attach(this); }
    ~TNoRoomCounter() override { TNamedSubjects::StorageFull.Detach(this); }
    // The comparison gives 1 for NoRoom and 0 for other changes, which are thus ignored.
    void Update(int change) override { Count += change == TSubjectChanges::NoRoom; }
    int Count = 0;
};

TEST_F(FileStorage, AStoreCutShortByTheFileSizeLimitLeavesWholeRecordsAndReportsNoRoom)
{
    int id = AddMeasurement("grid", "1", {{"u", 1}})[0];
    std::string path = File("grid_1_u_1.bin");
    // The child opens a storage of its own on the same database and directory, because the size
    // limit must not touch the test process. The parent reads the result with its own storage once
    // the child has ended.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        TNoRoomCounter reports;
        TFileStorage storage(new TFastSQLiteDatabase(DatabasePath, 50), Files.c_str());
        TReadData first = MakeBlock(id, Series(3, 100, 1.0)), second = MakeBlock(id, Series(3, 103, 1.0));
        std::vector<TReadData *> one{&first}, two{&second};
        // Counted after a store that fits, so that a report found later must come from the failing
        // one.
        bool stored = storage.StoreRecordData(one) && reports.Count == 0;
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The file has 60 bytes and would grow to 120. The limit of 100 would hold two of the
        // three new records, yet the whole block is taken back, which the parent sees as 60 bytes.
        // The number of reports is left open; at least one must come.
        bool cut = !storage.StoreRecordData(two) && reports.Count >= 1;
        // _exit runs no destructors and does not flush the output buffers copied by fork, so the
        // child neither tidies up the shared directory nor prints the parent's text twice.
        _exit(stored && cut ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileLength(path), 60);
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(Series(3, 100, 1.0)));
}

// Samples refused for want of room leave a gap in their file; the first
// record stored after it carries the lost-value bit 0x800, as the daemon
// marks the first value after a reader's own losses, and no other record
// does. The caller's block keeps its status.
TEST_F(FileStorage, TheFirstRecordStoredAfterRefusedSamplesCarriesTheLostValueBit)
{
    // Two entities, so that the mark can be shown to belong to one file: entity 1 loses samples,
    // entity 2 does not.
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    const std::vector<TSample> before = Series(3, 100, 1.0), refused = Series(3, 103, 1.0),
                               after = Series(2, 106, 1.0), other = Series(2, 103, 5.0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        TFileStorage storage(new TFastSQLiteDatabase(DatabasePath, 50), Files.c_str());
        TReadData a1 = MakeBlock(ids[0], before), b1 = MakeBlock(ids[1], Series(3, 100, 5.0));
        std::vector<TReadData *> first{&a1, &b1};
        bool stored = storage.StoreRecordData(first);
        // Room for five records a file: three more do not fit and are taken
        // back, the two after them do.
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // From 60 bytes, a2 would need 120 and is refused, while a3 ends exactly at 100. b2 goes
        // in the same list as a3 and also reaches 100, but has no gap before it and so must stay
        // unmarked.
        TReadData a2 = MakeBlock(ids[0], refused), a3 = MakeBlock(ids[0], after), b2 = MakeBlock(ids[1], other);
        std::vector<TReadData *> cut{&a2}, later{&a3, &b2};
        // The order matters: && runs the refused store first, and the later one is tried only if
        // that one failed as planned.
        bool refusedAndResumed = !storage.StoreRecordData(cut) && storage.StoreRecordData(later);
        // The bit belongs in the file alone. A block whose status were changed would carry the
        // mark on to whatever else its caller does with it.
        bool untouched = a3.Buffer[0].Status == after[0].Status;
        _exit(stored && refusedAndResumed && untouched ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<TSample> expected = before;
    // The first sample of after has status 0, so the bit gives exactly 0x800; the second keeps its
    // status 1 and shows that the mark is used up by one record.
    expected.push_back(MakeSample(1.0, 106, 0, 0x800));
    expected.push_back(after[1]);
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(expected));
    expected = Series(3, 100, 5.0);
    expected.insert(expected.end(), other.begin(), other.end());
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 2)), RecordLines(expected));
}

TEST_F(FileStorage, InterleavedBlocksOfOneListLandInTheirOwnFilesInOrder)
{
    std::vector<int> ids = AddMeasurement("grid", "1", {{"u", 1}, {"u", 2}});
    const std::vector<TSample> a1 = Series(3, 100, 1.0), b1 = Series(2, 100, 5.0), a2 = Series(4, 103, 2.0),
                               b2 = Series(1, 102, 6.0);
    TReadData blockA1 = MakeBlock(ids[0], a1), blockB1 = MakeBlock(ids[1], b1), blockA2 = MakeBlock(ids[0], a2),
              empty = MakeBlock(ids[0], {}), blockB2 = MakeBlock(ids[1], b2);
    // Blocks of two capabilities alternate, with an empty one between. Entity 1 must get a1 before
    // a2 (100 to 102, then 103 to 106), however the blocks are grouped for writing, and the empty
    // block neither writes a record nor fails the list.
    std::vector<TReadData *> list{&blockA1, &blockB1, &empty, &blockA2, &blockB2};
    EXPECT_TRUE(Storage->StoreRecordData(list));
    std::vector<TSample> a = a1, b = b1;
    a.insert(a.end(), a2.begin(), a2.end());
    b.insert(b.end(), b2.begin(), b2.end());
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(a));
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 2)), RecordLines(b));

    // More blocks of one capability than one write takes.
    std::vector<TReadData> many;
    // Starts from the 3 records already in the file of entity 2, since the new blocks are appended
    // to them: 2503 records, 50060 bytes in all.
    std::vector<TSample> expected = b;
    for (int k = 0; k < 2500; ++k) {
        std::vector<TSample> one = Series(1, 200 + k, k);
        many.push_back(MakeBlock(ids[1], one));
        expected.push_back(one[0]);
    }
    // The addresses are taken once all blocks are in place, because push_back may move the
    // elements of many as it grows and would leave earlier pointers dangling.
    std::vector<TReadData *> manyList;
    for (TReadData &block : many)
        manyList.push_back(&block);
    EXPECT_TRUE(Storage->StoreRecordData(manyList));
    EXPECT_EQ(FileLength(File("grid_1_u_2.bin")), static_cast<long>(expected.size()) * 20);
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 2)), RecordLines(expected));
}

// Unlike two separate stores, both blocks come in one call here, so a single failure must be
// divided: the first block stays and the second goes.
TEST_F(FileStorage, AListCutShortByTheFileSizeLimitKeepsTheBlocksWrittenWhole)
{
    int id = AddMeasurement("grid", "1", {{"u", 1}})[0];
    std::string path = File("grid_1_u_1.bin");
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        TNoRoomCounter reports;
        TFileStorage storage(new TFastSQLiteDatabase(DatabasePath, 50), Files.c_str());
        TReadData first = MakeBlock(id, Series(3, 100, 1.0)), second = MakeBlock(id, Series(3, 103, 1.0));
        std::vector<TReadData *> both{&first, &second};
        // The limit falls inside the second block of the one list.
        struct rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The call returns false although the first block is in the file. Its 60 bytes fit below
        // 100, and the 40 bytes that the second could still write are removed again, so the file
        // ends on a block boundary.
        bool cut = !storage.StoreRecordData(both) && reports.Count >= 1;
        _exit(cut ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileLength(path), 60);
    EXPECT_EQ(RecordLines(Samples("grid", "1", "u", 1)), RecordLines(Series(3, 100, 1.0)));
}
