// The registry builds the data database's chain from "configuration.xml":
// SQLite, the file storage over it when a file storage path is set, the
// buffering layer over either when its element is present, with the
// configured maximum of open data files; Shutdown writes everything behind.
#include <gtest/gtest.h>

#include <string>

#include "TDataDatabaseFixture.h"
#include "TRegistryLogCapture.h"
#include "TTestDirectory.h"
#include "configuration/TConfiguration.h"
#include "database/buffering_layer/TBufferingLayer.h"
#include "database/hybrid_storage/TDescriptor.h"
#include "database/hybrid_storage/TFileStorage.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "protocol/client/TReadData.h"

namespace {

// The inside text lands within the data element after its path, and limits goes into an element
// beside clients. An empty limits string leaves that element empty.
std::string Configuration(const std::string &data, const std::string &inside, const std::string &limits)
{
    return "<cv2app><clients><database><data><path>" + data + "</path>" + inside +
           "</data></database></clients><limits>" + limits + "</limits></cv2app>";
}

// Makes one sample per second whose value equals its second: firstSecond 100 and count 4 give
// seconds 100 to 103.
TReadData Block(int capabilityId, int firstSecond, int count)
{
    TReadData block;
    // Room must be reserved before the loop writes to Buffer by index.
    block.Reserve(static_cast<uint32_t>(count));
    block.CapabilityId = capabilityId;
    block.Samples = count;
    for (int k = 0; k < count; ++k) {
        // Resets the whole sample first, so the fields not set here hold their defaults.
        block.Buffer[k] = TSample();
        block.Buffer[k].Value = firstSecond + k;
        block.Buffer[k].Seconds = firstSecond + k;
    }
    return block;
}

}  // namespace

TEST(RegistryStorage, AFileStoragePathPutsTheFileStorageOverSqliteWithTheConfiguredMaximum)
{
    TTestDirectory directory;
    const std::string data = directory.Path("data.db"), files = directory.Path("files");
    WriteFile(directory.Path("configuration.xml"),
              Configuration(data, "<file_storage>" + files + "</file_storage>",
                            "<file_descriptors><max_data>50</max_data></file_descriptors>"));
    // The maximum is static state of TDescriptor, not of the registry, so it is kept here and put
    // back at the end for the tests that follow.
    int saved = TDescriptor::GetMaximumOpenedFiles();
    TRegistryLogCapture log;
    TConfiguration *configuration = TConfiguration::Instance();
    ASSERT_TRUE(configuration->LoadValues(directory.Path("configuration.xml").c_str()));
    configuration->SetupLimits();
    configuration->SetupDatabases();
    EXPECT_EQ(TDescriptor::GetMaximumOpenedFiles(), 50);
    // Without a buffering_layer element the file storage is the outermost layer, so the cast on
    // the registry's pointer succeeds.
    auto *storage = dynamic_cast<TFileStorage *>(configuration->GetDataDatabase());
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->GetDirectory(), files);
    EXPECT_EQ(log.Count("Maximum number of binary data file descriptors: 50"), 1);
    EXPECT_EQ(log.Count("File storage path: " + files), 1);
    EXPECT_EQ(log.Count("Using buffering layer"), 0);
    // The chain really stores into files beside the SQLite rows.
    ASSERT_TRUE(storage->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TCapabilityData> capabilities{Capability(1, "u", 1)};
    ASSERT_TRUE(storage->StoreCapabilities(capabilities, "grid", "1"));
    // The block takes its id from the vector after StoreCapabilities has run, so it refers to the
    // stored capability.
    TReadData block = Block(capabilities[0].CapabilityId, 100, 4);
    std::vector<TReadData *> blocks{&block};
    EXPECT_TRUE(storage->StoreRecordData(blocks));
    // Four samples in 80 bytes make 20 bytes a sample. The file name starts with the measurement's
    // name and version, "grid" and "1".
    EXPECT_EQ(ReadFile(files + "/grid_1_u_1.bin").size(), 80u);
    configuration->Shutdown();
    TDescriptor::SetMaximumOpenedFiles(saved);
}

