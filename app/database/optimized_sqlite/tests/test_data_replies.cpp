// The two forms of a data reply. The binary records are read back by an
// independent reader written from the record layout (Python struct), and
// every XML reply must be well-formed for xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TLogCapture.h"
#include "TTestDirectory.h"
#include "core/TSpooledBytes.h"
#include "core/TStringResponse.h"
#include "database/optimized_sqlite/TBinaryXmlDataReply.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/optimized_sqlite/TXmlDataReply.h"
#include "protocol/client/TRecordDataRequest.h"
#include "protocol/client/TSample.h"

namespace {

TSample Sample(double value, int seconds, int nanoseconds, uint32_t status)
{
    TSample sample;
    sample.Value = value;
    sample.Seconds = seconds;
    sample.Nanoseconds = nanoseconds;
    sample.Status = status;
    return sample;
}

// The window of 100 to 200 seconds goes into the request only. The replies do not filter by it: a
// sample at -3 seconds handed to one is still written. The name carries markup characters, so each
// head built from this request also exercises the escaping.
TRecordDataRequest Request(const std::vector<std::string> &collections)
{
    TRecordDataRequest request;
    request.MeasurementName = "grid <&'>";
    request.MeasurementVersion = "1";
    request.Begin.Seconds = 100;
    request.End.Seconds = 200;
    for (const std::string &name : collections) {
        TCollectionData collection;
        collection.Collection = name;
        request.Collections.push_back(collection);
    }
    return request;
}

// Puts the reply's fragment inside the elements that make it a whole document, with the records
// straight after the closing tag. Well-formedness checks pass an empty second argument, since XML
// allows no raw bytes after the root element.
std::string Document(const std::string &result, const std::string &binary)
{
    return "<command_set_result>\n  <command type='get_capability_record_data'>\n    <result>\n" + result +
           "    </result>\n  </command>\n</command_set_result>" + binary;
}

// Everything the spool holds, in order.
std::string Bytes(TSpooledBytes &spool)
{
    std::string bytes;
    TStringResponse sink(&bytes);
    // The spool has no direct read here. It is copied out through the same kind of response object
    // that carries the XML, so the bytes may include zeros and must be compared with their length.
    spool.WriteTo(&sink);
    return bytes;
}

// Runs a shell command and returns what it prints to standard output. A command that cannot start
// or exits non-zero gets the prefix "FAILED: ", so even a test that expects empty output notices
// the failure.
std::string Output(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[256];
    // The pipe is tested before the read, so fgets never sees a null stream. A line longer than
    // 255 characters arrives in pieces that are joined again.
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // pclose waits for the child and yields its exit status, so it must come after the output has
    // been read to the end.
    int status = pipe == nullptr ? -1 : pclose(pipe);
    return status == 0 ? output : "FAILED: " + output;
}

// Holds the scratch directory that the spools, reply files and databases of a test live in, and
// the two outside checks: a Python reader for the records and xmllint for the XML.
class DataReplies : public ::testing::Test {
protected:
    // The script gets the whole document, XML and records together, and prints one line per sample
    // as entity, value, seconds, nanoseconds and status, and "end" for each record that closes a
    // collection.
    std::string ReadBinary(const std::string &document)
    {
        std::string path = Directory.Path("reply.bin");
        WriteFile(path, document);
        return Output(std::string("python3 ") + PQ_TESTS_DIR + "/read_binary_reply.py " + path);
    }
    bool WellFormed(const std::string &document)
    {
        std::string path = Directory.Path("reply.xml");
        WriteFile(path, document);
        // Only exit code 0 counts, so a machine without xmllint also gives false. Its messages are
        // discarded; some callers print the XML themselves on failure.
        return std::system(("xmllint --noout " + path + " 2>/dev/null").c_str()) == 0;
    }
    TTestDirectory Directory;
};

TEST_F(DataReplies, BinaryRecordsAreReadBackByAnIndependentReader)
{
    TRecordDataRequest request = Request({"A", "B"});
    std::string result;
    TSpooledBytes spool(Directory.Path("."));
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool);
    ASSERT_TRUE(reply.Begin());
    // The second sample takes the fields to their edges: negative seconds, the largest nanosecond
    // count, and a status of 0xfffffffe that must come back as 4294967294 and not as the signed
    // -2.
    TSample first = Sample(0.5, 100, 7, 1), second = Sample(-2.25, -3, 999999999, 0xfffffffe),
            third = Sample(230.0, 150, 0, 0);
    reply.SetCollection("A");
    reply.SetEntity(2);
    reply.AddSample(&first);
    // A negative entity number shows that the field is signed. The change of entity adds no record
    // of its own; only the end of a collection does.
    reply.SetEntity(-7);
    reply.AddSample(&second);
    reply.SetCollection("B");
    reply.SetEntity(2);
    reply.AddSample(&third);
    ASSERT_TRUE(reply.End());
    const std::string binary = Bytes(spool);
    // Three samples and one closing record for each of the two collections make 5 records of 24
    // bytes, which is 120.
    ASSERT_EQ(binary.size(), 120u);
    // The first record byte by byte, written from the layout.
    const unsigned char expected[24] = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,
                                        0x64, 0, 0, 0, 0x07, 0, 0, 0, 0x01, 0, 0, 0};
    // Little-endian throughout: entity 2 in bytes 0 to 3, the double 0.5 (0x3FE0000000000000) in
    // bytes 4 to 11 without padding before it, then 100 seconds (0x64), 7 nanoseconds and status
    // 1. The explicit length of 24 is needed because the array is full of zero bytes, at which a
    // plain C string would stop.
    EXPECT_EQ(binary.substr(0, 24), std::string(reinterpret_cast<const char *>(expected), 24));
    EXPECT_EQ(ReadBinary(Document(result, binary)),
              "2 0.5 100 7 1\n-7 -2.25 -3 999999999 4294967294\nend\n2 230.0 150 0 0\nend\n");
    EXPECT_TRUE(WellFormed(Document(result, "")));
    EXPECT_NE(result.find("<name>grid &lt;&amp;&apos;&gt;</name>"), std::string::npos);
    // Ids count from 0 in request order, so the second collection is 1.
    EXPECT_NE(result.find("<collection id='1'>\n        <name>B</name>"), std::string::npos);
    // The head describes the record so that a reader can decode it without prior knowledge. Value
    // is field 1, the second one, matching its place after the entity number in the bytes checked
    // above.
    EXPECT_NE(result.find("<field id='1'>\n          <name>Value</name>\n          <type>double</type>\n"
                          "          <bytes>8</bytes>\n          <endian>little</endian>"),
              std::string::npos);
}

