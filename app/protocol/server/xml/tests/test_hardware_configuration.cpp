// set_hardware_configuration without the daemon: a "probe" handler that
// records the supervisor it is given shows the record the request built
// (growth and mask rules, couplings and the DC mask, the stored instrument
// probe values), and the refusals answer 50.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "TProtocolFixture.h"
#include "configuration/TConfiguration.h"
#include "handlers/IHandler.h"
#include "handlers/IHandlerCommand.h"
#include "handlers/TProbeChangeHandlee.h"
#include "protocol/server/xml/TXmlCommandFactories.h"
#include "protocol/server/xml/commands/TSetHardwareConfiguration.h"

namespace {

const std::string HardwareHeader =
    "<command_set_result>\n  <user>\n    <name>chief</name>\n    <secret></secret>\n  </user>\n";
const std::string HardwareStopLine =
    "  <command_set_error>Not continuing because of the error above</command_set_error>\n";
// Exact text of a whole successful reply; a success has no stop line.
const std::string HardwareSuccess = HardwareHeader +
                                    "  <command type='set_hardware_configuration'>\n    <result>\n      <success/>\n"
                                    "    </result>\n  </command>\n</command_set_result>";
// The one reply shared by all refusals: what was wrong with the request does not show in it, so
// the tests tell the cases apart by what reached the handler.
const std::string Failure50 = HardwareHeader +
                              "  <command type='set_hardware_configuration'>\n    <result>\n"
                              "      <failure id='50'>UNABLE_TO_SET_UP_REQUESTED_HARDWARE_CONFIGURATION</failure>\n"
                              "    </result>\n  </command>\n" +
                              HardwareStopLine + "</command_set_result>";

// A "probe" handler that keeps what it is sent instead of running it.
class TRecordingProbeHandler : public IHandler {
public:
    void StartHandler(void *) override {}
    bool StopHandler() override { return true; }
    // The command runs at once on the caller's thread and calls back into this handler, so what it
    // installed can be read as soon as Set returns, without any waiting or locking.
    bool ExecuteCommand(IHandlerCommand *command) override { return command->Execute(this); }
    bool Accept(IHandlerCommand *command) override { return command->Execute(this); }
    bool AddHandlee(IHandlee *) override { return false; }
    bool RemoveHandlee(int) override { return false; }
    // A null handlee asks for the removal of the old supervisor, any other one is a new supervisor
    // to install. A successful request makes both calls, in that order.
    bool SetTimeoutData(IHandlee *handlee, int timeout) override
    {
        // Noted before any check, so that refused calls show up in the list too.
        Timeouts.push_back(timeout);
        if (handlee == nullptr)
            return RemovalAccepted;
        if (timeout <= 0)
            return false; // the handler's own rule
        // From here on the handler owns the supervisor. A handlee of another type would leave
        // Installed empty, and the tests would then see an empty record.
        Installed.reset(dynamic_cast<TProbeChangeHandlee *>(handlee));
        return true;
    }
    bool SelectHandlee(IHandleeSelectionArbiter *) override { return false; }

    // Set to false, this plays a handler that will not give up its old supervisor.
    bool RemovalAccepted = true;
    std::vector<int> Timeouts;
    std::unique_ptr<TProbeChangeHandlee> Installed;
};

class HardwareConfiguration : public TProtocolFixture {
protected:
    HardwareConfiguration()
    {
        TConfiguration::Instance()->GetCommand()->Install(TXmlCommandFactories::Rows);
        // The registry gets the address of a member of this fixture.
        TConfiguration::Instance()->RegisterHandler("probe", &Probe);
    }
    // Probe is destroyed right after this body, so the registry must let go of it here or later
    // tests would reach a dead handler.
    ~HardwareConfiguration() override { TConfiguration::Instance()->RegisterHandler("probe", nullptr); }

    std::string Set(const std::string &elements)
    {
        // Drops the supervisor of the previous request, so that a refused request cannot pass off
        // the earlier record as its own.
        Probe.Installed.reset();
        return Run(AsAdministrator("<command type='set_hardware_configuration'>" + elements + "</command>"));
    }
    // The reference points into the installed supervisor and ends with the next Set.
    const THardwareConfigurationData &Record()
    {
        // Stands in when nothing is installed, so that a comparison fails instead of following a
        // null pointer.
        static const THardwareConfigurationData none;
        return Probe.Installed ? Probe.Installed->GetHardwareConfiguration() : none;
    }

