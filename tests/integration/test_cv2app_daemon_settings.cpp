// cv2app's daemon settings commands over TCP against the real daemon on the
// simulated recorder: the interconnection table, the standard and the
// transient configuration, the status report.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"

namespace {

// Joins the commands unchanged into one command set, so a test can concatenate several Command()
// results and get their results back in a single reply.
std::string SettingsAsAdministrator(const std::string &commands)
{
    return std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
           Cv2appProcess::AdministratorSecret + "</secret></user>" + commands + "</command_set>";
}

std::string Command(const std::string &type, const std::string &body)
{
    // Neither argument is escaped: the type sits inside single quotes and the body is pasted as
    // markup, so callers pass ready XML.
    return "<command type='" + type + "'>" + body + "</command>";
}

// The text between the element's tags in the reply, "" when absent.
std::string ReplyElement(const std::string &reply, const std::string &name)
{
    // Looks for the bare tag, so an element carrying attributes is not found, and of several equal
    // elements the first in the whole reply wins.
    const std::string open = "<" + name + ">";
    std::string::size_type begin = reply.find(open);
    if (begin == std::string::npos)
        return "";
    begin += open.size();
    // Without a closing tag find() gives npos, the length becomes huge and substr() returns the
    // rest of the reply.
    return reply.substr(begin, reply.find("</" + name + ">", begin) - begin);
}

std::string Send(const Cv2appProcess &app, const std::string &commands)
{
    const Cv2appReply reply = app.send(SettingsAsAdministrator(commands));
    // A fatal ASSERT needs a void function. This EXPECT marks the test as failed on an incomplete
    // reply but still hands the text back, so the caller's later checks run on whatever arrived.
    EXPECT_TRUE(reply.complete) << reply.text;
    return reply.text;
}

// The flag mask is the largest unsigned 32-bit number, so a signed conversion on the way would
// show up as -1 when it is read back. The voltage of 230 is sent although the test expects 0 in
// the answer.
const char *const Configuration = "<frequency>0</frequency><mode>2</mode><channel>0</channel>"
                                  "<windowing>1</windowing><voltage>230</voltage><flag_mask>4294967295</flag_mask>";

// Everything the data port sends until it closes (or 20 s pass).
std::string ReadPort(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string text;
    // A failed connection leaves the text empty, which the caller notices through its check for at
    // least 24 bytes.
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        char buffer[4096];
        pollfd entry{fd, POLLIN, 0};
        // The 20 s limit applies to each wait for data and starts again after every chunk, so a
        // slow but steady sender can take longer in total.
        while (poll(&entry, 1, 20000) == 1) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // Zero means the peer has closed the connection and a negative result is an error.
            // Both end the read and keep what was collected.
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return text;
}

// The big-endian word at the offset of the forwarded stream.
int32_t Word(const std::string &text, std::size_t offset)
{
    // The bytes are gathered in an unsigned word, the first one ending up highest: 00 00 01 02
    // gives 258 and FF FF FF FF gives -1 after the final cast. The cast to unsigned char keeps
    // bytes from 0x80 up from being sign-extended over the others. There is no bounds check, so
    // callers must make sure that offset + 4 bytes exist.
    uint32_t word = 0;
    for (std::size_t index = 0; index < 4; ++index)
        word = (word << 8) | static_cast<unsigned char>(text[offset + index]);
    return static_cast<int32_t>(word);
}

// Inputs 0 to 2 at 230 V / 50 Hz.
const char *const Mains = "[recorder]\ninputs = 8\n[input 0]\nscale = 50\nrms = 230\n[input 1]\nscale = 50\n"
                          "rms = 230\n[input 2]\nscale = 50\nrms = 230\n";

std::string IdentityTable(int channels)
{
    // The channel count is the one part that varies. Masks, offsets and the 3 by 3 matrix stay the
    // same, so IdentityTable(17) differs from the accepted IdentityTable(3) in that number alone.
    std::string table = "<mask>7</mask><dc_mask>0</dc_mask><channels>" + std::to_string(channels) +
                        "</channels><offsets><value id='0'>0</value><value id='1'>0</value><value id='2'>0</value>"
                        "</offsets><matrix>";
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            table += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                     (row == col ? "0.02" : "0") + "</value>";
    return table + "</matrix>";
}

std::vector<std::string> CapturedValues(const std::string &text, const std::string &pattern)
{
    std::vector<std::string> found;
    // The regex needs a name of its own because the iterator refers to it for as long as the loop
    // runs.
    const std::regex expression(pattern);
    // Matches come in text order and do not overlap. The default-constructed iterator marks the
    // end, and the pattern must contain a group, since group 1 is what gets returned.
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

// The newest five 200 ms values of each handle, once all are there.
std::vector<std::string> NewestValues(const Cv2appProcess &app, const std::vector<std::string> &handles)
{
    // The request is built once, with ids counting up from 0 in the order of the handles, and then
    // sent again on each attempt.
    std::string get;
    for (std::size_t i = 0; i < handles.size(); ++i)
        get += "<data id='" + std::to_string(i) + "'><capability_handle>" + handles[i] +
               "</capability_handle><access_method>2</access_method><samples_count>5</samples_count></data>";
    std::vector<std::string> values;
    // With 100 attempts and a pause of 100 ms after each incomplete one, this gives up after at
    // least 10 s. It then returns the values of the last reply, so callers must check the number
    // themselves.
    for (int attempt = 0; attempt < 100; ++attempt) {
        values = CapturedValues(Send(app, Command("get_data", get)), "<value>([^<]+)</value>");
        // Five values per handle are expected, so three handles need 15. A reply with fewer is
        // discarded and asked for again.
        if (values.size() == 5 * handles.size())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return values;
}

// One data block of the forwarded stream.
struct ForwardedBlock {
    // The -1 differs from the 0 that the tests expect as status, so a block that was never filled
    // in cannot pass for a good one.
    int32_t status = -1;
    int32_t handle = 0;
    std::vector<double> values;
};

// Reads blocks from the data port until count are in (or 20 s pass).
std::vector<ForwardedBlock> ReadBlocks(int port, std::size_t count)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string text;
    std::vector<ForwardedBlock> blocks;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        char buffer[4096];
        pollfd entry{fd, POLLIN, 0};
        // Offset of the first byte not yet parsed. The received text is never trimmed, so this
        // moves on block by block while the buffer grows.
        std::size_t at = 0;
        // The count is tested before poll(), so the function returns as soon as the last block is
        // in and does not wait for a stream that keeps repeating.
        while (blocks.size() < count && poll(&entry, 1, 20000) == 1) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            // TCP keeps no block boundaries: one chunk may hold several blocks or part of one. The
            // 24-byte header must be there in full before Word() may read from it.
            while (blocks.size() < count && text.size() >= at + 24) {
                const int samples = Word(text, at + 8);
                // Each sample takes 20 bytes after the header, so a block of 2 samples needs 24 +
                // 40 = 64 bytes. An incomplete block stays in the buffer until more data arrives.
                // The negative check comes first because the cast to size_t would turn such a
                // count into a huge one.
                if (samples < 0 || text.size() < at + 24 + 20 * static_cast<std::size_t>(samples))
                    break;
                ForwardedBlock block;
                block.status = Word(text, at);
                block.handle = Word(text, at + 4);
                for (int index = 0; index < samples; ++index) {
                    const std::size_t sample = at + 24 + 20 * static_cast<std::size_t>(index);
                    // Both halves go through uint32_t before they are widened. Otherwise a low
                    // word with its top bit set would be sign-extended and overwrite the high
                    // half.
                    const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(Word(text, sample))) << 32) |
                                          static_cast<uint32_t>(Word(text, sample + 4));
                    double value;
                    // Copying the bits gives the double with this pattern. A pointer cast would
                    // break the aliasing rules and a numeric cast would convert the integer's
                    // value.
                    std::memcpy(&value, &bits, sizeof value);
                    block.values.push_back(value);
                }
                blocks.push_back(block);
                // Must move by the same size that was checked above, or the next header would be
                // read from the middle of a sample.
                at += 24 + 20 * static_cast<std::size_t>(samples);
            }
        }
    }
    close(fd);
    return blocks;
}

}  // namespace

