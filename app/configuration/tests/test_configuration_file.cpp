// "configuration.xml": every key, the defaults, texts in several runs and
// the failures of Load.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "configuration/TConfiguration.h"
#include "configuration/TConfigurationParser.h"
#include "configuration/TDynamicConfiguration.h"

namespace {

// Gives each test its own directory, so the files of one test cannot be picked up by another or by
// a parallel run.
class ConfigurationFile : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cv2app_conf_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the file goes first. The result is ignored
        // because a test need not have written one.
        std::remove(Path().c_str());
        rmdir(Dir.c_str());
    }

    std::string Path() const { return Dir + "/configuration.xml"; }

    // Reads a document into fresh values.
    bool Read(const std::string &document, TConfigurationValues *values)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before ReadFile opens it. Opening also truncates, so a test can call Read repeatedly and
        // each document replaces the one before.
        std::ofstream(Path()) << document;
        return TConfigurationParser::ReadFile(Path().c_str(), values);
    }

    std::string Dir;
};

// Sets the keys in one document and compares the fields one by one. A new configuration key
// belongs both in the document and in the checks.
TEST_F(ConfigurationFile, EveryKeyReachesItsValue)
{
    // Values are chosen to differ from what a skipped key would leave, such as port 31000 against
    // the default 30000 or 4 connections against 1, so a key the parser misses fails its check.
    const std::string document =
        "<cv2app>"
        "<logger><configuration>/etc/cv2app/logger.conf</configuration></logger>"
        "<servers><tcp><listen><address>127.0.0.1</address><port>31000</port></listen>"
        "<connections>4</connections><workers>3</workers><connections_per_address>2</connections_per_address><allowed><client>10.0.0.1</client></allowed>"
        "<protocol>xml</protocol></tcp></servers>"
        "<clients><zavi><socket_path>/run/pq_sock</socket_path></zavi>"
        "<time><ntp_script>/usr/local/sbin/set_ntp.sh</ntp_script></time>"
        "<database><data><path>/srv/data.db</path><file_storage>/srv/files</file_storage>"
        "<buffering_layer><limits><events><low>1</low><high>2</high></events>"
        "<capabilities><low>3</low><high>4</high></capabilities></limits></buffering_layer></data>"
        "<security>/srv/security.db</security><measurement>/srv/measurement.db</measurement></database>"
        "</clients>"
        "<language><error>english</error></language>"
        "<limits><disk><timeout>500</timeout><free_space>8589934592</free_space>"
        "<free_space_hysteresis>4294967296</free_space_hysteresis><path>/srv</path></disk>"
        "<max_events>123</max_events><file_descriptors><max_data>64</max_data></file_descriptors>"
        "<binary_data><accept_timeout>500</accept_timeout></binary_data>"
        "<binary_reply>5000000000</binary_reply>"
        "<command_set><max_bytes>5000</max_bytes><max_commands>9</max_commands>"
        "<max_field_bytes>128</max_field_bytes><receive_timeout>750</receive_timeout><request_deadline>2500</request_deadline>"
        "<memory_budget>1048576</memory_budget></command_set></limits>"
        "<privilege_drop><user>recorder</user></privilege_drop>"
        "</cv2app>";
    TConfigurationValues v;
    ASSERT_TRUE(Read(document, &v));
    EXPECT_EQ(v.LoggerConfiguration, "/etc/cv2app/logger.conf");
    // Fatal, because the checks below index the first server and would read past an empty vector.
    ASSERT_EQ(v.TcpServers.size(), 1u);
    EXPECT_EQ(v.TcpServers[0].Address, "127.0.0.1");
    EXPECT_EQ(v.TcpServers[0].Port, 31000);
    EXPECT_EQ(v.TcpServers[0].Connections, 4u);
    EXPECT_EQ(v.TcpServers[0].Workers, 3u);
    EXPECT_EQ(v.TcpServers[0].AllowedClients, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(v.TcpServers[0].Protocol, "xml");
    EXPECT_EQ(v.Clients.DaemonSocketPath, "/run/pq_sock");
    EXPECT_EQ(v.Clients.NtpScript, "/usr/local/sbin/set_ntp.sh");
    EXPECT_EQ(v.Limits.BinaryDataAcceptTimeout, 500u);
    // A fresh object shows the default next to the value read, which proves that the 500 above
    // came from the file.
    EXPECT_EQ(TConfigurationValues().Limits.BinaryDataAcceptTimeout, 30000u);
    // Larger than 32 bits can hold: cut to 32 bits it would read 705032704.
    EXPECT_EQ(v.Limits.BinaryReplyBytes, 5000000000ull);
    // 1 shifted left by 30 is 1073741824, the same as the 1024 * 1024 * 1024 of the default.
    EXPECT_EQ(TConfigurationValues().Limits.BinaryReplyBytes, 1ull << 30);
    EXPECT_EQ(v.Clients.Databases.DataPath, "/srv/data.db");
    EXPECT_EQ(v.Clients.Databases.FileStoragePath, "/srv/files");
    EXPECT_TRUE(v.Clients.Databases.BufferingLayer);
    EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.EventsLow, 1u);
    EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.EventsHigh, 2u);
    EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.CapabilitiesLow, 3u);
    EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.CapabilitiesHigh, 4u);
    EXPECT_EQ(v.Clients.Databases.SecurityPath, "/srv/security.db");
    EXPECT_EQ(v.Clients.Databases.MeasurementPath, "/srv/measurement.db");
    EXPECT_EQ(v.ErrorLanguage, "english");
    EXPECT_EQ(v.Limits.Disk.Timeout, 500u);
    // 8589934592 is 2 to the 33rd and the hysteresis below is 2 to the 32nd. Both would become 0
    // if the parser went through a 32-bit number.
    EXPECT_EQ(v.Limits.Disk.FreeSpace, 8589934592ULL);
    EXPECT_EQ(v.Limits.Disk.FreeSpaceHysteresis, 4294967296ULL);
    EXPECT_EQ(v.Limits.Disk.Path, "/srv");
    EXPECT_EQ(v.Limits.MaxEvents, 123u);
    EXPECT_EQ(v.Limits.MaxDataFileDescriptors, 64u);
    EXPECT_EQ(v.Limits.CommandSet.MaxBytes, 5000u);
    EXPECT_EQ(v.Limits.CommandSet.MaxCommands, 9u);
    EXPECT_EQ(v.Limits.CommandSet.MaxFieldBytes, 128u);
    EXPECT_EQ(v.Limits.CommandSet.ReceiveTimeout, 750u);
    EXPECT_EQ(v.Limits.CommandSet.RequestDeadline, 2500u);
    EXPECT_EQ(v.Limits.CommandSet.MemoryBudget, 1048576u);
    EXPECT_EQ(v.TcpServers[0].ConnectionsPerAddress, 2u);
    EXPECT_EQ(v.PrivilegeDropUser, "recorder");
}

