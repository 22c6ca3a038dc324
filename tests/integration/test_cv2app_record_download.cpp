// A download of stored continuous data from cv2app over TCP, larger than
// the memory part of the bytes sent after the reply: the records arrive
// after the closing tag, whole and in order, and the spool file leaves no
// name behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cv2app_fixture.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/optimized_sqlite/TFastSQLiteDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TMeasurementInfo.h"
#include "protocol/client/TReadData.h"

namespace {

const int Entities = 3;
const int SamplesPerEntity = 60000;  // 3 x 60000 x 24 bytes: well past one MiB
const int FirstSecond = 1700000000;

std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Sample k of an entity: 200 ms apart, a value that tells entity and k.
double Value(int entity, int k)
{
    return 230.0 + entity + k * 1e-4;
}

// Stores the run "grid" 1 with collection "U", entities 0 to 2, through the
// savers and the file storage, as a recording would.
void StoreRun(const std::string &data, const std::string &files)
{
    std::unique_ptr<IDatabase> storage(new TFileStorage(new TFastSQLiteDatabase(data), files.c_str()));
    TMeasurementInfo run;
    run.Name = "grid";
    run.Version = "1";
    run.State = "starting";
    ASSERT_TRUE(storage->StoreMeasurement(run));
    std::vector<TCapabilityData> capabilities(Entities);
    for (int i = 0; i < Entities; ++i) {
        capabilities[i].Handle = i + 1;
        capabilities[i].DatabaseFlag = true;
        capabilities[i].Collection = "U";
        capabilities[i].Entity = i;
    }
    ASSERT_TRUE(storage->StoreCapabilities(capabilities, "grid", "1"));
    TReadData block;
    block.Reserve(100);
    for (int i = 0; i < Entities; ++i) {
        TContinuousChunkingIndexDataSaver saver(storage.get(), 360000, {capabilities[i].CapabilityId, {}});
        for (int first = 0; first < SamplesPerEntity; first += 100) {
            block.CapabilityId = capabilities[i].CapabilityId;
            block.Samples = 100;
            for (int k = 0; k < 100; ++k) {
                const int n = first + k;
                block.Buffer[k].Value = Value(i, n);
                block.Buffer[k].Seconds = FirstSecond + n / 5;
                block.Buffer[k].Nanoseconds = (n % 5) * 200000000;
                block.Buffer[k].Status = 0;
            }
            saver.Save(&block);
        }
    }
}

TEST(Cv2appRecordDownload, ABinaryReplyLargerThanTheMemoryPartArrivesWholeAfterTheClosingTag)
{
    Cv2appOptions options;
    options.file_storage = true;
    Cv2appProcess app(nullptr, options);
    // A first start makes the databases; the run is stored while it is down.
    ASSERT_TRUE(app.start_and_wait_ready());
    app.signal(SIGTERM);
    ASSERT_EQ(0, app.wait_exit());
    StoreRun(app.path("data.db"), app.path("files"));
    const std::vector<std::string> files = Entries(app.path("files"));
    ASSERT_TRUE(app.start_and_wait_ready());
    const Cv2appReply reply = app.send(
        std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
            Cv2appProcess::AdministratorSecret +
            "</secret></user><command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
            "<measurement><name>grid</name><version>1</version></measurement>"
            "<collection id='0'><name>U</name></collection></command></command_set>",
        0, "127.0.0.1", 60000);
    ASSERT_TRUE(reply.complete) << reply.text;
    EXPECT_NE(reply.text.find("      <protocol_spec>Binary</protocol_spec>\n"), std::string::npos) << reply.text;
    ASSERT_EQ(reply.binary.size(), (Entities * SamplesPerEntity + 1) * 24u);
    const std::vector<std::vector<Cv2appRecord>> groups = Cv2appProcess::record_groups(reply.binary);
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<Cv2appRecord> &records = groups[0];
    std::size_t at = 0;
    for (int entity = 0; entity < Entities; ++entity)
        for (int n = 0; n < SamplesPerEntity; ++n, ++at) {
            const Cv2appRecord &record = records[at];
            ASSERT_EQ(record.entity, entity) << at;
            ASSERT_EQ(record.value, Value(entity, n)) << at;
            ASSERT_EQ(record.seconds, FirstSecond + n / 5) << at;
            ASSERT_EQ(record.nanoseconds, (n % 5) * 200000000) << at;
        }
    EXPECT_EQ(reply.binary.substr(reply.binary.size() - 24), std::string(24, '\0'));
    EXPECT_TRUE(app.log_contains("Size of BLOB:   " + std::to_string(reply.binary.size())));
    EXPECT_EQ(Entries(app.path("files")), files) << "the spool file never has a name";
}

}  // namespace