// Asking for a collection is not enough to get a closing record. Without a call to SetCollection
// even "A" leaves the spool empty, and the reader must accept such a document and exit cleanly.
TEST_F(DataReplies, NothingAnnouncedLeavesNoBytes)
{
    TRecordDataRequest request = Request({"A"});
    std::string result;
    TSpooledBytes spool(Directory.Path("."));
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool);
    ASSERT_TRUE(reply.Begin());
    ASSERT_TRUE(reply.End());
    const std::string binary = Bytes(spool);
    EXPECT_TRUE(binary.empty());
    EXPECT_EQ(ReadBinary(Document(result, binary)), "");
}

TEST_F(DataReplies, TheCapGivesAFailureElementAndNoPartialData)
{
    TRecordDataRequest request = Request({"A"});
    std::string result;
    TSpooledBytes spool(Directory.Path("."));
    // These 7 bytes stand for content that was in the spool before the reply began. A failed reply
    // must take back its own records and leave these.
    spool.Append("earlier", 7);
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool, 48);
    ASSERT_TRUE(reply.Begin());
    TSample sample = Sample(1.0, 1, 1, 1);
    reply.SetCollection("A");
    reply.SetEntity(1);
    // Two records fill the cap of 48 bytes exactly and the third would make 72. AddSample reports
    // nothing here; the overflow is seen in the result of End.
    for (int i = 0; i < 3; ++i)
        reply.AddSample(&sample);
    EXPECT_FALSE(reply.End());
    EXPECT_EQ(Bytes(spool), "earlier");
    EXPECT_NE(result.find("      <failure id='15'>"), std::string::npos);
    // The failure is part of an XML fragment that still closes properly, even though the reply had
    // already begun.
    EXPECT_TRUE(WellFormed(Document(result, "")));
}