TEST_F(ConfigurationFile, DefaultsStandWhereTheFileSaysNothing)
{
    TConfigurationValues v;
    // The document is well formed, so reading succeeds, but its root is not cv2app. The logger
    // path "x" inside it must therefore not be taken.
    ASSERT_TRUE(Read("<other><logger><configuration>x</configuration></logger></other>", &v));
    EXPECT_EQ(v.LoggerConfiguration, "./logger.conf");
    // The server defaults apply only once a server is opened; without one the list stays empty.
    EXPECT_TRUE(v.TcpServers.empty());
    EXPECT_EQ(v.Clients.DaemonSocketPath, "/tmp/pq_sock");
    EXPECT_EQ(v.Clients.NtpScript, "replace_ntp_server.sh");
    EXPECT_EQ(v.Clients.Databases.DataPath, "/data/cv2app.db");
    EXPECT_EQ(v.Clients.Databases.MeasurementPath, "/data/cv2app_measurement.db");
    EXPECT_EQ(v.Clients.Databases.SecurityPath, "./cv2app_security.db");
    EXPECT_EQ(v.Clients.Databases.FileStoragePath, "");
    EXPECT_FALSE(v.Clients.Databases.BufferingLayer);
    EXPECT_EQ(v.Limits.Disk.Timeout, 2000u);
    EXPECT_EQ(v.Limits.Disk.FreeSpace, 2097152u);
    EXPECT_EQ(v.Limits.Disk.FreeSpaceHysteresis, 1048576u);
    EXPECT_EQ(v.Limits.Disk.Path, "");
    EXPECT_EQ(v.Limits.MaxDataFileDescriptors, 700u);
    EXPECT_EQ(v.Limits.MaxEvents, 20000u);
    EXPECT_EQ(v.Limits.CommandSet.ReceiveTimeout, 60000u);
    EXPECT_EQ(v.Limits.CommandSet.RequestDeadline, 10000u);
    EXPECT_EQ(v.Limits.CommandSet.MemoryBudget, 67108864u);
    // Taken from a fresh settings object, since there is no server in the list to ask.
    EXPECT_EQ(TTcpServerSettings().ConnectionsPerAddress, 16u);
    EXPECT_EQ(v.Limits.CommandSet.MaxBytes, 33554432u);
    EXPECT_EQ(v.Limits.CommandSet.MaxCommands, 256u);
    EXPECT_EQ(v.Limits.CommandSet.MaxFieldBytes, 65536u);
    EXPECT_EQ(v.ErrorLanguage, "english");
    EXPECT_EQ(v.PrivilegeDropUser, "ostrel");
}

