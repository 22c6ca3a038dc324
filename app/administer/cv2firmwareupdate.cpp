// cv2firmwareupdate: takes one firmware package from the requester over the
// upload port, checks its signature and only then installs its payload.
// Run by the administer command's "cv2firmwareupdate" action, which passes
// the requester's address in CV2APP_PEER. Prints one line; exit 0 when the
// package was installed, 1 with the reason otherwise.
//
//   cv2firmwareupdate [--port N] [--key PEM] [--install-dir DIR]
//                     [--max-size BYTES] [--accept-timeout S] [--idle-timeout S]
//                     [PC's flags such as -dv] [package file name]
// The PC's file name is only reported: the package comes over the network.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cv2_firmware.h"

// Spawn passes this on, so rm and tar run with the environment this program was started with.
extern char **environ;

namespace {

// The initial values stand for each option that is not given; ReadSettings overwrites the others.
struct TSettings {
    int Port = 30001;
    std::string Key = CV2FW_DEFAULT_KEY;
    std::string InstallDir = "/opt/cv2app";
    // 256 MiB, or 268435456 bytes. Receive refuses only what goes beyond the limit, so a package
    // of exactly this size still passes.
    unsigned long long MaxSize = 256ull * 1024 * 1024;
    // Limits the whole wait for the requester; a connection that is turned away does not start it
    // again.
    int AcceptSeconds = 30;
    // Limits each wait for more data, not the whole upload: a slow transfer may take longer as
    // long as bytes keep coming.
    int IdleSeconds = 60;
    std::string PackageName;
};

// Returns the exit status, so main can leave with "return Fail(...)". It cleans up nothing:
// temporary files have to be removed before the call.
int Fail(const std::string &reason)
{
    std::printf("Firmware update failed: %s\n", reason.c_str());
    return 1;
}

// Later arguments override earlier ones, so an option given twice keeps its last value. On false,
// settings may be partly changed and must not be used.
bool ReadSettings(int argc, char **argv, TSettings &settings, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // These options take the next argument whatever it looks like, even one that starts with a
        // dash.
        const bool valued = option == "--port" || option == "--key" || option == "--install-dir" ||
                            option == "--max-size" || option == "--accept-timeout" || option == "--idle-timeout";
        if (valued) {
            if (i + 1 >= argc) {
                error = "option " + option + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            char *end = nullptr;
            // Parsed for all valued options, but the number counts only past the two path options
            // below.
            const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
            // The whole value has to be a number: "12x" stops the parse at the x and is refused.
            const bool numeric = !value.empty() && end != nullptr && *end == '\0';
            if (option == "--key") {
                settings.Key = value;
            } else if (option == "--install-dir") {
                settings.InstallDir = value;
            } else if (!numeric || number == 0 || (option == "--port" && number > 65535) || number > (1ull << 40)) {
                // Zero is refused for all numeric options, so "--max-size 0" ends here. A number
                // too long for the type comes back from strtoull as its largest value, which the
                // 2^40 bound catches.
                error = "bad value for " + option;
                return false;
            } else if (option == "--port") {
                settings.Port = static_cast<int>(number);
            } else if (option == "--max-size") {
                settings.MaxSize = number;
            } else if (option == "--accept-timeout") {
                settings.AcceptSeconds = static_cast<int>(number);
            } else {
                settings.IdleSeconds = static_cast<int>(number);
            }
        } else if (option.size() > 1 && option[0] == '-') {
            // The PC's own flags ("-dv"): accepted, nothing to do.
        } else {
            // A lone "-" also counts as a name. With several names the last one is kept.
            settings.PackageName = option;
        }
    }
    // Tested after the loop, so defaults and given values meet the same rule. The empty test comes
    // before the look at the first character.
    if (settings.InstallDir.empty() || settings.InstallDir[0] != '/' || settings.Key.empty() ||
        settings.Key[0] != '/') {
        error = "the install directory and the key need absolute paths";
        return false;
    }
    return true;
}

// Turns a deadline into a timeout for poll. A deadline already passed gives 0, because a negative
// timeout would make poll wait without end.
int Milliseconds(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Listens on the port and waits for a connection from the peer; other
// addresses are turned away. -1 with the reason when none came in time.
int AcceptFromPeer(const TSettings &settings, const std::string &peer, std::string &error)
{
    // inet_pton takes only a dotted IPv4 address here and returns 1 on success, so a host name or
    // an IPv6 address is refused before a port is opened.
    in_addr expected{};
    if (peer.empty() || inet_pton(AF_INET, peer.c_str(), &expected) != 1) {
        error = "no requester address";
        return -1;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets bind succeed while connections of an earlier run on this port still linger in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(settings.Port));
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0) {
        error = "cannot listen on port " + std::to_string(settings.Port) + ": " + std::strerror(errno);
        if (listener >= 0)
            close(listener);
        return -1;
    }
    // Fixed once before the loop: with 30 s, a stranger turned away after 20 s leaves 10 s for the
    // requester.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(settings.AcceptSeconds);
    for (;;) {
        pollfd entry{listener, POLLIN, 0};
        const int ready = poll(&entry, 1, Milliseconds(until));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            close(listener);
            error = "no upload within " + std::to_string(settings.AcceptSeconds) + " s";
            return -1;
        }
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int connection = accept4(listener, reinterpret_cast<sockaddr *>(&from), &length, SOCK_CLOEXEC);
        // The caller may have gone between poll and accept4; the loop then waits on with the time
        // that is left.
        if (connection < 0)
            continue;
        // Both addresses are in network byte order, so they compare directly. The sender's port
        // plays no part.
        if (from.sin_addr.s_addr == expected.s_addr) {
            // One run takes one upload, so listening ends here. The caller owns the returned
            // connection and closes it.
            close(listener);
            return connection;
        }
        close(connection);
    }
}