TEST(Cv2appDaemonSettings, ConfigurationsAndTableReachTheDaemon)
{
    // The daemon is declared before cv2app, which holds a pointer to it. Destruction runs in
    // reverse, so cv2app goes first.
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());

    std::string reply = Send(app, Command("request_configure", Configuration) + Command("get_configure", ""));
    // The line breaks and indentation belong to the expected text, so this pins the layout of the
    // reply as well as the success.
    EXPECT_NE(reply.find("  <command type='request_configure'>\n    <result>\n      <success/>\n"), std::string::npos)
        << reply;
    EXPECT_EQ(ReplyElement(reply, "frequency"), "0");
    EXPECT_EQ(ReplyElement(reply, "mode"), "2");
    EXPECT_EQ(ReplyElement(reply, "windowing"), "1");
    EXPECT_EQ(ReplyElement(reply, "voltage"), "0");  // this daemon answers 0
    EXPECT_EQ(ReplyElement(reply, "flag_mask"), "4294967295");
    // Mode 7 is refused and changes nothing.
    reply = Send(app, Command("request_configure", "<mode>7</mode>"));
    EXPECT_NE(reply.find("<failure id='14'>"), std::string::npos) << reply;
    // Asks again in a separate command set and expects the mode and windowing stored by the first
    // request, which shows that the refused request overwrote neither.
    reply = Send(app, Command("get_configure", ""));
    EXPECT_EQ(ReplyElement(reply, "mode"), "2") << reply;
    EXPECT_EQ(ReplyElement(reply, "windowing"), "1");

    // The four offsets are all different, so a swapped or repeated channel would show in the text
    // that is read back.
    reply = Send(app, Command("request_transient_configure",
                              "<sample_rate>9</sample_rate><offset><value id='0'>0</value><value id='1'>0.5</value>"
                              "<value id='2'>1</value><value id='3'>1.5</value></offset><scale><value id='0'>1</value>"
                              "<value id='1'>1</value><value id='2'>1</value><value id='3'>1</value></scale>") +
                          Command("get_transient_configure", ""));
    EXPECT_NE(reply.find("<sample_rate>9</sample_rate>\n      <offset>\n        <value id='0'>0</value>\n"
                         "        <value id='1'>0.5</value>\n        <value id='2'>1</value>\n"
                         "        <value id='3'>1.5</value>\n      </offset>\n      <scale>\n"
                         "        <value id='0'>1</value>\n"),
              std::string::npos)
        << reply;
    reply = Send(app, Command("request_transient_configure", "<sample_rate>7</sample_rate>"));
    EXPECT_NE(reply.find("    <failure>Invalid sampling rate for transient data</failure>\n"), std::string::npos)
        << reply;
    // Besides the failure text, the reply must not contain a result that ends in success.
    EXPECT_EQ(reply.find("<success/>\n    </result>"), std::string::npos) << reply;

    std::string table = "<mask>7</mask><dc_mask>0</dc_mask><channels>3</channels><offsets>"
                        "<value id='0'>0</value><value id='1'>0</value><value id='2'>0</value></offsets><matrix>";
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            table += "<value row='" + std::to_string(row) + "' col='" + std::to_string(col) + "'>" +
                     (row == col ? "0.02" : "0") + "</value>";
    table += "</matrix>";
    reply = Send(app, Command("register_interconnection_table", table));
    EXPECT_NE(reply.find("<command type='register_interconnection_table'>\n    <result>\n      <success/>"),
              std::string::npos)
        << reply;
    std::string wide = table;
    // The 11 characters replaced are the opening tag plus the digit 3. Searching with the tag
    // finds the channel count and not some other 3 in the table.
    wide.replace(wide.find("<channels>3"), 11, "<channels>17");
    reply = Send(app, Command("register_interconnection_table", wide));
    // No capability has been registered in this test, so the refusal concerns the channel count
    // itself. While registrations exist, the same count is answered with a busy message, as
    // TheTableShapesTheValuesRead expects.
    EXPECT_NE(reply.find("<failure id='14'>Invalid number of software channels</failure>"), std::string::npos)
        << reply;
}

