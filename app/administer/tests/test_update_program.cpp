// cv2firmwareupdate as a process, without cv2app: the limits and failures
// that the end-to-end test does not reach.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "free_port.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "TTestDirectory.h"

namespace {


// Gives 0 only when the whole line succeeded. All output is dropped, so a failed step shows just
// as a failed expectation.
int Shell(const std::string &line)
{
    return std::system((line + " >/dev/null 2>&1").c_str());
}

// Gives each test its own key pair and install directory, then runs the real program through popen
// and plays the requester over the loopback address. Signed builds a package with the private key,
// and Run hands the program only the public one.
class UpdateProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out '" + Directory.Path("key.pem") +
                        "' && openssl pkey -in '" + Directory.Path("key.pem") + "' -pubout -out '" +
                        Directory.Path("key.pub") + "'"),
                  0);
        // The program does not create its install directory, and its temporary file goes there
        // first.
        ASSERT_EQ(system(("mkdir -p '" + Directory.Path("install") + "'").c_str()), 0);
    }
    std::string Signed(const std::string &payload)
    {
        // The package is the payload, the raw signature and an 8-byte mark. An Ed25519 signature
        // has 64 bytes, so a payload of 4000 gives a package of 4072.
        WriteFile(Directory.Path("payload"), payload);
        EXPECT_EQ(Shell("openssl pkeyutl -sign -rawin -inkey '" + Directory.Path("key.pem") + "' -in '" +
                        Directory.Path("payload") + "' -out '" + Directory.Path("signature") + "'"),
                  0);
        return payload + ReadFile(Directory.Path("signature")) + "CV2FWSG1";
    }
    // Runs the program with the options, uploads the package (if any) and
    // gives its exit status and its line.
    int Run(const std::string &options, const std::string *package, std::string &line)
    {
        const int port = pq_test::FreePort();
        // The case's options come after the fixed ones, so they win: "--key relative.pem" replaces
        // the valid key given before it.
        const std::string command = "CV2APP_PEER=127.0.0.1 '" + std::string(CV2_FIRMWARE_UPDATE_PATH) +
                                    "' --port " + std::to_string(port) + " --install-dir '" +
                                    Directory.Path("install") + "' --key '" + Directory.Path("key.pub") + "' " +
                                    options + " -dv pkg.bin";
        FILE *program = popen(command.c_str(), "r");
        if (program == nullptr)
            return -1;
        // Null is for cases that end while the options are read, before the program listens.
        if (package != nullptr) {
            bool sent = false;
            // The program starts in parallel, so connecting fails until it listens. 400 tries 50
            // ms apart allow about 20 s, less than the program's default wait of 30 s.
            for (int attempt = 0; attempt < 400 && !sent; ++attempt) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                    (void)!send(fd, package->data(), package->size(), MSG_NOSIGNAL);
                    // Set whatever send returned: the program may hang up early on a package that
                    // is too large. MSG_NOSIGNAL keeps that from ending the test with SIGPIPE.
                    sent = true;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // After an upload this tells the program that the package is complete. A failed
                // try also needs it, since each try opens a new socket.
                close(fd);
            }
            EXPECT_TRUE(sent);
        }
        char buffer[512];
        line.clear();
        // Reads until the program closes its output, so extra lines would show up in the
        // comparison.
        while (fgets(buffer, sizeof buffer, program) != nullptr)
            line += buffer;
        // Waits for the program to end; -1 stands for an end by a signal.
        const int status = pclose(program);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TTestDirectory Directory;
};

// Each case expects exit status 1, the exact line and an empty install directory.
TEST_F(UpdateProgram, LimitsAndFailuresEachHaveTheirReason)
{
    // Goes over the limit of 1000 set in its case, so the program stops while receiving and does
    // not reach the signature check.
    const std::string tooLarge = Signed(std::string(4000, 'x'));
    // Properly signed, so the signature check passes and the failure comes from tar.
    const std::string notATar = Signed("this is no tar archive\n");
    const struct {
        std::string options;
        const std::string *package;
        std::string line;
    } cases[] = {
        {"--max-size 1000", &tooLarge, "Firmware update failed: package too large (more than 1000 bytes)\n"},
        {"", &notATar, "Firmware update failed: unpack failed\n"},
        {"--max-size 0", nullptr, "Firmware update failed: bad value for --max-size\n"},
        {"--key relative.pem", nullptr, "Firmware update failed: the install directory and the key need absolute paths\n"},
    };
    for (const auto &c : cases) {
        std::string line;
        EXPECT_EQ(Run(c.options, c.package, line), 1) << c.line;
        EXPECT_EQ(line, c.line);
        // Nothing staged stays behind.
        std::string left;
        // The -A matters: the program's temporary names start with a dot, and a plain ls would
        // hide them.
        FILE *listing = popen(("ls -A '" + Directory.Path("install") + "'").c_str(), "r");
        char name[256];
        while (listing != nullptr && fgets(name, sizeof name, listing) != nullptr)
            left += name;
        if (listing != nullptr)
            pclose(listing);
        EXPECT_EQ(left, "") << c.line;
    }
}

}  // namespace