// Reads the upload into the open file; false with the reason.
bool Receive(int connection, int file, const TSettings &settings, unsigned long long &size, std::string &error)
{
    std::vector<char> buffer(64 * 1024);
    size = 0;
    for (;;) {
        pollfd entry{connection, POLLIN, 0};
        const int ready = poll(&entry, 1, settings.IdleSeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            error = "upload idle for " + std::to_string(settings.IdleSeconds) + " s";
            return false;
        }
        const ssize_t got = recv(connection, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("upload broken: ") + std::strerror(errno);
            return false;
        }
        // No length is sent ahead: the sender closing its side marks the end of the package. A
        // cut-off upload that ends this way is left for the signature check to find.
        if (got == 0)
            return true;
        size += static_cast<unsigned long long>(got);
        // Counted before the chunk is written, so the file does not grow past the limit. With a
        // limit of 1000, a first chunk of 4072 bytes is refused with nothing stored.
        if (size > settings.MaxSize) {
            error = "package too large (more than " + std::to_string(settings.MaxSize) + " bytes)";
            return false;
        }
        // write may take less than it was offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t written = 0; written < got;) {
            const ssize_t now = write(file, buffer.data() + written, static_cast<size_t>(got - written));
            if (now < 0 && errno == EINTR)
                continue;
            if (now <= 0) {
                error = std::string("cannot store the upload: ") + std::strerror(errno);
                return false;
            }
            written += now;
        }
    }
}

