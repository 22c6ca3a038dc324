// Text forms and command lines of the device and administration records.
#include <sstream>

#include <gtest/gtest.h>

#include "protocol/client/devices/TAdministerAction.h"
#include "protocol/client/devices/TGpsData.h"
#include "protocol/client/devices/THardwareConfigurationData.h"

namespace {

// Pins the exact text that the GPS, administration and hardware configuration records print, and
// the command lines built from an administration action. A small template streams a record into a
// string, and the tests compare it character by character, so blanks at the end count too.
template <class T>
std::string Text(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(GpsData, DefaultsAndTheirTextForm)
{
    EXPECT_EQ(Text(TGpsData()), "{R: NON, S: 0, L: 1, Z: 0, P: /dev/ttyS1, B: 19200, T: 5000, I: 60}");
    TGpsData gps;
    gps.ReceiverType = "NMEA";
    gps.TimeZoneOffset = -60;
    gps.SerialPort = "/dev/ttyS0";
    gps.BaudRate = 4800;
    EXPECT_EQ(Text(gps), "{R: NMEA, S: 0, L: 1, Z: -60, P: /dev/ttyS0, B: 4800, T: 5000, I: 60}");
}

// Builds an action with the fixed name "list", so that the expected texts differ only in the
// fields passed here.
TAdministerAction Action(const std::string &command, std::vector<std::string> parameters,
                         const std::string &output, int background)
{
    TAdministerAction action;
    action.Name = "list";
    action.Command = command;
    action.Parameters = std::move(parameters);
    action.OutputFile = output;
    action.Background = background;
    return action;
}

TEST(AdministerAction, CommandLines)
{
    struct Case {
        TAdministerAction action;
        const char *line;
    };
    // An output file adds a redirection of both output streams, and background 0 adds the
    // ampersand. The blanks are part of the result: with a file the line ends in a blank, and the
    // ampersand then brings its own.
    const Case cases[] = {
        {Action("ls", {"-l", "/data"}, "/tmp/out", 0), "ls -l /data > /tmp/out 2>&1  &"},
        {Action("ls", {}, "", 2), "ls"},
        {Action("ls", {}, "", 1), "ls"},
        {Action("reboot", {}, "", 0), "reboot &"},
        {Action("df", {"-h"}, "/tmp/df", 1), "df -h > /tmp/df 2>&1 "},
    };
    for (const Case &c : cases) {
        // The old contents must be gone afterwards, which shows that the line is replaced and not
        // appended to.
        std::string line = "previous contents";
        c.action.GetCommandLine(line);
        EXPECT_EQ(line, c.line);
    }
}

TEST(AdministerAction, TextFormsNameTheBackgroundWord)
{
    EXPECT_EQ(Text(Action("ls", {"-l", "/data"}, "/tmp/out", 0)),
              "(name: list, file: /tmp/out, command{bg=yes}: ls[-l /data ])");
    EXPECT_EQ(Text(Action("ls", {}, "", 1)), "(name: list, file: , command{bg=no}: ls[])");
    EXPECT_EQ(Text(Action("ls", {}, "", 2)), "(name: list, file: , command{bg=user}: ls[])");
    // A number without a word of its own prints as "unknown".
    EXPECT_EQ(Text(Action("ls", {}, "", 7)), "(name: list, file: , command{bg=unknown}: ls[])");
    const std::vector<TAdministerAction> actions = {Action("a", {}, "", 1), Action("b", {}, "", 2)};
    // In a list each action is followed by a blank, the last one included.
    EXPECT_EQ(Text(actions),
              "(name: list, file: , command{bg=no}: a[]) (name: list, file: , command{bg=user}: b[]) ");
}

TEST(AdministerAction, Defaults)
{
    const TAdministerAction action;
    EXPECT_EQ(action.Background, TAdministerAction::BackgroundUser);
    EXPECT_EQ(action.ErrorCode, 0);
    EXPECT_EQ(action.ExitStatus, 0);
    EXPECT_TRUE(action.Parameters.empty());
}

TEST(HardwareConfigurationData, TextFormLabelsEveryField)
{
    THardwareConfigurationData data;
    // Empty texts and lists print as empty parentheses, while numbers print their 0.
    EXPECT_EQ(Text(data), "M() DC() C(0) O() S() X() T() TSR(0) PO() PS() TOL() TOH() TS() TFL(0) TFH(0)");
    data.Mask = "0F";
    data.Channels = 2;
    data.Offsets = {0.5, -1};
    // Each matrix row gets its own brackets and each element a blank after it, so this prints as
    // [1 0 ][0 1 ].
    data.Matrix = {{1, 0}, {0, 1}};
    data.ProbeTypes = {"U", "I"};
    // Default stream formatting switches to an exponent at this size and prints 1e+06.
    data.TransientFrequencyHigh = 1e6;
    EXPECT_EQ(Text(data),
              "M(0F) DC() C(2) O(0.5 -1 ) S() X([1 0 ][0 1 ]) T(U I ) TSR(0) PO() PS() TOL() TOH() TS() TFL(0) "
              "TFH(1e+06)");
}

}  // namespace
