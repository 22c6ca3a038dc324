// The firmware update as the PC does it, against cv2app on the daemon's
// simulated recorder: administer with the action "cv2firmwareupdate" and
// the parameters "-dv" and the file name over TCP, then the package on the
// upload port from the same address. The actions file is a copy of the
// sample with the install directory, the key and the port of the test.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "free_port.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"

#ifndef CV2_FIRMWARE_UPDATE_PATH
#error "CV2_FIRMWARE_UPDATE_PATH must name the update program"
#endif
#ifndef CV2_ADMINISTER_SAMPLE
#error "CV2_ADMINISTER_SAMPLE must name the sample actions file"
#endif

namespace {

// Reads in binary, so tar and signature bytes come back unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes the first match only. It returns void because ASSERT_NE leaves the function with a bare
// return; that ends this helper but not its caller, while the recorded fatal failure keeps the
// test body from running after SetUp.
void Replace(std::string &text, const std::string &from, const std::string &to)
{
    const std::string::size_type at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The result is the wait status of std::system: 0 only when the command line, including a chain
// joined by &&, succeeded.
int Shell(const std::string &line)
{
    return std::system((line + " >/dev/null 2>&1").c_str());
}


// Sends the bytes to the upload port from the source address, retrying
// until the program listens; false when it never did.
bool Upload(int port, const std::string &bytes, const char *source)
{
    // 400 attempts with a pause of 50 ms give the program about 20 s to start listening. Each
    // attempt takes a new socket, since one whose connect failed cannot portably be used again.
    for (int attempt = 0; attempt < 400; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source, &local.sin_addr);
        // The port in local stays 0, so the system picks one; only the source address is fixed,
        // and that is what the update program judges the sender by.
        bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            for (std::size_t sent = 0; sent < bytes.size();) {
                // MSG_NOSIGNAL turns a peer that closes early into a failed send; without it
                // SIGPIPE would end the test program.
                const ssize_t now = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (now <= 0)
                    break;
                sent += static_cast<std::size_t>(now);
            }
            close(fd);
            // True means connected, not fully sent: a receiver may drop a foreign or bad package
            // midway, and the reply of cv2app decides the case.
            return true;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Each test gets its own daemon, cv2app, key pairs and payload. SetUp has all files in place
// before cv2app starts; the tests then build packages from Payload and Signature and pass them to
// Update, which returns the reply text for checking.
class Cv2appFirmwareUpdate : public ::testing::Test {
protected:
    // The update program listens on its port only when cv2app starts it:
    // held until then, no other test's listener takes it meanwhile.
    Cv2appFirmwareUpdate() : App(&Daemon), Port(HeldUploadPort.Port()) {}
    void SetUp() override
    {
        Install = App.path("install");
        Keys = App.path("keys");
        mkdir(Install.c_str(), 0777);
        // The umask cuts the mode given to mkdir but not that of chmod, so only this makes the
        // directory writable for every user.
        chmod(Install.c_str(), 0777);
        mkdir(Keys.c_str(), 0755);
        // The public half of "key" goes into the actions file; "other" is an equally valid pair
        // that the update program is not told about.
        for (const char *name : {"key", "other"})
            ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out '" + Keys + "/" + name +
                            ".pem' && openssl pkey -in '" + Keys + "/" + name + ".pem' -pubout -out '" + Keys +
                            "/" + name + ".pub' && chmod 644 '" + Keys + "/" + name + ".pub'"),
                      0);
        // The payload: a tar archive of two files, made by tar.
        mkdir(App.path("content").c_str(), 0755);
        // The literal is split because \x7f followed by E would read as one longer hex escape. The
        // explicit length keeps the zero byte inside: 1 + 12 + 3 bytes, and the terminating zero
        // makes 17.
        std::ofstream(App.path("content/app.bin"), std::ios::binary) << std::string("\x7f" "ELF firmware\0\1\2", 17);
        std::ofstream(App.path("content/version.txt")) << "2.7.1\n";
        ASSERT_EQ(Shell("tar -cf '" + App.path("payload.tar") + "' -C '" + App.path("content") +
                        "' app.bin version.txt"),
                  0);
        Payload = ReadAll(App.path("payload.tar"));
        std::string actions = ReadAll(CV2_ADMINISTER_SAMPLE);
        Replace(actions, "/usr/bin/cv2firmwareupdate", App.reachable_program(CV2_FIRMWARE_UPDATE_PATH));
        Replace(actions, "<parameter>/opt/cv2app</parameter>", "<parameter>" + Install + "</parameter>");
        Replace(actions, "<parameter>/etc/cv2app/firmware_key.pem</parameter>",
                "<parameter>" + Keys + "/key.pub</parameter>");
        // The added time-out of 3 s keeps the cases without an accepted upload short, and their
        // expected reason "no upload within 3 s" quotes it.
        Replace(actions, "<parameter>30001</parameter>", "<parameter>" + std::to_string(Port) +
                                                             "</parameter><parameter>--accept-timeout</parameter>"
                                                             "<parameter>3</parameter>");
        std::ofstream(App.path("administer.xml")) << actions;
        ASSERT_TRUE(App.start_and_wait_ready());
    }
    void TearDown() override
    {
        App.signal(SIGTERM);
        EXPECT_EQ(0, App.wait_exit());
    }
    // Signs the file payload.tar, the same bytes as Payload, so the result fits a package that
    // starts with Payload. Ed25519 signs the message itself, hence -rawin. Each call overwrites
    // the one signature file.
    std::string Signature(const std::string &key)
    {
        EXPECT_EQ(Shell("openssl pkeyutl -sign -rawin -inkey '" + Keys + "/" + key + ".pem' -in '" +
                        App.path("payload.tar") + "' -out '" + App.path("signature") + "'"),
                  0);
        return ReadAll(App.path("signature"));
    }
    // The PC's request, and the package (if any) from the source address.
    std::string Update(const std::string *package, const char *source = "127.0.0.1")
    {
        const std::string request =
            std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
            Cv2appProcess::AdministratorSecret +
            "</secret></user><command type='administer'><actions><action><name>cv2firmwareupdate</name>"
            "<parameter>-dv</parameter><parameter>pkg.bin</parameter></action></actions></command></command_set>";
        Cv2appReply reply;
        // The reply comes only once the update has ended, so the request waits in its own thread
        // while this one uploads. The join below makes reading reply safe without a lock.
        std::thread pc([&] { reply = App.send(request, 0, "127.0.0.1", 60000); });
        if (package != nullptr) {
            EXPECT_TRUE(Upload(Port, *package, source));
        }
        pc.join();
        EXPECT_TRUE(reply.complete) << reply.text;
        return reply.text;
    }
    // Declaration order matters: App takes the address of Daemon, so Daemon is built first and
    // destroyed last, and Port is initialised from HeldUploadPort, which must precede it.
    DaemonProcess Daemon;
    Cv2appProcess App;
    pq_test::HeldPort HeldUploadPort;
    int Port;
    std::string Install;
    std::string Keys;
    std::string Payload;
};

TEST_F(Cv2appFirmwareUpdate, AGoodPackageIsInstalledByteForByte)
{
    // A package is the tar archive, the signature over it and an 8-byte marker at the end. The
    // size in the reply counts all three.
    const std::string package = Payload + Signature("key") + "CV2FWSG1";
    const std::string reply = Update(&package);
    EXPECT_NE(reply.find("<success/>\n        <code>0</code>\n        <response><![CDATA[Firmware installed: " +
                         std::to_string(package.size()) + " bytes from 127.0.0.1 as pkg.bin\n]]></response>"),
              std::string::npos)
        << reply;
    EXPECT_EQ(ReadAll(Install + "/app.bin"), ReadAll(App.path("content/app.bin")));
    EXPECT_EQ(ReadAll(Install + "/version.txt"), "2.7.1\n");
    // Neither the staging file nor the staging directory stays behind.
    std::vector<std::string> entries;
    if (DIR *directory = opendir(Install.c_str())) {
        // Skips "." and ".." but keeps longer hidden names, so a leftover such as ".staging" would
        // fail the comparison.
        while (dirent *entry = readdir(directory))
            if (entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2)
                entries.push_back(entry->d_name);
        closedir(directory);
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"app.bin", "version.txt"}));
}