// Runs of samples, as a data file read hands them over, give the records
// that one sample at a time gives: around the batch size, past the memory
// part of the spool, and over the cap in the middle of a run.
TEST_F(DataReplies, ARunOfSamplesGivesWhatOneAtATimeGives)
{
    // The counts 255, 256 and 257 lie on both sides of a batch edge. The last two cases move the
    // cap: 24 * 300 is passed in the middle of the 600 samples, while 24 * 601 has room for
    // exactly 600 samples and the closing record.
    struct {
        int count;
        size_t limitBytes;
    } cases[] = {{0, TBinaryXmlDataReply::DefaultLimitBytes}, {1, TBinaryXmlDataReply::DefaultLimitBytes},
                 {255, TBinaryXmlDataReply::DefaultLimitBytes}, {256, TBinaryXmlDataReply::DefaultLimitBytes},
                 {257, TBinaryXmlDataReply::DefaultLimitBytes}, {50000, TBinaryXmlDataReply::DefaultLimitBytes},
                 {600, 24 * 300}, {600, 24 * 601}};
    for (const auto &item : cases) {
        std::vector<TSample> samples;
        // Five samples share a second, 200 ms apart. For i = 7 this gives value 230.007, 1001
        // seconds, 400000000 nanoseconds and status 3, so neighbours differ and a lost, repeated
        // or swapped record shows.
        for (int i = 0; i < item.count; ++i)
            samples.push_back(Sample(230.0 + i * 1e-3, 1000 + i / 5, (i % 5) * 200000000, i & 3));
        std::string one[2], binary[2];
        bool ended[2];
        // Pass 0 adds the samples singly and pass 1 as one run. Spool, request and reply are built
        // anew in each pass, so that the results at index 0 and 1 depend on nothing but the way of
        // adding.
        for (int batched = 0; batched < 2; ++batched) {
            TSpooledBytes spool(Directory.Path("."));
            spool.Append("earlier", 7);
            TRecordDataRequest request = Request({"A"});
            TStringResponse response(&one[batched]);
            TBinaryXmlDataReply reply(&response, &request, &spool, item.limitBytes);
            ASSERT_TRUE(reply.Begin());
            reply.SetCollection("A");
            reply.SetEntity(3);
            // With a count of 0 the vector's data pointer may be null, so AddSamples has to cope
            // with an empty run.
            if (batched)
                reply.AddSamples(samples.data(), item.count);
            else
                for (TSample &sample : samples)
                    reply.AddSample(&sample);
            // End comes before the bytes are read, because it settles whether the records stay or
            // are taken back.
            ended[batched] = reply.End();
            binary[batched] = Bytes(spool);
        }
        SCOPED_TRACE(std::to_string(item.count) + " samples, cap " + std::to_string(item.limitBytes));
        EXPECT_EQ(ended[1], ended[0]);
        EXPECT_EQ(one[1], one[0]);
        // Compared as a bool on purpose of size: the 50000 sample case holds over a megabyte,
        // which EXPECT_EQ would print on a mismatch.
        EXPECT_TRUE(binary[1] == binary[0]);
        // The closing record counts towards the cap and the 7 earlier bytes do not. For 600
        // samples the need is 601 * 24 = 14424 bytes: too much for a cap of 7200, an exact fit for
        // 14424. With 0 samples the announced collection still costs 24 bytes.
        const bool fits = static_cast<size_t>(item.count + 1) * 24 <= item.limitBytes;
        EXPECT_EQ(binary[1].size(), fits ? 7 + static_cast<size_t>(item.count + 1) * 24 : 7u);
    }
}

TEST_F(DataReplies, TheXmlFormEscapesNamesAndGroupsEntities)
{
    TRecordDataRequest request = Request({"<&'\"", "B"});
    std::string result;
    TStringResponse response(&result);
    TXmlDataReply reply(&response, &request);
    ASSERT_TRUE(reply.Begin());
    // The third value is small enough to be written with an exponent, which the test expects as
    // 1e-07.
    TSample a = Sample(1.5, 100, 1, 0), b = Sample(2.25, 101, 2, 3), c = Sample(0.0000001, 102, 3, 0);
    reply.SetCollection("<&'\"");
    reply.SetEntity(5);
    reply.AddSample(&a);
    reply.AddSample(&b);
    reply.SetEntity(6);
    reply.AddSample(&c);
    reply.SetCollection("B");
    reply.SetEntity(5);
    reply.AddSample(&a);
    ASSERT_TRUE(reply.End());
    EXPECT_TRUE(WellFormed(Document(result, ""))) << result;
    EXPECT_NE(result.find("<name>&lt;&amp;&apos;&quot;</name>"), std::string::npos);
    // An entity's samples are gathered into parallel lists: the second item of each list, here
    // 2.25, 101, 2 and 3, belongs to the second sample. Each item is followed by a space, the last
    // one too.
    EXPECT_NE(result.find("<entity id='0'>\n            <number>5</number>\n            <value>1.5 2.25 </value>\n"
                          "            <seconds>100 101 </seconds>\n            <nanoseconds>1 2 </nanoseconds>\n"
                          "            <status>0 3 </status>\n          </entity>\n"),
              std::string::npos);
    EXPECT_NE(result.find("<value>1e-07 </value>"), std::string::npos);
    // Entity ids run on across collections: 0 and 1 are entities 5 and 6 of the first, so entity 5
    // of "B" gets id 2 and a group of its own.
    EXPECT_NE(result.find("<entity id='2'>\n            <number>5</number>"), std::string::npos);
}

