// The command factories in the registry's table, and the measurement
// manager's place in the registry before it exists.
#include <gtest/gtest.h>

#include <memory>

#include "TTestDirectory.h"
#include "configuration/TConfiguration.h"
#include "core/TStringResponse.h"
#include "measurement/IMeasurement.h"
#include "protocol/client/TInterconnectionTableData.h"
#include "protocol/server/xml/AIECDFunctionHashCommand.h"
#include "protocol/server/xml/ICommand.h"
#include "protocol/server/xml/TCommandSet.h"
#include "protocol/server/xml/TXmlCommandFactories.h"
#include "protocol/server/xml/commands/TAddUser.h"

namespace {

TEST(CommandFactories, TheRowsOfTheBuiltCommandsMakeIndependentCommandsWithConsumers)
{
    TCommandSet set;  // installs the factories into the registry's table
    // The same table that the set has just filled; looked up before the set exists, these names
    // might have no factory yet.
    TCommand *table = TConfiguration::Instance()->GetCommand();
    for (const char *name : {"add_right", "remove_right", "add_user", "remove_user", "change_secret",
                             "get_user_list", "get_rights", "security_database_command", "reset_database",
                             "get_time", "set_time", "get_device_info", "write_daemon_configuration",
                             "read_daemon_configuration", "set_gps", "get_gps", "read_sensor_id", "write_sensor_id",
                             "set_hardware_configuration", "set_instrument_probe_data",
                             "get_instrument_probe_data", "set_measurement", "change_measurement",
                             "get_measurement", "get_measurement_list", "remove_measurement", "start_measurement",
                             "stop_measurement", "get_capability_record_list", "get_trigger_record_data",
                             "get_capability_record_data"}) {
        TCommand::TFactory factory = table->GetNewInstance(name);
        // Must stop the test here, since the factory is called through this pointer just below.
        ASSERT_NE(factory, nullptr) << name;
        ISaxParserConsumer *first = nullptr;
        ISaxParserConsumer *second = nullptr;
        // The factory hands back the command and sets the consumer through its reference argument.
        // Only the commands are held in owning pointers; the consumers are just compared.
        std::unique_ptr<ICommand> a(factory(first));
        std::unique_ptr<ICommand> b(factory(second));
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b);
        EXPECT_NE(first, nullptr);
        // Two commands of one type must not share a consumer, or the elements parsed for one would
        // end up in the other.
        EXPECT_NE(first, second);
        EXPECT_EQ(a->GetDescription(), "No description provided");
    }
    ISaxParserConsumer *consumer = nullptr;
    std::unique_ptr<ICommand> made(table->GetNewInstance("add_user")(consumer));
    // The loop shows only that something is made for each name; this cast shows that the name
    // leads to the right class.
    EXPECT_NE(dynamic_cast<TAddUser *>(made.get()), nullptr);
    // The two special rows and names outside the table make nothing.
    EXPECT_EQ(table->GetNewInstance("invalid"), nullptr);
    EXPECT_EQ(table->GetNewInstance("wildcard"), nullptr);
    EXPECT_EQ(table->GetNewInstance("no_such_command"), nullptr);
}

TEST(CommandFactories, InstallingSkipsTheTwoSpecialRows)
{
    // A table of its own, so the made-up rows below do not disturb the one in the registry.
    TCommand table;
    // The null factory ends the rows, not the id 0: the first row has id 0 as well, and the row
    // with id 21 after it is still installed. Rows 0 and 1 carry a real factory, so a null answer
    // for them can only come from the skipping.
    const TCommand::TFactoryRow rows[] = {
        {0, &TAddUser::NewInstance}, {1, &TAddUser::NewInstance}, {21, &TAddUser::NewInstance}, {0, nullptr}};
    table.Install(rows);
    EXPECT_EQ(table.GetNewInstance("invalid"), nullptr);
    EXPECT_EQ(table.GetNewInstance("wildcard"), nullptr);
    EXPECT_EQ(table.GetNewInstance("add_user"), &TAddUser::NewInstance);
    EXPECT_EQ(table.GetNewInstance("no_such"), nullptr);
}