TEST(Cv2appDaemonSettings, StatusReportsBoardDaemonAndApplication)
{
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    std::string reply = Send(app, Command("get_status", ""));
    // An idle board, powered up and never armed.
    EXPECT_NE(reply.find("      <transient>\n        <present>yes</present>\n        <busy>no</busy>\n"
                         "        <status>0x1</status>\n        <comment>power_up </comment>\n"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("<version>0x10001</version>"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<cv2_application>\n        <version>3356</version>\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<cv2app_connection_count>"), std::string::npos) << reply;
    // Serves as the baseline, so the check below depends on the difference and not on how many
    // capabilities the daemon already had. std::stoi throws if the element is missing.
    const int before = std::stoi(ReplyElement(reply, "capabilities"));
    {
        DaemonClient client(daemon.socket_path());
        ASSERT_TRUE(client.connected());
        // The interconnection has to be in place, and its answer read, before the capabilities
        // that measure through it are registered.
        client.send(interconnection_request("1", 1, {1.0 / 50}));
        ASSERT_EQ(client.receive_i32(), 0);
        client.must_register(capability_spec(3, 0, 100));
        // The same specification is registered a second time on purpose: the count must rise by 2,
        // so equal registrations are counted separately.
        client.must_register(capability_spec(3, 0, 100));
        // Taken inside the block, while the client that made the registrations is still connected.
        reply = Send(app, Command("get_status", ""));
    }
    EXPECT_EQ(std::stoi(ReplyElement(reply, "capabilities")), before + 2) << reply;
}

TEST(Cv2appDaemonSettings, StatusWithoutDaemonStillSucceeds)
{
    // Without a daemon the command as a whole must still succeed, with a fixed text in place of
    // the daemon's part.
    Cv2appProcess app(nullptr);
    ASSERT_TRUE(app.start_and_wait_ready());
    const std::string reply = Send(app, Command("get_status", ""));
    EXPECT_NE(reply.find("<success/>"), std::string::npos) << reply;
    EXPECT_NE(reply.find("      <iec_daemon>NO DATA AVAILABLE</iec_daemon>\n"), std::string::npos) << reply;
}

// The port a get_binary_data reply offers, 0 without one. The recorder takes
// the first free port from 40000 on; another process on the machine (a
// client's ephemeral port, say) may hold one of them.
static int OfferedPort(const std::string &reply)
{
    // The closing text includes the success line, so a port counts as offered when success
    // directly follows it.
    const std::string open = "      <port>", close = "</port>\n      <success/>\n";
    const std::size_t at = reply.find(open);
    if (at == std::string::npos || reply.find(close, at) == std::string::npos)
        return 0;
    // atoi stops at the '<' of the closing tag, so the number needs no cutting out.
    return std::atoi(reply.c_str() + at + open.size());
}

TEST(Cv2appDaemonSettings, BinaryDataPortServesTheRequester)
{
    DaemonProcess daemon(std::vector<std::string>{}, Simulator{"[input 0]\nrms = 230\n", "20"});
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    // Each request's answer is read before the next is sent. An answer left in the socket would be
    // taken for the reply to a later request.
    client.send(interconnection_request("1", 1, {1.0 / 50}));
    ASSERT_EQ(client.receive_i32(), 0);
    client.send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(SYS_CONFIG_RUN));
    ASSERT_EQ(client.receive_i32(), 0);
    const uint32_t handle = client.must_register(capability_spec(3, 0, 100, 2));  // CAP_RMS_200MS
    ASSERT_NE(handle, 0u);
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    const std::string data = "<data id='0'><capability_handle>" + std::to_string(handle) +
                             "</capability_handle><access_method>1</access_method><samples_count>3</samples_count>"
                             "</data>";
    // Nobody connects to this port yet, so it is still listening when the second request arrives
    // and that request has to move on to a higher one.
    std::string reply = Send(app, Command("get_binary_data", data));
    const int firstPort = OfferedPort(reply);
    ASSERT_GE(firstPort, 40000) << reply;
    // A second one while the first listens gets a later port.
    reply = Send(app, Command("get_binary_data", data));
    const int secondPort = OfferedPort(reply);
    ASSERT_GT(secondPort, firstPort) << reply;
    for (int port : {firstPort, secondPort}) {
        const std::string text = ReadPort(port);
        // Word() does not check its offset, so the header must be complete before the status and
        // the sample count are read from it.
        ASSERT_GE(text.size(), 24u) << port;
        EXPECT_EQ(Word(text, 0), 0);
        const int samples = Word(text, 8);
        ASSERT_GT(samples, 0);
        // The sample count comes from the stream itself, so the length is checked against it
        // before the loop reads that far. Three samples need 24 + 60 = 84 bytes.
        ASSERT_GE(text.size(), 24u + 20u * static_cast<std::size_t>(samples));
        for (int index = 0; index < samples; ++index) {
            const std::size_t at = 24 + 20 * static_cast<std::size_t>(index);
            const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(Word(text, at))) << 32) |
                                  static_cast<uint32_t>(Word(text, at + 4));
            double value;
            std::memcpy(&value, &bits, sizeof value);
            // The tolerance is 0.1 percent, 0.23 V around 230 V.
            EXPECT_NEAR(value, 230.0, 230.0 * 1e-3);
        }
    }
    // Ids 0 and 2 without 1 are refused.
    reply = Send(app, Command("get_binary_data", data + "<data id='2'><capability_handle>" + std::to_string(handle) +
                                                     "</capability_handle></data>"));
    EXPECT_NE(reply.find("      <failure>No data with id 1</failure>\n"), std::string::npos) << reply;
}