TEST_F(DataReplies, TheDatabaseFillsABinaryReplyWithHostileNames)
{
    TFastSQLiteDatabase database(Directory.Path("data.db"), 50);
    // Put into the SQL text unescaped, this name would end its literal and add a condition that is
    // true for any row. The inserts below double its quotes to store it unchanged.
    const std::string collection = "<&'\" OR '1'='1";
    TRecordDataRequest request = Request({collection});
    request.MeasurementName = "grid";
    TTextRows rows;
    // Both runs have a capability with the same collection name and entity 4. Only the run name
    // separates them, so a query that matches too much would also deliver the 9.5 of "other".
    ASSERT_TRUE(database.ExecuteQuery("INSERT INTO Measurement(Name,Version,TimeSync,State,StartTime) "
                                      "VALUES('grid','1',0,'stopped',0),('other','1',0,'stopped',0);"
                                      "INSERT INTO Capability VALUES(1,1,0,9,0,0,0,0,0,0,0,0,0,'<&''\" OR ''1''=''1',4);"
                                      "INSERT INTO Capability VALUES(2,2,0,9,0,0,0,0,0,0,0,0,0,'<&''\" OR ''1''=''1',4);"
                                      "INSERT INTO Data VALUES(1,1,0,0.5,150,0,1);"
                                      "INSERT INTO Data VALUES(2,2,0,9.5,150,0,1);",
                                      rows));
    std::string result;
    TSpooledBytes spool(Directory.Path("."));
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool);
    ASSERT_TRUE(reply.Begin());
    // The database makes the collection, entity and sample calls on the reply. Begin and End
    // remain with the caller and must enclose it.
    ASSERT_TRUE(database.GetCapabilityData(request, &reply));
    ASSERT_TRUE(reply.End());
    EXPECT_EQ(ReadBinary(Document(result, Bytes(spool))), "4 0.5 150 0 1\nend\n");
    EXPECT_TRUE(WellFormed(Document(result, "")));
}

// A database whose "grid" run filed samples of entity 4 under "A" and "C"
// only.
class RepliesFromTheDatabase : public DataReplies {
protected:
    RepliesFromTheDatabase() : Database(Directory.Path("data.db"), 50)
    {
        TTextRows rows;
        // The doubled quote stores the name that Request() asks for by default. A constructor
        // cannot use the ASSERT macros, since they return from the function, so a failed insert is
        // recorded with EXPECT and the test goes on.
        EXPECT_TRUE(Database.ExecuteQuery("INSERT INTO Measurement(Name,Version,TimeSync,State,StartTime) "
                                          "VALUES('grid <&''>','1',0,'stopped',0);"
                                          "INSERT INTO Capability VALUES(1,1,0,9,0,0,0,0,0,0,0,0,0,'A',4);"
                                          "INSERT INTO Capability VALUES(2,1,0,9,0,0,0,0,0,0,0,0,0,'C',4);"
                                          "INSERT INTO Data VALUES(1,1,0,0.5,150,0,1);"
                                          "INSERT INTO Data VALUES(2,2,0,-1.25,160,3,2);",
                                          rows));
    }
    // The XML form of the reply to the request.
    std::string XmlReply(const TRecordDataRequest &request)
    {
        std::string result;
        TStringResponse response(&result);
        TXmlDataReply reply(&response, &request);
        // EXPECT is needed here too, because ASSERT works only in functions that return void.
        EXPECT_TRUE(reply.Begin());
        EXPECT_TRUE(Database.GetCapabilityData(request, &reply));
        EXPECT_TRUE(reply.End());
        return result;
    }
    // The directory belongs to the base class, so it exists before the database file is opened and
    // outlives the connection.
    TFastSQLiteDatabase Database;
};