    void Execute(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(SecurityPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    TRecordingProbeHandler Probe;
};

typedef std::vector<double> TDoubles;

TEST_F(HardwareConfiguration, ListsGrowAndFollowTheMask)
{
    // A mask sets the length of both lists to its number of set bits: ff gives eight entries, f
    // cuts eight offsets to four. Entries added by a mask are 0.0 for offsets and 1.0 for scales,
    // but a gap opened by an id is 0.0 even among scales. An id beyond the end grows the list, so
    // id 5 gives six entries; in the matrix, row 1 column 2 gives two rows, of which only row 1 is
    // three long.
    const struct {
        const char *Name;
        std::string Elements;
        TDoubles Offsets, Scales;
        std::vector<TDoubles> Matrix;
    } cases[] = {
        {"mask ff alone", "<mask>ff</mask>", TDoubles(8, 0.0), TDoubles(8, 1.0), {}},
        {"mask f after eight offsets cuts them",
         "<offsets><value id='0'>1</value><value id='7'>8</value></offsets><mask>f</mask>",
         {1, 0, 0, 0},
         TDoubles(4, 1.0),
         {}},
        {"scale ids 0 and 5: 0.0 between",
         "<scales><value id='0'>2</value><value id='5'>3</value></scales>",
         {},
         {2, 0, 0, 0, 0, 3},
         {}},
        {"values without id reuse the last one",
         "<offsets><value id='1'>1</value><value>4</value></offsets>",
         {0, 4},
         {},
         {}},
        {"matrix rows of their own length",
         "<matrix><value row='1' col='2'>5</value><value row='0' col='0'>6</value></matrix>",
         {},
         {},
         {{6}, {0, 0, 5}}},
        {"a mask of no channel leaves the lists",
         "<offsets><value id='2'>1</value></offsets><mask>0</mask>",
         {0, 0, 1},
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Goes no further without success, as there would be no record to compare.
        ASSERT_EQ(Set(c.Elements), HardwareSuccess);
        EXPECT_EQ(Record().Offsets, c.Offsets);
        EXPECT_EQ(Record().Scales, c.Scales);
        EXPECT_EQ(Record().Matrix, c.Matrix);
    }
    // One line over all cases: a mask of 0 is reported, a request with no mask at all is not.
    EXPECT_EQ(Log.Count("Got 0 sofware channels from interconnection mask"), 1);
    // None of these requests names a time-out, so the last one sent is the default.
    EXPECT_EQ(Probe.Timeouts.back(), TSetHardwareConfiguration::DefaultProbeChangeTimeout);
}

TEST_F(HardwareConfiguration, CouplingsGiveTheDcMask)
{
    // Bit n of the DC mask stands for channel n: DC on channels 0 and 2 gives 1 + 4 = 5. The
    // result has as many digits as the interconnection mask, hence "05" for 0f and "005" for 000.
    // A refused coupling sets no bit and is logged, but the command still succeeds.
    const struct {
        const char *Name;
        std::string Elements;
        std::string DcMask;
    } cases[] = {
        {"mask 0f, couplings DC AC DC AC",
         "<mask>0f</mask><coupling><value id='0'>DC</value><value id='1'>AC</value>"
         "<value id='2'>DC</value><value id='3'>AC</value></coupling>",
         "05"},
        {"mask 000, DC AC DC",
         "<mask>000</mask><coupling><value id='0'>DC</value><value id='1'>AC</value><value id='2'>DC</value>"
         "</coupling>",
         "005"},
        {"no couplings", "<mask>ff</mask>", "00"},
        {"dc and ' DC' are refused",
         "<mask>f</mask><coupling><value id='0'>dc</value><value id='1'> DC</value>"
         "</coupling>",
         "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Set(c.Elements), HardwareSuccess);
        EXPECT_EQ(Record().DcMask, c.DcMask);
    }
    EXPECT_EQ(Log.Count("set_hardware_configuration|ERROR|\033[35mInvalid coupling: dc. Expecting AC or DC"), 1);
    // The value is logged as it came, with its leading space, which makes two spaces after the
    // colon.
    EXPECT_EQ(Log.Count("set_hardware_configuration|ERROR|\033[35mInvalid coupling:  DC. Expecting AC or DC"), 1);
    // Set bits are counted, not digits: the zeros around the f add nothing.
    EXPECT_EQ(TSetHardwareConfiguration::CountMaskChannels("0f0"), 4);
    // A character that is no hex digit counts as no channel, and upper case is read like lower
    // case.
    EXPECT_EQ(TSetHardwareConfiguration::CountMaskChannels("xF"), 4);
}

TEST_F(HardwareConfiguration, TheStoredInstrumentProbeValuesCompleteTheRecord)
{
    // The number at the end of a row's name is the index in the list, counted from 0, so this
    // value is expected as the second of three.
    Execute("UPDATE Data SET Value = '0.5' WHERE Name = 'InstrumentProbeOffset1'");
    Execute("UPDATE Data SET Value = '2' WHERE Name = 'InstrumentProbeTransientScale3'");
    Execute("DELETE FROM Data WHERE Name = 'InstrumentProbeScale2'");
    ASSERT_EQ(Set("<mask>7</mask><channels>3</channels><probe_types><value id='0'>AUTO</value></probe_types>"
                  "<transient_sample_rate>1000000</transient_sample_rate>"
                  "<probe_change_timeout>500</probe_change_timeout>"),
              HardwareSuccess);
    EXPECT_EQ(Record().ProbeOffsets, (TDoubles{0, 0.5, 0}));
    EXPECT_EQ(Record().ProbeScales, (TDoubles{1, 1, 1})) << "a missing row keeps 1.0";
    EXPECT_EQ(Record().TransientOffsetsHigh, TDoubles(4, 0.0)) << "no such rows";
    // The transient lists hold four entries even though the request has three channels, so row 3
    // still has a place.
    EXPECT_EQ(Record().TransientScales, (TDoubles{1, 1, 1, 2}));
    EXPECT_EQ(Record().Channels, 3);
    EXPECT_EQ(Record().TransientSampleRate, 1000000.0);
    EXPECT_EQ(Record().ProbeTypes, std::vector<std::string>{"AUTO"});
    // First the removal, with a null handlee and -1, then the new supervisor with the requested
    // time-out.
    EXPECT_EQ(Probe.Timeouts, (std::vector<int>{-1, 500}));
    // The message names the list without the index of the missing row.
    EXPECT_EQ(Log.Count("|WARN|\033[36mUnable to get InstrumentProbeScale from security database. \033[0;39m"), 1);
    // All four rows are missing here, yet the list is reported once.
    EXPECT_EQ(Log.Count("Unable to get InstrumentProbeTransientOffsetHi from security database. "), 1);
    // The trailing "from" ties the search to this one list, whose rows are all present.
    EXPECT_EQ(Log.Count("Unable to get InstrumentProbeOffset from"), 0);
}

TEST_F(HardwareConfiguration, RefusalsAnswer50)
{
    // A time-out of 0 is refused only by the handler, after the old supervisor has been removed,
    // hence -1 and 0. Ids outside the range are refused earlier: the empty lists show that the
    // handler was never called and the running supervisor was left in place.
    const struct {
        const char *Name;
        std::string Elements;
        std::vector<int> Timeouts; // sent to the handler
    } cases[] = {
        {"probe change time-out 0", "<mask>1</mask><probe_change_timeout>0</probe_change_timeout>", {-1, 0}},
        {"an id of 64", "<mask>1</mask><offsets><value id='64'>1</value></offsets>", {}},
        {"a row of -1", "<mask>1</mask><matrix><value row='-1' col='0'>1</value></matrix>", {}},
        {"a column of 64", "<mask>1</mask><matrix><value row='0' col='64'>1</value></matrix>", {}},
        {"a coupling id of 100", "<mask>1</mask><coupling><value id='100'>DC</value></coupling>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The list grows over the whole test, so it is emptied for each case to hold only that
        // case's calls.
        Probe.Timeouts.clear();
        EXPECT_EQ(Set(c.Elements), Failure50);
        EXPECT_EQ(Probe.Timeouts, c.Timeouts);
        EXPECT_FALSE(Probe.Installed);
    }
    // The old supervisor cannot be removed: nothing new is made.
    Probe.RemovalAccepted = false;
    // RemovalAccepted stays false from here on, so only the -1 of the removal may follow.
    Probe.Timeouts.clear();
    EXPECT_EQ(Set("<mask>1</mask>"), Failure50);
    EXPECT_EQ(Probe.Timeouts, std::vector<int>{-1});
    EXPECT_EQ(Log.Count("Unable to reset probe change handlee"), 1);
    // No "probe" handler at all.
    TConfiguration::Instance()->RegisterHandler("probe", nullptr);
    // The same request with nothing registered gets the ordinary refusal; the destructor then
    // merely sets null once more.
    EXPECT_EQ(Set("<mask>1</mask>"), Failure50);
}

} // namespace