// One sample file per behaviour; each checks what it is about.
struct Sample {
    const char *name;
    const char *document;
    // A plain function pointer is enough because the lambdas below capture nothing. They return
    // void, which the ASSERT macros need.
    void (*check)(const TConfigurationValues &);
};

// To add a behaviour, add an entry here; SampleFiles runs through the whole table, and the name
// identifies the entry in a failure.
const Sample Samples[] = {
    {"two servers, the second only with a port",
     "<cv2app><servers><tcp><listen><port>1</port></listen><protocol>xml</protocol></tcp>"
     "<tcp><listen><port>2</port></listen></tcp></servers></cv2app>",
     [](const TConfigurationValues &v) {
         // A failed ASSERT leaves only this lambda, so the samples after it still run.
         ASSERT_EQ(v.TcpServers.size(), 2u);
         EXPECT_EQ(v.TcpServers[0].Port, 1);
         EXPECT_EQ(v.TcpServers[1].Port, 2);
         // The second server names nothing but its port, so its other fields must be the defaults
         // of TTcpServerSettings.
         EXPECT_EQ(v.TcpServers[1].Protocol, "xml");
         EXPECT_EQ(v.TcpServers[1].Address, "0.0.0.0");
         EXPECT_EQ(v.TcpServers[1].Connections, 1u);
         EXPECT_TRUE(v.TcpServers[1].AllowedClients.empty());
     }},
    {"an empty tcp alone opens no server",
     "<cv2app><servers><tcp/></servers></cv2app>",
     [](const TConfigurationValues &v) { EXPECT_TRUE(v.TcpServers.empty()); }},
    {"an empty tcp followed by one with a port",
     "<cv2app><servers><tcp></tcp><tcp><listen><port>31001</port></listen></tcp></servers></cv2app>",
     [](const TConfigurationValues &v) {
         // Unlike in the sample before, the empty element counts here because another tcp follows
         // it. It becomes a server made up of defaults, and the port goes to the second one.
         ASSERT_EQ(v.TcpServers.size(), 2u);
         EXPECT_EQ(v.TcpServers[0].Port, 30000);
         EXPECT_EQ(v.TcpServers[0].Address, "0.0.0.0");
         EXPECT_EQ(v.TcpServers[1].Port, 31001);
     }},
    {"port 70000 is ignored",
     "<cv2app><servers><tcp><listen><port>70000</port></listen></tcp></servers></cv2app>",
     [](const TConfigurationValues &v) {
         // The server is still opened although its only value is refused. Port is an unsigned
         // short, so 70000 stored unchecked would wrap to 4464 instead of leaving 30000.
         ASSERT_EQ(v.TcpServers.size(), 1u);
         EXPECT_EQ(v.TcpServers[0].Port, 30000);
     }},
    {"three allowed clients in document order",
     "<cv2app><servers><tcp><allowed><client>a</client><client>b</client><client>c</client>"
     "</allowed></tcp></servers></cv2app>",
     [](const TConfigurationValues &v) {
         ASSERT_EQ(v.TcpServers.size(), 1u);
         // The extra parentheses keep the preprocessor from splitting the braced list at its
         // commas into several macro arguments.
         EXPECT_EQ(v.TcpServers[0].AllowedClients, (std::vector<std::string>{"a", "b", "c"}));
     }},
    {"an empty buffering_layer switches the layer on with default watermarks",
     "<cv2app><clients><database><data><buffering_layer/></data></database></clients></cv2app>",
     [](const TConfigurationValues &v) {
         // The presence of the element is the switch; it needs no content, and the limits it does
         // not name keep their defaults.
         EXPECT_TRUE(v.Clients.Databases.BufferingLayer);
         EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.EventsHigh, 5242880u);
         EXPECT_EQ(v.Clients.Databases.BufferingLayerLimits.CapabilitiesHigh, 52428800u);
     }},
    {"a path with an entity reference is read whole",
     "<cv2app><clients><database><data><path>/data/a&amp;b.db</path></data></database></clients></cv2app>",
     [](const TConfigurationValues &v) { EXPECT_EQ(v.Clients.Databases.DataPath, "/data/a&b.db"); }},
    {"a value on its own indented line",
     "<cv2app>\n  <clients>\n    <database>\n      <security>\n        /srv/security.db\n      </security>\n"
     "    </database>\n  </clients>\n  <limits>\n    <max_events>\n      4000\n    </max_events>\n"
     "  </limits>\n</cv2app>\n",
     [](const TConfigurationValues &v) {
         // The line breaks and indentation around the text must be stripped, otherwise the path
         // would start with a newline and name another file.
         EXPECT_EQ(v.Clients.Databases.SecurityPath, "/srv/security.db");
         EXPECT_EQ(v.Limits.MaxEvents, 4000u);
     }},
    {"blanks before a number, letters after it",
     "<cv2app><limits><max_events>  500</max_events><disk><timeout>300ms</timeout></disk></limits></cv2app>",
     [](const TConfigurationValues &v) {
         // Blanks in front are skipped and reading stops at the first character that is not a
         // digit, so "300ms" gives 300 and the unit has no effect.
         EXPECT_EQ(v.Limits.MaxEvents, 500u);
         EXPECT_EQ(v.Limits.Disk.Timeout, 300u);
     }},
    {"numbers that do not convert keep the default",
     "<cv2app><limits><max_events>many</max_events><disk><free_space>-1</free_space></disk></limits></cv2app>",
     [](const TConfigurationValues &v) {
         // "many" holds no digits. "-1" must be refused rather than converted, since in an
         // unsigned 64-bit field it would wrap to 18446744073709551615.
         EXPECT_EQ(v.Limits.MaxEvents, 20000u);
         EXPECT_EQ(v.Limits.Disk.FreeSpace, 2097152u);
     }},
};