TEST(Cv2appDaemonSettings, TheTableShapesTheValuesRead)
{
    DaemonProcess daemon(std::vector<std::string>{}, Simulator{Mains, "20"});
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    // The table goes in before the capabilities are requested. Once they are registered they hold
    // the layout, and a new one is refused, as the end of this test shows.
    std::string reply = Send(app, Command("register_interconnection_table", IdentityTable(3)));
    ASSERT_NE(reply.find("<command type='register_interconnection_table'>\n    <result>\n      <success/>"),
              std::string::npos)
        << reply;
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    client.send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(SYS_CONFIG_RUN));
    ASSERT_EQ(client.receive_i32(), 0);
    std::string request;
    for (int channel = 0; channel < 3; ++channel)
        request += "<capability><type>3</type><channel>" + std::to_string(channel) +
                   "</channel><flags>2</flags><size><samples>100</samples></size></capability>";
    reply = Send(app, Command("request_capability", request));
    // The handle must follow a success directly, so a capability that failed adds nothing to the
    // list and the count of 3 proves that each request went through.
    const std::vector<std::string> handles = CapturedValues(reply, "<success/>\\s*<handle>(\\d+)</handle>");
    ASSERT_EQ(handles.size(), 3u) << reply;
    std::vector<std::string> values = NewestValues(app, handles);
    ASSERT_EQ(values.size(), 15u);
    for (const std::string &value : values)
        EXPECT_NEAR(std::stod(value), 230.0, 230 * 2e-5);

    // 17 channels: refused with the daemon's text (its registrations hold
    // the layout), and the values read as before.
    reply = Send(app, Command("register_interconnection_table", IdentityTable(17)));
    EXPECT_NE(reply.find("      <failure id='14'>IEC daemon driver is busy</failure>\n"), std::string::npos)
        << reply;
    // Reads through the same handles again, which shows that they outlived the refused table and
    // still deliver values scaled as before.
    values = NewestValues(app, handles);
    ASSERT_EQ(values.size(), 15u);
    for (const std::string &value : values)
        EXPECT_NEAR(std::stod(value), 230.0, 230 * 2e-5);
}