TEST_F(Cv2appFirmwareUpdate, NoBadOrForeignPackageTouchesTheInstallDirectory)
{
    // An older version stands in for the installed firmware; it must survive every case below.
    std::ofstream(Install + "/version.txt") << "1.0.0\n";
    std::string flipped = Payload + Signature("key") + "CV2FWSG1";
    // Byte 100 lies in the payload, just past the name field of the first tar header, so the
    // signature and marker stay intact and only the signed content differs.
    flipped[100] ^= 0x01;
    const std::string unsigned_ = Payload;
    const std::string foreign = Payload + Signature("other") + "CV2FWSG1";
    // Valid in itself, so its case below can fail only through the source address 127.0.0.2.
    const std::string good = Payload + Signature("key") + "CV2FWSG1";
    const struct {
        const std::string *package;
        const char *source;
        std::string reason;
    } cases[] = {
        {&flipped, "127.0.0.1", "bad signature"},
        {&unsigned_, "127.0.0.1", "missing signature"},
        {&foreign, "127.0.0.1", "bad signature"},
        {&good, "127.0.0.2", "no upload within 3 s"},
        {nullptr, "127.0.0.1", "no upload within 3 s"},
    };
    // The cases share one running cv2app, so each also shows that the refusal before it left the
    // next update possible.
    for (const auto &c : cases) {
        const std::string reply = Update(c.package, c.source);
        EXPECT_NE(reply.find("<code>1</code>\n        <response><![CDATA[Firmware update failed: " + c.reason + "\n"),
                  std::string::npos)
            << c.reason << reply;
        EXPECT_EQ(ReadAll(Install + "/version.txt"), "1.0.0\n") << c.reason;
        EXPECT_FALSE(std::ifstream(Install + "/app.bin").good()) << c.reason;
    }
}

}  // namespace