TEST_F(RepliesFromTheDatabase, AnEmptyCollectionHasNoGroupOfItsOwn)
{
    TRecordDataRequest request = Request({"A", "B", "C"});
    std::string result;
    TSpooledBytes spool(Directory.Path("."));
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool);
    ASSERT_TRUE(reply.Begin());
    ASSERT_TRUE(Database.GetCapabilityData(request, &reply));
    ASSERT_TRUE(reply.End());
    // The head numbers collections by their place in the request, so "C" keeps id 2 although "B"
    // has no rows. The records hold two groups, not three: no closing record is written for "B".
    EXPECT_NE(result.find("<collection id='2'>\n        <name>C</name>"), std::string::npos);
    EXPECT_EQ(ReadBinary(Document(result, Bytes(spool))), "4 0.5 150 0 1\nend\n4 -1.25 160 3 2\nend\n");
}

TEST_F(RepliesFromTheDatabase, TheXmlFormWithoutRowsIsTheHeadAlone)
{
    std::string result = XmlReply(Request({"B"}));
    // Compared whole, so that any collection element would fail the test. A query that finds no
    // rows is still a success.
    EXPECT_EQ(result, "      <success/>\n      <measurement>\n        <name>grid &lt;&amp;&apos;&gt;</name>\n"
                      "        <version>1</version>\n      </measurement>\n");
    EXPECT_TRUE(WellFormed(Document(result, "")));
}

TEST_F(RepliesFromTheDatabase, TheXmlFormClosesEachCollectionsEntityBeforeItsRecord)
{
    std::string result = XmlReply(Request({"A", "C"}));
    EXPECT_TRUE(WellFormed(Document(result, ""))) << result;
    // The change of collection has to close the open entity, then the record, then the collection,
    // before the next one opens. Both collections hold entity 4, so the unchanged number must not
    // keep the first group open.
    const std::string first = "<entity id='0'>\n            <number>4</number>\n            <value>0.5 </value>\n"
                              "            <seconds>150 </seconds>\n            <nanoseconds>0 </nanoseconds>\n"
                              "            <status>1 </status>\n          </entity>\n        </record>\n"
                              "      </collection>\n      <collection id='1'>\n";
    EXPECT_NE(result.find(first), std::string::npos) << result;
    EXPECT_NE(result.find("<entity id='1'>\n            <number>4</number>\n            <value>-1.25 </value>"),
              std::string::npos);
}

TEST_F(DataReplies, ASpoolThatCannotTakeTheRecordsLeavesNoneOfThemAndSaysSo)
{
    // Past the memory part the records go to a file in a folder that does
    // not exist, as on a full or missing disk.
    TRecordDataRequest request = Request({"A"});
    std::string result;
    TSpooledBytes spool(Directory.Path("missing"));
    spool.Append("earlier", 7);
    TStringResponse response(&result);
    TBinaryXmlDataReply reply(&response, &request, &spool);
    ASSERT_TRUE(reply.Begin());
    TSample sample = Sample(1.0, 1, 1, 1);
    reply.SetCollection("A");
    reply.SetEntity(1);
    // The loop runs once more than the number of whole records that fit in memory. With a limit of
    // 100, for example, 100 / 24 is 4 and 5 records need 120 bytes, so the spool must turn to its
    // file whatever the limit is.
    for (std::size_t i = 0; i <= TSpooledBytes::MemoryLimit / 24; ++i)
        reply.AddSample(&sample);
    // The write failure comes to light at End, which gives the same failure element as an exceeded
    // cap and drops the records that did fit in memory.
    EXPECT_FALSE(reply.End());
    EXPECT_EQ(Bytes(spool), "earlier");
    EXPECT_NE(result.find("      <failure id='15'>"), std::string::npos);
    EXPECT_TRUE(WellFormed(Document(result, "")));
}

TEST_F(DataReplies, WithoutBinaryDataSamplesAreDroppedWithAWarning)
{
    TLogCapture log;
    TRecordDataRequest request = Request({"A"});
    std::string result;
    TStringResponse response(&result);
    // A null spool is allowed: the reply then has nowhere to put records, yet End still succeeds.
    TBinaryXmlDataReply reply(&response, &request, nullptr);
    ASSERT_TRUE(reply.Begin());
    TSample sample = Sample(1.0, 1, 1, 1);
    reply.SetCollection("A");
    reply.SetEntity(1);
    reply.AddSample(&sample);
    // This ends the group of "A" with no spool to take a closing record. The count of 1 below
    // shows that neither this step nor End repeats the warning of the one dropped sample.
    reply.SetCollection("B");
    EXPECT_TRUE(reply.End());
    EXPECT_EQ(log.Count("cv2app.datareply.binary_xml_data_reply|WARN|\x1b[36mData was not stored to Blob\x1b[0;39m\n"),
              1);
}

}  // namespace
