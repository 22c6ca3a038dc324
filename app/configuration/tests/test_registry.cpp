// The registry's fixed services, its handler table and its accessors
// before anything is built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TCommand.h"
#include "TRegistryLogCapture.h"
#include "configuration/TConfiguration.h"
#include "core/IErrorMessage.h"
#include "core/IResourceManager.h"
#include "core/ISynchronizationObject.h"
#include "core/IVersion.h"
#include "protocol/client/capability/TCapability.h"

namespace {

// Handlers are only stored and handed back: any distinct addresses do.
IHandler *FakeHandler(int *slot)
{
    return reinterpret_cast<IHandler *>(slot);
}

TEST(HandlerTable, AMissIsNullWithAFatalMessage)
{
    TRegistryLogCapture capture;
    IConfiguration *configuration = TConfiguration::Instance();
    // "server" must be unregistered here. Another test in this file registers that name on the
    // same instance, and a name registered with null is no miss, so the message would then not
    // appear.
    EXPECT_EQ(configuration->GetHandler("server"), nullptr);
    // The text is searched, not compared whole, because the capture already holds the logger's
    // start line. The colour escapes are part of the expected message.
    EXPECT_NE(capture.Text().find("cv2app.configuration.static_configuration|FATAL|\x1b[31m"
                                  "Unable to find handler 'server'. Reason: Key not found in hash table.\x1b[0;39m\n"),
              std::string::npos)
        << capture.Text();
}

TEST(HandlerTable, LaterRegistrationsReplaceEarlierOnesAndNamesAreCaseSensitive)
{
    TRegistryLogCapture capture;
    IConfiguration *configuration = TConfiguration::Instance();
    int first = 0, second = 0;
    configuration->RegisterHandler("disk", FakeHandler(&first));
    configuration->RegisterHandler("disk", FakeHandler(&second));
    EXPECT_EQ(configuration->GetHandler("disk"), FakeHandler(&second));
    // Null replaces the pointer but keeps the name in the table, which is why the next lookup
    // returns null without logging.
    configuration->RegisterHandler("disk", nullptr);
    EXPECT_EQ(configuration->GetHandler("disk"), nullptr);
    EXPECT_EQ(capture.Count("Unable to find handler"), 0) << "a name registered with null is no miss";
    // Nothing was registered under "Disk", so this null is a real miss and logs once, unlike the
    // null for "disk" above.
    EXPECT_EQ(configuration->GetHandler("Disk"), nullptr);
    EXPECT_EQ(capture.Count("Unable to find handler 'Disk'"), 1);
}

TEST(HandlerTable, LookupsFromOtherThreadsWhileTheMainThreadRegisters)
{
    IConfiguration *configuration = TConfiguration::Instance();
    // Sized once and never grown, since a reallocation would move the ints whose addresses serve
    // as handlers. There is one slot for each name.
    std::vector<int> slots(7);
    const char *names[] = {"client", "disk", "probe", "gps", "time", "binary", "server"};
    // All seven names are entered before a reader starts, so the readers race with replaced values
    // and not with the first entry of a name.
    for (int i = 0; i < 7; ++i)
        configuration->RegisterHandler(names[i], FakeHandler(&slots[i]));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            // Readers walk the names upwards while the main thread goes downwards, so the two keep
            // meeting at different entries.
            while (!stop)
                for (int i = 0; i < 7; ++i) {
                    IHandler *found = configuration->GetHandler(names[i]);
                    // Null and the name's own slot are the two values ever registered for it.
                    // Anything else, such as the pointer of another name, counts as wrong.
                    if (found != nullptr && found != FakeHandler(&slots[i]))
                        ++wrong;
                }
        });
    // Even rounds register the slots and odd rounds null. The last round is 199, so each name ends
    // with null and the table keeps no pointer into slots once this test returns.
    for (int round = 0; round < 200; ++round)
        for (int i = 6; i >= 0; --i)
            configuration->RegisterHandler(names[i], round % 2 ? nullptr : FakeHandler(&slots[i]));
    // Must come before the joins, because the readers loop until they see it. The joins in turn
    // must come before the locals go, which the threads use by reference.
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Registry, BuiltServicesAreNullBeforeLoadAndFixedOnesOutliveShutdown)
{
    IConfiguration *configuration = TConfiguration::Instance();
    EXPECT_EQ(configuration->GetTcpServerConfigurationCount(), 0);
    EXPECT_EQ(configuration->GetTcpServerConfiguration(0), nullptr);
    EXPECT_EQ(configuration->GetTcpServerConfigurationCount(), 0) << "asking past the end grows nothing";
    EXPECT_EQ(configuration->GetDiskLimitMonitorConfiguration(), nullptr);
    EXPECT_EQ(configuration->GetDataDatabase(), nullptr);
    EXPECT_EQ(configuration->GetSecurityDatabase(), nullptr);
    EXPECT_EQ(configuration->GetMeasurementDatabase(), nullptr);
    EXPECT_EQ(configuration->GetMeasurement(), nullptr);
    EXPECT_EQ(configuration->GetErrorMessage(), nullptr);
    EXPECT_EQ(configuration->GetPrivilege(), nullptr);

    // Shutdown succeeds even with nothing loaded. The fixed services are fetched only after it, so
    // the checks below show that they outlive it.
    EXPECT_TRUE(configuration->Shutdown());
    ASSERT_NE(configuration->GetThreadManager(), nullptr);
    ASSERT_NE(configuration->GetResourceManager(), nullptr);
    ASSERT_NE(configuration->GetVersion(), nullptr);
    EXPECT_STREQ(configuration->GetVersion()->GetVersion(), "3356");
    ISynchronizationObject *mutex = configuration->GetMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(mutex->Lock());
    // A second lock by the same thread succeeds only on a recursive mutex. Two unlocks must
    // follow, or the shared mutex would stay held after this test.
    EXPECT_TRUE(mutex->Lock()) << "recursive";
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_TRUE(mutex->Unlock());

    // The LEDs and the fixed tables outlive a shutdown.
    ASSERT_NE(configuration->GetLED(), nullptr);
    EXPECT_EQ(configuration->GetLED(), configuration->GetLED());
    ASSERT_NE(configuration->GetCommand(), nullptr);
    EXPECT_EQ(configuration->GetCommand(), configuration->GetCommand());
    EXPECT_STREQ(configuration->GetCommand()->GetCommandName(1), "wildcard");
    ASSERT_NE(configuration->GetCapability(), nullptr);
    // The index found by name through the registry's object must equal the one the static lookup
    // finds for code 3.
    EXPECT_EQ(configuration->GetCapability()->GetIndexByName("CAP_RMS_200MS"),
              TCapability::GetIndexByCode(3));
}