TEST(Cv2appDaemonSettings, StatusTellsAMissingBoardFromOneTheDaemonHolds)
{
    {
        // The board is looked for in cv2app's own process.
        DaemonProcess daemon;
        Cv2appOptions options;
        // The scenario goes to cv2app alone while the daemon keeps its default one. The
        // surrounding block ends both processes before the second pair starts.
        options.scenario = "[transient]\nboard = no\n";
        Cv2appProcess app(&daemon, options);
        ASSERT_TRUE(app.start_and_wait_ready());
        const std::string reply = Send(app, Command("get_status", ""));
        EXPECT_NE(reply.find("      <transient>\n        <present>no</present>\n"), std::string::npos) << reply;
    }
    DaemonProcess daemon;
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    std::string reply = Send(app, Command("register_interconnection_table", IdentityTable(3)));
    ASSERT_NE(reply.find("<success/>"), std::string::npos) << reply;
    // Configuration and capability travel in one command set, so the transient settings precede
    // the capability that uses them.
    reply = Send(app, Command("request_transient_configure",
                              "<sample_rate>9</sample_rate><offset><value id='0'>0</value><value id='1'>0</value>"
                              "<value id='2'>0</value><value id='3'>0</value></offset><scale><value id='0'>1</value>"
                              "<value id='1'>1</value><value id='2'>1</value><value id='3'>1</value></scale>") +
                          Command("request_capability", "<capability><type>50</type><channel>0</channel><size>"
                                                        "<samples>10</samples></size></capability>"));
    // The group in the pattern is there so that CapturedValues has something to return. Its size
    // counts the successes, and both commands must have one.
    ASSERT_EQ(CapturedValues(reply, "<(success)/>").size(), 2u) << reply;
    reply = Send(app, Command("get_status", ""));
    EXPECT_NE(reply.find("      <transient>\n        <present>yes</present>\n        <busy>yes</busy>\n"),
              std::string::npos)
        << reply;
}

