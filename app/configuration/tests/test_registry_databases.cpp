// The registry opens the databases at the paths and with the defaults of
// "configuration.xml" and deletes them at shutdown.
#include <gtest/gtest.h>

#include <string>

#include "TRegistryLogCapture.h"
#include "TTestDirectory.h"
#include "configuration/TConfiguration.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/IMeasurementDatabase.h"
#include "protocol/client/TMeasurementInfo.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"

namespace {

TEST(RegistryDatabases, AreOpenedAtTheConfiguredPathsWithTheConfiguredDefaults)
{
    TTestDirectory directory;
    const std::string security = directory.Path("security.db");
    const std::string measurement = directory.Path("measurement.db");
    const std::string script = directory.Path("users.sql");
    const std::string data = directory.Path("data.db");
    // One script serves as both security_script and data_script in the configuration below.
    WriteFile(script, "INSERT INTO Data(Id, Name, Value, Description) VALUES(1, 'DefaultPolicy', 'Allow/Deny', '');");
    // The secret is written with a blank on either side, while the access check below uses it
    // without them.
    WriteFile(directory.Path("configuration.xml"),
              "<cv2app><clients><database><data><path>" + data + "</path></data><security>" + security + "</security><measurement>" +
                  measurement + "</measurement><security_defaults><security_script>" + script +
                  "</security_script><data_script>" + script +
                  "</data_script><administrator><name>root2</name><secret> Configured-Secret </secret>"
                  "</administrator></security_defaults></database></clients></cv2app>");
    // Made before the load and the set-up, so that the path lines they log are caught.
    TRegistryLogCapture log;
    TConfiguration *configuration = TConfiguration::Instance();
    ASSERT_TRUE(configuration->LoadValues(directory.Path("configuration.xml").c_str()));
    configuration->SetupDatabases();
    ISecurityDatabase *database = configuration->GetSecurityDatabase();
    ASSERT_NE(database, nullptr);
    std::string message;
    // Succeeds only if the configured administrator was created and the blanks around the secret
    // were removed.
    EXPECT_TRUE(database->CheckAccess("root2", "Configured-Secret", 44, 1, message));
    EXPECT_EQ(log.Count("Security database path: " + security), 1);
    // The secret must not reach the log, although the paths from the same file do.
    EXPECT_EQ(log.Count("Configured-Secret"), 0);
    IMeasurementDatabase *settings = configuration->GetMeasurementDatabase();
    ASSERT_NE(settings, nullptr);
    TMeasurementData entry;
    entry.Name = "campaign";
    std::string version;
    EXPECT_TRUE(settings->AddMeasurement(entry, version));
    EXPECT_EQ(log.Count("Measurement database path: " + measurement), 1);
    IDatabase *recorded = configuration->GetDataDatabase();
    ASSERT_NE(recorded, nullptr);
    TMeasurementInfo run;
    run.Name = "campaign";
    run.Version = "1";
    // Only Name and Version are filled in by the test, yet the stored row must read "active" at
    // the end.
    EXPECT_TRUE(recorded->StoreMeasurement(run));
    EXPECT_EQ(log.Count("Data database path: " + data), 1);
    // Ends the registry's databases before the files are examined from outside. The pointers
    // database, settings and recorded must not be used after this.
    configuration->Shutdown();
    EXPECT_EQ(configuration->GetDataDatabase(), nullptr);
    EXPECT_EQ(configuration->GetSecurityDatabase(), nullptr);
    EXPECT_EQ(configuration->GetMeasurementDatabase(), nullptr);
    EXPECT_EQ(IntegrityCheck(security), "ok");
    // The rows are read straight from the files, so they prove that the data went to the
    // configured paths and survived the shutdown.
    EXPECT_EQ(QueryOne(measurement, "SELECT Name FROM Measurement"), "campaign");
    EXPECT_EQ(QueryOne(data, "SELECT State FROM Measurement WHERE Name='campaign'"), "active");
}

}  // namespace