// Without a configured path the disk monitor watches the data directory.
TEST(DiskLimitPath, ConfiguredPathElseTheFileStorageElseTheDataDatabasesDirectory)
{
    // An empty string stands for a path that is not set. The first three rows step down the order
    // of preference, and the last two cover a data file directly under the root and one without a
    // directory.
    struct {
        const char *Path, *FileStorage, *Data, *Watched;
    } const cases[] = {
        {"/srv", "/srv/files", "/srv/data.db", "/srv"},
        {"", "/srv/files", "/srv/data.db", "/srv/files"},
        {"", "", "/srv/db/data.db", "/srv/db"},
        {"", "", "/data.db", "/"},
        {"", "", "data.db", "."},
    };
    for (const auto &c : cases) {
        TConfigurationValues values;
        values.Limits.Disk.Path = c.Path;
        values.Clients.Databases.FileStoragePath = c.FileStorage;
        values.Clients.Databases.DataPath = c.Data;
        EXPECT_EQ(TDynamicConfiguration::DiskLimitPath(values), c.Watched) << c.Data;
    }
    // The default data path "/data/cv2app.db" has its last slash at 5, which leaves "/data".
    EXPECT_EQ(TDynamicConfiguration::DiskLimitPath(TConfigurationValues()), "/data") << "the default data database";
}

TEST_F(ConfigurationFile, SampleFiles)
{
    for (const Sample &sample : Samples) {
        // Adds the sample's name to any failure below, including those raised inside its check
        // function.
        SCOPED_TRACE(sample.name);
        // Fresh values for each sample, so nothing read from one document can satisfy the checks
        // of the next.
        TConfigurationValues values;
        // A document that does not parse ends the whole loop here, unlike a failure inside a
        // check.
        ASSERT_TRUE(Read(sample.document, &values));
        sample.check(values);
    }
}

TEST_F(ConfigurationFile, AMissingFileIsReportedOnTheErrorStream)
{
    TConfigurationValues v;
    // The directory exists but nothing has been written to it under this name, so opening the file
    // is what fails.
    const std::string missing = Dir + "/none.xml";
    // Capturing has to begin before the call; GetCapturedStderr below returns the text and ends
    // the capture.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TConfigurationParser::ReadFile(missing.c_str(), &v));
    // The whole output is compared, including the blank before the line break in the middle, so
    // any change of wording has to be made here too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Configuration file " + missing + " was not found, create/set it up before \nrunning application.\n");
}

TEST_F(ConfigurationFile, EmptyOrMalformedFilesDoNotParse)
{
    // The empty text has no root element, and the second one closes cv2app while limits is still
    // open.
    for (const char *document : {"", "<cv2app><limits></cv2app>"}) {
        TConfigurationValues v;
        // Started anew in each round, because reading the captured text ends the capture.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(document, &v)) << document;
        // Equality also fixes that the message ends with the path and has no line break after it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to parse " + Path());
    }
}

TEST_F(ConfigurationFile, RegistryLoadKeepsTheValues)
{
    // "loader" differs from the default user "ostrel", so the check cannot pass on values that
    // were never loaded.
    std::ofstream(Path()) << "<cv2app><privilege_drop><user>loader</user></privilege_drop></cv2app>";
    // This goes through the shared registry instance, not a local object, so the loaded values
    // stay in place for later tests in the same process.
    ASSERT_TRUE(TConfiguration::Instance()->LoadValues(Path().c_str()));
    EXPECT_EQ(TConfiguration::Instance()->GetValues().PrivilegeDropUser, "loader");
}

}  // namespace