// Runs a program found through PATH and waits for its end. Gives its exit status, or -1 when it
// could not be started or was ended by a signal. No shell is involved, so spaces and quotes in a
// path need no escaping.
int Spawn(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    // argv needs writable strings. The copy is complete before pointers into it are taken, and it
    // outlives the spawn call.
    std::vector<std::string> copy = arguments;
    for (std::string &argument : copy)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The program's answer is its one line: the helpers' own messages go nowhere.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The order counts: descriptor 1 is opened on /dev/null first, then 2 is made a duplicate of
    // it.
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The "--" keeps a path from being read as an option. The result is ignored, so callers cannot
// tell whether the tree is gone.
void RemoveTree(const std::string &path)
{
    Spawn({"rm", "-rf", "--", path});
}

// Moves every entry of the staging directory into the install directory,
// replacing what is there under the same name.
bool MoveIntoPlace(const std::string &staging, const std::string &install, std::string &error)
{
    DIR *directory = opendir(staging.c_str());
    if (directory == nullptr) {
        error = "cannot read the staging directory";
        return false;
    }
    bool ok = true;
    while (dirent *entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // Without this skip the install directory itself and its parent would be handled as
        // entries to replace.
        if (name == "." || name == "..")
            continue;
        const std::string from = staging + "/" + name, to = install + "/" + name;
        // A plain rename replaces a file in one step but fails on a directory that has content.
        // For an existing "bin" with files in it, the old tree is removed and the rename tried
        // once more.
        if (rename(from.c_str(), to.c_str()) != 0) {
            RemoveTree(to);
            if (rename(from.c_str(), to.c_str()) != 0) {
                error = "cannot install " + name + ": " + std::strerror(errno);
                // The loop goes on with the other entries, so after several failures the reason
                // names the last one.
                ok = false;
            }
        }
    }
    closedir(directory);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    TSettings settings;
    std::string error;
    if (!ReadSettings(argc, argv, settings, error))
        return Fail(error);
    // An unset variable becomes an empty string, which AcceptFromPeer refuses.
    const char *peerVariable = std::getenv("CV2APP_PEER");
    const std::string peer = peerVariable != nullptr ? peerVariable : "";
    // Listening comes first: the requester uploads as soon as it may.
    const int connection = AcceptFromPeer(settings, peer, error);
    if (connection < 0)
        return Fail(error);
    std::string package = settings.InstallDir + "/.upload.XXXXXX";
    // mkstemp replaces the X characters in place, so package holds the real file name from here
    // on.
    const int file = mkstemp(package.data());
    if (file < 0) {
        close(connection);
        return Fail("cannot create the staging file in " + settings.InstallDir);
    }
    unsigned long long size = 0;
    const bool received = Receive(connection, file, settings, size, error);
    close(connection);
    close(file);
    if (!received) {
        std::remove(package.c_str());
        return Fail(error);
    }
    size_t payload = 0;
    // On success payload holds the length of the part before the signature, which the file is then
    // cut to.
    const int verdict = cv2fw_verify_file(package.c_str(), settings.Key.c_str(), &payload);
    if (verdict != CV2FW_OK) {
        std::remove(package.c_str());
        return Fail(cv2fw_result_text(verdict));
    }
    // Only the verified payload is handed to tar.
    if (truncate(package.c_str(), static_cast<off_t>(payload)) != 0) {
        std::remove(package.c_str());
        return Fail("cannot cut the signature off");
    }
    // Made inside the install directory so that both normally share a file system, which rename
    // needs to move entries.
    std::string staging = settings.InstallDir + "/.staging.XXXXXX";
    if (mkdtemp(staging.data()) == nullptr) {
        std::remove(package.c_str());
        return Fail("cannot create the staging directory");
    }
    // With --no-same-owner the files belong to the user running this program, not to the owners
    // recorded in the archive. A tar that cannot be started gives -1 and counts as a failure too.
    const int unpacked = Spawn({"tar", "-x", "--no-same-owner", "-f", package, "-C", staging});
    std::remove(package.c_str());
    if (unpacked != 0) {
        RemoveTree(staging);
        return Fail("unpack failed");
    }
    const bool moved = MoveIntoPlace(staging, settings.InstallDir, error);
    // Needed after success as well: the entries have moved out, but the staging directory itself
    // remains.
    RemoveTree(staging);
    if (!moved)
        return Fail(error);
    // The size is that of the whole upload, signature included.
    std::printf("Firmware installed: %llu bytes from %s%s%s\n", size, peer.c_str(),
                settings.PackageName.empty() ? "" : " as ", settings.PackageName.c_str());
    return 0;
}