// A command of the daemon family, as get_transient_configure will be.
class TDaemonProbe : public AIECDFunctionHashCommand<TDaemonProbe> {
public:
    // Opens the inherited client to the test, which could not reach it from outside the class
    // otherwise.
    IIECDaemon *GetDaemon() { return Daemon; }

protected:
    bool Perform(IExecutionContext *) override { return false; }
    int GetCommandId() const override { return 12; }
};

}  // namespace

// A specialisation must stand in a namespace that encloses its template, so the unnamed namespace
// is closed before it and opened again after it. It must also come before the first use that would
// instantiate the table, here the NewInstance call in the test below. The pair of nulls ends the
// table.
template <>
const TFunctionHashTable<TDaemonProbe>::TEntry TFunctionHashTable<TDaemonProbe>::Table[] = {
    {"/command/description", &TDaemonProbe::SetDescription},
    {nullptr, nullptr},
};

namespace {

TEST(CommandFactories, ADaemonCommandHoldsAClientThatFailsWithoutADaemon)
{
    TTestDirectory directory;
    // The socket path points into the fresh test directory, at a name that nothing creates, so no
    // daemon can answer there.
    WriteFile(directory.Path("configuration.xml"), "<cv2app><clients><zavi><socket_path>" +
                                                       directory.Path("no_daemon") +
                                                       "</socket_path></zavi></clients></cv2app>");
    // Loaded before the command is made, so the socket path is already in the registry whenever
    // the client asks for it.
    ASSERT_TRUE(TConfiguration::Instance()->LoadValues(directory.Path("configuration.xml").c_str()));
    ISaxParserConsumer *consumer = nullptr;
    std::unique_ptr<ICommand> command(TDaemonProbe::NewInstance(consumer));
    TDaemonProbe *probe = dynamic_cast<TDaemonProbe *>(command.get());
    ASSERT_NE(probe, nullptr);
    // The missing daemon does not show when the command is made: the client exists, and only the
    // call below fails, with a plain false rather than an exception.
    ASSERT_NE(probe->GetDaemon(), nullptr);
    EXPECT_FALSE(probe->GetDaemon()->WriteInterconnectionTable(TInterconnectionTableData()));
}

// The manager's interface as the later commands call it; until the manager
// exists the registry hands out none, which callers read as "nothing running".
class TNoMeasurements : public IMeasurement {
public:
    // Requests about a particular measurement answer false here, while those that act on whatever
    // is running answer true, as there is nothing left to do.
    bool AddMeasurement(const TMeasurementData &, std::string &) override { return false; }
    bool GetMeasurement(std::vector<TMeasurementData> &) override { return false; }
    bool GetMeasurementList(std::vector<TMeasurementData> &) override { return false; }
    bool RemoveMeasurement(const TMeasurementData &) override { return false; }
    bool ChangeMeasurement(const TMeasurementData &, std::string &) override { return false; }
    bool Start(const TMeasurementData &, IExecutionContext *, IResponse *) override { return false; }
    bool Stop(TMeasurementData &, int) override { return false; }
    bool ClearDaemonRunFlag() override { return false; }
    bool StopRunningMeasurements(int) override { return true; }
    bool GetMeasurementsByState(TRuns &, int) override { return true; }
    bool SetMeasurementState(const TRuns &, int, int) override { return true; }
    bool RestartActiveMeasurements() override { return true; }
    // Both outputs are overwritten, so a caller never reads on with the text or code it passed in.
    bool GetLastError(std::string &text, int &code) override
    {
        text.clear();
        code = 0;
        return true;
    }
};

TEST(Measurement, TheRegistryHandsOutNoneYet)
{
    EXPECT_EQ(TConfiguration::Instance()->GetMeasurement(), nullptr);
    // Compiles only if every pure virtual method of the interface is overridden with a matching
    // signature, so a change to the interface shows up here first.
    std::unique_ptr<IMeasurement> manager = std::make_unique<TNoMeasurements>();
    EXPECT_TRUE(manager->StopRunningMeasurements(0));
}

}  // namespace