TEST(Registry, TheErrorTextsComeWithTheirOwnStepInEveryLanguageAsEnglish)
{
    // "deutsch" is not taken up: it falls back to English, and the different log line tells the
    // fallback from a language that was set.
    const struct {
        const char *language;
        const char *line;
    } cases[] = {{"english", "Set language: english"}, {"deutsch", "Set default language: english"}};
    for (const auto &c : cases) {
        // A new capture for each language, so that the count of 1 below covers this pass alone.
        TRegistryLogCapture log;
        // mkdtemp writes the directory's name over the X characters, so this must be a writable
        // array, filled anew in each pass.
        char pattern[] = "/tmp/cv2app_language_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string file = std::string(pattern) + "/configuration.xml";
        {
            // The inner scope closes the stream, which puts the text into the file before
            // LoadValues reads it.
            std::ofstream out(file);
            out << "<cv2app><language><error>" << c.language << "</error></language></cv2app>";
        }
        TConfiguration *configuration = TConfiguration::Instance();
        ASSERT_TRUE(configuration->LoadValues(file.c_str()));
        EXPECT_EQ(configuration->GetErrorMessage(), nullptr) << "null until the step runs";
        configuration->SetupErrorMessages();
        IErrorMessage *messages = configuration->GetErrorMessage();
        ASSERT_NE(messages, nullptr);
        std::string text;
        EXPECT_TRUE(messages->GetText(21, text));
        EXPECT_EQ(text, "UNABLE_TO_RESET_MEASUREMENT_DATABASE");
        EXPECT_EQ(log.Count(c.line), 1) << log.Text();
        // Also readies the next pass, which again expects no messages before SetupErrorMessages
        // runs.
        configuration->Shutdown();
        EXPECT_EQ(configuration->GetErrorMessage(), nullptr);
        // rmdir removes only an empty directory, so the file has to go first.
        std::remove(file.c_str());
        rmdir(pattern);
    }
}

}  // namespace
