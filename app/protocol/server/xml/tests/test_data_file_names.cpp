// Names that become data file names of the file storage: a measurement,
// collection or entity whose file name the file system cannot take is
// refused by the command that carries it, before anything is stored or
// reaches the daemon; a name that just fits passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TFakeMeasurement.h"
#include "TProtocolFixture.h"
#include "TScriptedDaemon.h"
#include "configuration/TConfiguration.h"
#include "database/hybrid_storage/TDataFileName.h"

namespace {

// Tests names around the longest file name the storage directory can take. The fixture puts a fake
// measurement manager and a scripted daemon into the shared configuration and asks the file system
// for its limit. The tests build names that reach the limit exactly or pass it by one byte, send
// them in commands and check that a refused name gives the right message and leaves no trace in
// the manager or the daemon's requests.
class DataFileNames : public TProtocolFixture {
protected:
    DataFileNames() : TProtocolFixture(TSetup{"files", "", "", ""}), Script(std::make_shared<TDaemonScript>())
    {
        TConfiguration::Instance()->SetMeasurement(&Manager);
        std::shared_ptr<TDaemonScript> script = Script;
        TConfiguration::Instance()->SetIECDaemonFactory([script] { return new TScriptedDaemon(script); });
        // Taken from the directory in use and not fixed, so the lengths below follow whatever file
        // system the test runs on.
        Limit = static_cast<std::size_t>(TDataFileName::NameLimit(Directory.Path("files")));
    }
    ~DataFileNames() override
    {
        // The configuration outlives this fixture. Its plain pointer to Manager has to be cleared
        // here, before the members are destroyed.
        TConfiguration::Instance()->SetIECDaemonFactory(nullptr);
        TConfiguration::Instance()->SetMeasurement(nullptr);
    }

    std::string Failure(const std::string &reply)
    {
        // Returns the text of the first failure with id 1, skipping the 16 characters of its
        // opening tag, or an empty string if there is none.
        const std::string::size_type begin = reply.find("<failure id='1'>");
        const std::string::size_type end = reply.find("</failure>");
        return begin == std::string::npos || end == std::string::npos ? "" : reply.substr(begin + 16, end - begin - 16);
    }

    // A capability request of a run of the measurement, stored in the
    // collection.
    std::string RequestCapability(const std::string &measurement, const std::string &collection)
    {
        // Version 1 and entity 0 are fixed here, and they reappear in the file name as '_1_' and
        // '_0.bin'. A change to either also changes the lengths the test calculates.
        return "<command_set><measurement><name>" + measurement + "</name><version>1</version></measurement>"
               "<command type='request_capability'><capability><type>3</type><channel>0</channel><flags>2</flags>"
               "<database><collection>" + collection + "</collection><entity>0</entity></database>"
               "</capability></command></command_set>";
    }

    TFakeMeasurement Manager;
    std::shared_ptr<TDaemonScript> Script;
    std::size_t Limit = 0;
};

TEST_F(DataFileNames, DefinitionsWhoseFileNamesCannotFitAreRefusedBeforeTheyAreStored)
{
    // The longest name that leaves room for "_<version>_<collection>_<entity>.bin"
    // with a ten-digit version, a one-letter collection and an eleven-character
    // entity; '_' is stored as three characters.
    const std::size_t rest = std::string("_2147483647_c_-2147483648.bin").size();
    // The 4 is the stored size of 'a_': one for the letter, three for the underscore. With a limit
    // of 255 and a rest of 29 this gives 222 x, a stored name of 226 bytes and a file name of 226
    // + 29 = 255. One more letter makes 256.
    const std::string fits = "a_" + std::string(Limit - rest - 4, 'x');
    const std::string tooLong = fits + "y";
    for (const char *type : {"set_measurement", "change_measurement"}) {
        SCOPED_TRACE(type);
        for (const std::string &name : {std::string(300, 'm'), tooLong}) {
            bool result = true;
            const std::string reply = Run(AsAdministrator(std::string("<command type='") + type +
                                                          "'><measurement><name>" + name +
                                                          "</name><data>d</data></measurement></command>"),
                                          &result);
            EXPECT_FALSE(result);
            EXPECT_EQ(Failure(reply), "Measurement name too long: its data file names would pass the file "
                                      "system limit of " + std::to_string(Limit) + " bytes")
                << reply;
            EXPECT_TRUE(Manager.Added.empty()) << "nothing reaches the store";
        }
        bool result = false;
        const std::string reply = Run(AsAdministrator(std::string("<command type='") + type + "'><measurement><name>" +
                                                      fits + "</name><data>d</data></measurement></command>"),
                                      &result);
        EXPECT_TRUE(result) << reply;
        // Stops the test here if nothing was added, since the next line reads the first entry.
        ASSERT_EQ(Manager.Added.size(), 1u);
        EXPECT_EQ(Manager.Added[0].Name, fits);
        // Without this the second command type would find the entry of the first and fail its
        // check for an empty store.
        Manager.Added.clear();
    }
}

TEST_F(DataFileNames, CapabilitiesWhoseFileNamesCannotFitAreRefusedBeforeTheDaemonSeesThem)
{
    // "<measurement>_1_<collection>_0.bin"
    const std::size_t rest = std::string("_1__0.bin").size();
    // With a limit of 255, 245 m and 'U' give 245 + 1 + 9 = 255, which fits, and 'UU' gives 256.
    // In the grid cases the final underscore counts as three: 4 + 239 + 3 + 9 = 255 fits, and one
    // more c does not.
    const struct {
        std::string measurement;
        std::string collection;
        bool fits;
    } cases[] = {
        {std::string(300, 'm'), "U", false},
        {"grid", std::string(300, 'c'), false},
        {std::string(Limit - rest - 1, 'm'), "U", true},
        {std::string(Limit - rest - 1, 'm'), "UU", false},
        {"grid", std::string(Limit - rest - 4 - 3, 'c') + "_", true},
        {"grid", std::string(Limit - rest - 4 - 2, 'c') + "_", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.measurement.size());
        SCOPED_TRACE(c.collection.size());
        // Emptied for each case, so the checks on the requests see only what this case sent.
        Script->Requests.clear();
        Script->RegistrationReplies = {71};
        const std::string reply = Run(RequestCapability(c.measurement, c.collection));
        if (c.fits) {
            EXPECT_EQ(Script->Count("register"), 1) << reply;
            EXPECT_EQ(reply.find("too long"), std::string::npos) << reply;
            continue;
        }
        // Only the collection is escaped, because no measurement name in the table contains an
        // underscore. The size in the message is that of the escaped file name, not of the names
        // as typed.
        const std::string file = c.measurement + "_1_" + TDataFileName::Escape(c.collection) + "_0.bin";
        EXPECT_EQ(Failure(reply), "Capability 0: measurement and collection names too long: the data file name "
                                  "would be " + std::to_string(file.size()) + " bytes, the file system limit is " +
                                      std::to_string(Limit))
            << reply;
        EXPECT_TRUE(Script->Requests.empty()) << "nothing registered";
    }
}

}  // namespace