TEST(RegistryStorage, TheBufferingLayerGoesOnTopAndShutdownWritesEverythingBehind)
{
    TTestDirectory directory;
    const std::string data = directory.Path("data.db"), files = directory.Path("files");
    // Only the two low limits are given; the high ones are left out.
    WriteFile(directory.Path("configuration.xml"),
              Configuration(data,
                            "<file_storage>" + files +
                                "</file_storage><buffering_layer><limits><events><low>10</low></events>"
                                "<capabilities><low>100000</low></capabilities></limits></buffering_layer>",
                            ""));
    TRegistryLogCapture log;
    TConfiguration *configuration = TConfiguration::Instance();
    ASSERT_TRUE(configuration->LoadValues(directory.Path("configuration.xml").c_str()));
    configuration->SetupLimits();
    configuration->SetupDatabases();
    IDatabase *database = configuration->GetDataDatabase();
    // The cast shows that the buffering layer is outermost. The .bin files checked at the end show
    // that the file storage is still beneath it.
    ASSERT_NE(dynamic_cast<TBufferingLayer *>(database), nullptr);
    // ELL and CLL are the configured values, while ELH and CLH show the defaults used for the
    // limits left out.
    EXPECT_EQ(log.Count("Using buffering layer with watermark limits: [ ELL(10), ELH(5242880), CLL(100000), "
                        "CLH(52428800)]"),
              1);
    ASSERT_TRUE(database->StoreMeasurement(Measurement("grid", "1", "starting")));
    std::vector<TCapabilityData> capabilities{Capability(1, "u", 1), Capability(2, "u", 2)};
    ASSERT_TRUE(database->StoreCapabilities(capabilities, "grid", "1"));
    {
        // The savers cut their streams into index entries of 10 and 7 samples. The scope destroys
        // them before Shutdown takes away the database they were given.
        TContinuousChunkingIndexDataSaver first(database, 10, {capabilities[0].CapabilityId, {}}),
            second(database, 7, {capabilities[1].CapabilityId, {}});
        for (int block = 0; block < 5; ++block) {
            // The blocks join without gaps: 100 to 105, then 106 to 111, up to 124 to 129, which
            // makes 30 samples. The other stream runs from 200 to 219, 20 samples.
            TReadData a = Block(capabilities[0].CapabilityId, 100 + 6 * block, 6);
            TReadData b = Block(capabilities[1].CapabilityId, 200 + 4 * block, 4);
            EXPECT_TRUE(first.Save(&a));
            EXPECT_TRUE(second.Save(&b));
        }
    }
    // Must precede the queries below, since the buffering layer may still hold data that has not
    // reached the files.
    configuration->Shutdown();
    EXPECT_EQ(configuration->GetDataDatabase(), nullptr);
    EXPECT_EQ(IntegrityCheck(data), "ok");
    // Entries follow the savers' sizes, not the blocks: the first ends at 109, inside the second
    // block of 106 to 111. Thirty samples give 10, 10 and 10; twenty give 7, 7 and a remainder of
    // 6.
    EXPECT_EQ(QueryColumn(data, "SELECT CapabilityId||' '||BeginTimeSeconds||' '||EndTimeSeconds||' '||Size FROM "
                                "Indices ORDER BY CapabilityId, BeginTimeSeconds"),
              (std::vector<std::string>{
                  std::to_string(capabilities[0].CapabilityId) + " 100 109 10",
                  std::to_string(capabilities[0].CapabilityId) + " 110 119 10",
                  std::to_string(capabilities[0].CapabilityId) + " 120 129 10",
                  std::to_string(capabilities[1].CapabilityId) + " 200 206 7",
                  std::to_string(capabilities[1].CapabilityId) + " 207 213 7",
                  std::to_string(capabilities[1].CapabilityId) + " 214 219 6",
              }));
    // At 20 bytes a sample, 30 samples make 600 bytes and the 20 of the other capability make 400.
    // A lost or doubled sample would change the size.
    EXPECT_EQ(ReadFile(files + "/grid_1_u_1.bin").size(), 30u * 20);
    EXPECT_EQ(ReadFile(files + "/grid_1_u_2.bin").size(), 20u * 20);
}