TEST(Cv2appDaemonSettings, RepeatedBinaryDataAlternatesBetweenItsHandles)
{
    DaemonProcess daemon(std::vector<std::string>{}, Simulator{Mains, "20"});
    DaemonClient client(daemon.socket_path());
    ASSERT_TRUE(client.connected());
    client.send(interconnection_request("7", 3, {1.0 / 50, 0, 0, 0, 1.0 / 50, 0, 0, 0, 1.0 / 50}));
    ASSERT_EQ(client.receive_i32(), 0);
    client.send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(SYS_CONFIG_RUN));
    ASSERT_EQ(client.receive_i32(), 0);
    // The two registrations differ in one argument, 0 against 2, and give two handles that can be
    // told apart in the stream.
    const uint32_t first = client.must_register(capability_spec(3, 0, 100, 2));
    const uint32_t second = client.must_register(capability_spec(3, 2, 100, 2));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    Cv2appProcess app(&daemon);
    ASSERT_TRUE(app.start_and_wait_ready());
    std::string data;
    int id = 0;
    for (uint32_t handle : {first, second})
        data += "<data id='" + std::to_string(id++) + "'><capability_handle>" + std::to_string(handle) +
                "</capability_handle><access_method>1</access_method><samples_count>2</samples_count></data>";
    // The repeating element stands beside the data elements and asks for more than one pass over
    // them.
    const std::string reply = Send(app, Command("get_binary_data", data + "<repeating/>"));
    const int port = OfferedPort(reply);
    ASSERT_GE(port, 40000) << reply;
    // Six blocks are three rounds over the two handles, enough to see the order return to the
    // first handle more than once.
    const std::vector<ForwardedBlock> blocks = ReadBlocks(port, 6);
    ASSERT_EQ(blocks.size(), 6u);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(blocks[index].status, 0) << index;
        // Even positions must carry the first handle and odd ones the second, so a skipped or
        // doubled block shifts the pattern and fails.
        EXPECT_EQ(blocks[index].handle, static_cast<int32_t>(index % 2 == 0 ? first : second)) << index;
        // Without this check an empty block would pass, because the loop over its values would not
        // run.
        EXPECT_FALSE(blocks[index].values.empty()) << index;
        for (double value : blocks[index].values)
            EXPECT_NEAR(value, 230.0, 230.0 * 1e-3) << index;
    }
}
