/*
 * Runs the cv2app binary as a child process in a temporary directory and talks to it over TCP as a
 * client would. The constructor settles the root directory, ports and user and writes the
 * configuration; start() then forks and executes the program with an environment that points
 * there. Requests go out one document per connection, while logs and simulator state are read back
 * from files. The member pid_ ties the process functions together: it is positive while a child
 * has not been reaped and becomes -1 once its end has been collected. The destructor kills a child
 * that is left and deletes the directories made here.
 */
#include "cv2app_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "daemon_fixture.h"
#include "free_port.h"

#ifndef CV2APP_PATH
#error "CV2APP_PATH must name the cv2app binary"
#endif
#ifndef CV2APP_SQL_DIR
#error "CV2APP_SQL_DIR must name the folder of the default SQL scripts"
#endif

const char *const Cv2appProcess::Administrator = "admin";
const char *const Cv2appProcess::AdministratorSecret = "admin-secret";
constexpr int Cv2appProcess::SanitizerStatus;

namespace {

std::string temp_dir(const char *prefix)
{
    // mkdtemp replaces the six X in place, so the pattern is copied into a writable buffer that
    // ends with a null byte.
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // The privilege-drop user works in here.
    chmod(buffer.data(), 0777);
    return buffer.data();
}

// A missing or unreadable file gives an empty string. The polling functions rely on this: until
// cv2app has created its log they simply find no text in it.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under root cv2app must drop to someone else; otherwise it stays itself.
std::string default_user()
{
    if (geteuid() == 0)
        return "nobody";
    // getpwuid gives null for a user ID without a password entry, which can happen in containers;
    // the fallback name is used then.
    passwd *self = getpwuid(geteuid());
    return self != nullptr ? self->pw_name : "nobody";
}

// From here on clone3, through which the C library starts every thread,
// fails as at a thread limit (EAGAIN). A limit on the user's processes would
// count every process of the privilege-drop user on the machine, and it would
// also stop the leak check, which clones a helper at exit; fork and that
// helper use clone, which stays allowed. False: the filter could not be set.
bool refuse_new_threads()
{
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    const unsigned native = AUDIT_ARCH_X86_64;
#else
    const unsigned native = AUDIT_ARCH_AARCH64;
#endif
    // System call numbers differ between architectures, so the filter first checks the
    // architecture and allows calls of a foreign one. Jump operands count the instructions to
    // skip: a native call skips the first ALLOW. After the number is loaded, clone3 skips nothing
    // and reaches the ERRNO return, while another number skips one instruction and reaches the
    // last ALLOW.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Unprivileged filters need this; it changes nothing for cv2app, which
    // drops its identity with setuid and executes no set-user-ID program.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

}  // namespace

// With a daemon, cv2app works in the daemon's root directory and connects to its socket. Without
// one it gets a root of its own, which own_root_ marks for removal by the destructor, and a socket
// path that this fixture leaves without a listener.
Cv2appProcess::Cv2appProcess(const DaemonProcess *daemon, const Cv2appOptions &options)
    : options_(options), dir_(temp_dir("cv2app_"))
{
    if (daemon != nullptr) {
        root_ = daemon->dir();
        daemon_socket_ = daemon->socket_path();
        if (options.share_simulator) {
            scenario_path_ = daemon->scenario_path();
            speed_ = daemon->speed();
        }
    } else {
        root_ = temp_dir("cv2app_root_");
        own_root_ = true;
        daemon_socket_ = root_ + "/no_daemon_sock";
    }
    std::string logs = root_ + "/var/log";
    std::string command = "mkdir -p '" + logs + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot make " + logs);
    // Held for cv2app's whole life, so that a restart finds its port still
    // free and no other test's server (another cv2app) takes it meanwhile:
    // cv2app carries on when one of its ports is taken, and a test would
    // then talk to whoever listens there.
    for (Cv2appServer &server : options_.servers)
        if (server.port == 0) {
            // Only a server with port 0 gets a held port; another number is used as given. The
            // number is stored in options_ before write_files() runs, so the configuration and
            // later connections use the same one.
            held_ports_.push_back(std::make_unique<pq_test::HeldPort>());
            server.port = held_ports_.back()->Port();
            if (server.port == 0)
                throw std::runtime_error("no port to hold for cv2app");
        }
    if (options_.privilege_user.empty())
        options_.privilege_user = default_user();
    write_files();
}

Cv2appProcess::~Cv2appProcess()
{
    // The guard matters because kill() with -1 would signal every process the test may reach.
    // Waiting after SIGKILL reaps the child and makes sure it no longer writes into the
    // directories about to be deleted.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::string command = "rm -rf '" + dir_ + "'";
    if (own_root_)
        command += " '" + root_ + "'";
    (void)std::system(command.c_str());
}

// Writes the files cv2app reads at its start. The options can leave out the main or the logger
// configuration, so that a test can start cv2app without it or supply its own.
void Cv2appProcess::write_files() const
{
    if (options_.write_configuration) {
        std::ofstream out(path("configuration.xml"));
        out << "<?xml version=\"1.0\"?>\n<cv2app>\n"
            << "  <logger><configuration>" << path("logger.conf") << "</configuration></logger>\n  <servers>\n";
        for (const Cv2appServer &server : options_.servers) {
            out << "    <tcp><listen><address>" << server.address << "</address><port>" << server.port
                << "</port></listen><protocol>" << server.protocol << "</protocol>";
            // A negative limit leaves the element out, whereas 0 is written as a real value. The
            // limit per address below follows the same rule.
            if (server.connections >= 0)
                out << "<connections>" << server.connections << "</connections>";
            if (server.connections_per_address >= 0)
                out << "<connections_per_address>" << server.connections_per_address << "</connections_per_address>";
            if (!server.allowed.empty()) {
                out << "<allowed>";
                for (const std::string &client : server.allowed)
                    out << "<client>" << client << "</client>";
                out << "</allowed>";
            }
            out << "</tcp>\n";
        }
        out << "  </servers>\n  <clients>\n    <zavi><socket_path>" << daemon_socket_ << "</socket_path></zavi>\n"
            << "    <database>\n      <data><path>" << path("data.db") << "</path>";
        if (options_.file_storage)
            out << "<file_storage>" << path("files") << "</file_storage>";
        if (options_.buffering_layer)
            out << "<buffering_layer/>";
        out << "</data>\n"
            << "      <security>" << path("security.db") << "</security>\n"
            << "      <measurement>" << path("measurement.db") << "</measurement>\n"
            << "      <security_defaults><security_script>" << CV2APP_SQL_DIR << "/default_security.sql"
            << "</security_script><data_script>" << CV2APP_SQL_DIR << "/default_data.sql</data_script>"
            << "<administrator><name>" << Administrator << "</name><secret>" << AdministratorSecret
            << "</secret></administrator></security_defaults>\n"
            << "    </database>\n  </clients>\n"
            // The disk limit monitor and the measurement start watch the
            // test's own directory.
            << "  <limits>"
            << (options_.disk_path_in_directory ? "<disk><path>" + dir_ + "</path></disk>" : std::string())
            << options_.limits << "</limits>\n"
            << "  <privilege_drop><user>" << options_.privilege_user << "</user></privilege_drop>\n"
            << "</cv2app>\n";
        if (options_.file_storage)
            mkdir(path("files").c_str(), 0777);
    }
    if (!options_.scenario.empty())
        std::ofstream(path("scenario")) << options_.scenario;
    if (options_.write_logger_configuration) {
        std::ofstream out(path("logger.conf"));
        // Immediate flushing lets the polling functions see a line as soon as it is logged. The
        // pattern writes logger, level and message separated by bars, and the file name and number
        // of backups must match what log() reads.
        out << "log4j.rootLogger=" << options_.log_level << ", F\n"
            << "log4j.appender.F=org.apache.log4j.RollingFileAppender\n"
            << "log4j.appender.F.File=" << path("cv2app.log") << "\n"
            << "log4j.appender.F.MaxFileSize=" << options_.log_roll_size << "\n"
            << "log4j.appender.F.MaxBackupIndex=" << options_.log_backups << "\n"
            << "log4j.appender.F.ImmediateFlush=true\n"
            << "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
            << "log4j.appender.F.layout.ConversionPattern=%c|%p|%m%n\n";
    }
}

// Copies a program into the test's directory and returns the path of the copy. Everyone may enter
// the folder and read and execute the copy, so the privilege-drop user can run it even if the
// original lies in a closed folder. Programs with the same file name replace each other here.
std::string Cv2appProcess::reachable_program(const std::string &program) const
{
    namespace fs = std::filesystem;
    const fs::path programs = fs::path(dir_) / "programs";
    fs::create_directories(programs);
    fs::permissions(programs, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const fs::path copy = programs / fs::path(program).filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy.string();
}

// Returns right after the fork, before cv2app is ready. Call it only when no earlier child is
// left, because pid_ is overwritten and the old process could no longer be stopped or reaped.
void Cv2appProcess::start()
{
    // A sanitizer's finding ends cv2app with a status of its own, never with
    // one cv2app gives for a failed start (1).
    const char *inherited = std::getenv("ASAN_OPTIONS");
    // Options are joined with colons and a later one overrides an earlier one, so the status set
    // here also wins over an inherited exitcode. For example, an inherited "detect_leaks=1"
    // becomes "detect_leaks=1:exitcode=" followed by SanitizerStatus.
    const std::string sanitizerOptions =
        (inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" : std::string()) +
        "exitcode=" + std::to_string(SanitizerStatus);
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Failures before cv2app runs leave through _exit, so the child does not run the test
        // program's exit handlers or flush its copied buffers. The statuses tell them apart in
        // wait_exit(): 126 for the directory, 125 for the thread filter, 127 for the execution
        // itself.
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        setenv("PQ_ROOT", root_.c_str(), 1);
        // A scenario of cv2app's own wins over the daemon's shared one.
        const std::string scenario = options_.scenario.empty() ? scenario_path_ : path("scenario");
        // Unsetting matters as much as setting: otherwise a value from the environment of the test
        // run would reach cv2app.
        if (scenario.empty())
            unsetenv("PQ_SIM");
        else
            setenv("PQ_SIM", scenario.c_str(), 1);
        if (speed_.empty())
            unsetenv("PQ_SIM_SPEED");
        else
            setenv("PQ_SIM_SPEED", speed_.c_str(), 1);
        setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
        // The filter and the resource limits below survive execl, so they are set in the child and
        // bind cv2app without touching the test process.
        if (options_.threads_cannot_start && !refuse_new_threads())
            _exit(125);
        if (options_.file_size_limit > 0) {
            // Soft and hard limit are equal, so an unprivileged cv2app cannot raise its own limit
            // again. The descriptor limit below is set in the same way.
            rlimit limit{static_cast<rlim_t>(options_.file_size_limit), static_cast<rlim_t>(options_.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options_.descriptor_limit > 0) {
            rlimit limit{static_cast<rlim_t>(options_.descriptor_limit), static_cast<rlim_t>(options_.descriptor_limit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // No arguments are passed: the working directory and the environment carry what the test
        // has set up.
        execl(CV2APP_PATH, CV2APP_PATH, static_cast<char *>(nullptr));
        _exit(127);
    }
    pid_ = child;
}

// True once the log holds one more initialization line than before the start: with one line from
// an earlier run, the second one counts. False means that the child ended early or that the time
// ran out.
bool Cv2appProcess::start_and_wait_ready(int timeout_ms)
{
    // Counted, so a restart waits for its own line.
    std::string before = log();
    size_t seen = 0;
    for (size_t at = before.find("GPS Initialization finished"); at != std::string::npos;
         at = before.find("GPS Initialization finished", at + 1))
        ++seen;
    start();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text = log();
        size_t count = 0;
        for (size_t at = text.find("GPS Initialization finished"); at != std::string::npos;
             at = text.find("GPS Initialization finished", at + 1))
            ++count;
        if (count > seen)
            return true;
        int status = 0;
        // The child ended before it was ready. Its status is dropped here and pid_ cleared, so a
        // later wait_exit() returns -1 rather than the exit status.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After a time-out the child keeps running and pid_ stays set, so the caller can still signal
    // it or wait for it.
    return false;
}

double Cv2appProcess::cpu_seconds() const
{
    const std::string text = read_file("/proc/" + std::to_string(pid_) + "/stat");
    // The command name stands in parentheses and may contain some itself, so the last closing one
    // marks its end. Without a process the file reads as empty and the result is 0.
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos)
        return 0;
    // The fields after the command name, which may hold blanks: state is the
    // first, utime the twelfth and stime the thirteenth.
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    // The kernel counts user and system time in clock ticks: at 100 ticks per second, 200 user and
    // 50 system ticks give 2.5 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads a size from the process status, which the kernel gives in kB: a VmRSS line with 20480 kB
// gives 20. The colon in the comparison keeps a key from matching a longer name that begins with
// it. The key must name a numeric line, because std::stod throws on other text; a missing key
// gives 0.
double Cv2appProcess::status_mb(const std::string &key) const
{
    std::istringstream in(read_file("/proc/" + std::to_string(pid_) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

void Cv2appProcess::signal(int number) const
{
    if (pid_ > 0)
        kill(pid_, number);
}

// Returns the exit status, -2 when a signal ended the child, or -1 when there is no child or it
// had to be killed at the time-out. In each case no child is left afterwards, so start() may be
// called again.
int Cv2appProcess::wait_exit(int timeout_ms)
{
    if (pid_ <= 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int Cv2appProcess::open_idle_connection(int server, const char *source) const
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port(server)));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // The port is chosen at connect, which may reuse one a closed connection
    // holds in TIME_WAIT: a bind that chose it would run out of ports after
    // some 28,000 short connections in a minute (the load test and the
    // benchmark make that many).
    const int late = 1;
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

int Cv2appProcess::open_connection(int server, const char *source, int timeout_ms) const
{
    const int fd = open_idle_connection(server, source);
    if (fd < 0)
        return -1;
    // A server that takes no connection leaves the connect waiting for the
    // kernel's retries, minutes long: the time-out bounds it.
    pollfd entry{fd, POLLOUT, 0};
    // The socket becomes writable when the connect has succeeded and also when it has failed, so
    // poll alone proves nothing. SO_ERROR tells the two apart: it stays 0 on success.
    int error = 0;
    socklen_t length = sizeof error;
    if (poll(&entry, 1, timeout_ms) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking mode, because finish() gives up sending at the first error. On a
    // non-blocking socket a large document would stop as soon as the send buffer was full.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Sends the document, reads the reply until the server closes, and closes the descriptor, which it
// takes over from the caller. The time-out applies to each wait for data, not to the whole reply.
// The reply is marked complete only on an orderly end of the stream, and a negative descriptor
// gives an untouched default reply.
Cv2appReply Cv2appProcess::finish(int fd, const std::string &document, int timeout_ms)
{
    Cv2appReply reply;
    if (fd < 0)
        return reply;
    size_t done = 0;
    while (done < document.size()) {
        // send may accept just part of the document, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the server into an error instead of a SIGPIPE that would end the
        // test program.
        ssize_t sent = ::send(fd, document.data() + done, document.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        done += static_cast<size_t>(sent);
    }
    // Closing the sending side alone tells the server that the request has ended while its reply
    // can still come in. This also happens after a failed send, since the server may have answered
    // before it stopped reading.
    shutdown(fd, SHUT_WR);
    // Large pieces, and the bytes past the closing tag straight into the
    // binary part: a download of hundreds of MB is read as fast as it comes.
    const std::string end = "</command_set_result>";
    std::vector<char> buffer(256 * 1024);
    bool binary = false;
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, timeout_ms) <= 0)
            break;
        ssize_t received = recv(fd, buffer.data(), buffer.size(), 0);
        if (received <= 0) {
            reply.complete = received == 0;
            break;
        }
        if (binary) {
            reply.binary.append(buffer.data(), static_cast<size_t>(received));
            continue;
        }
        // The closing tag may be split between two reads, so the search starts one tag length
        // before the old end. The tag has 21 characters: with 1000 characters already held, it
        // starts at 979, which avoids searching the whole text again after each read.
        const size_t from = reply.text.size() > end.size() ? reply.text.size() - end.size() : 0;
        reply.text.append(buffer.data(), static_cast<size_t>(received));
        size_t at = reply.text.find(end, from);
        if (at != std::string::npos) {
            binary = true;
            // The bytes after the tag are copied before the text is cut, as the cut would discard
            // the start of the binary part.
            reply.binary = reply.text.substr(at + end.size());
            reply.text.erase(at + end.size());
        }
    }
    close(fd);
    return reply;
}

Cv2appReply Cv2appProcess::send(const std::string &document, int server, const char *source, int timeout_ms) const
{
    return finish(open_connection(server, source, timeout_ms), document, timeout_ms);
}

std::string Cv2appProcess::user_list_request()
{
    return std::string("<command_set><user><name>") + Administrator + "</name><secret>" + AdministratorSecret +
           "</secret></user><command type='get_user_list'/></command_set>";
}

// Builds a status request of exactly the given size by filling a description. The fixed parts take
// 142 bytes, so 1000 bytes need 858 filler characters. A smaller size still gives 142 bytes with
// an empty description, and 0 leaves the description out.
std::string Cv2appProcess::status_request(std::size_t bytes)
{
    const std::string body = "<user><name>" + std::string(Administrator) + "</name><secret>" + AdministratorSecret +
                             "</secret></user><command type='get_status'/></command_set>";
    const std::string head = "<command_set>";
    if (bytes == 0)
        return head + body;
    const std::string open = head + "<description>", close = "</description>";
    const std::size_t frame = open.size() + close.size() + body.size();
    return open + std::string(bytes > frame ? bytes - frame : 0, 'd') + close + body;
}

// A background thread sends one byte on each connection per period, so that unfinished requests
// never fall silent for long. The descriptors still belong to the caller and must stay open until
// this object is gone. The thread starts in the initializer list and uses the other members at
// once, so the class must declare them before thread_.
Cv2appTrickle::Cv2appTrickle(const std::vector<int> &connections, std::chrono::milliseconds period)
    : thread_([this, connections, period] {
          std::unique_lock<std::mutex> hold(lock_);
          while (!stopping_) {
              // The lock is held while sending, so a full send buffer must not block: MSG_DONTWAIT
              // drops the byte instead. The wait below releases the lock, which lets the
              // destructor set its flag.
              for (int fd : connections)
                  ::send(fd, "<", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
              stop_.wait_for(hold, period, [this] { return stopping_; });
          }
      })
{
}

Cv2appTrickle::~Cv2appTrickle()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that the change cannot fall between the thread's check and its
        // wait. The notification would then be missed and the destructor held up for a whole
        // period.
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

// Splits the binary part of a reply into groups of 24-byte little-endian records, each group ended
// by a record of zeros. Two records, a terminator and a third record give one group of two,
// because an unterminated group is dropped. Leftover bytes shorter than a record are ignored, and
// empty input gives no groups.
std::vector<std::vector<Cv2appRecord>> Cv2appProcess::record_groups(const std::string &binary)
{
    std::vector<std::vector<Cv2appRecord>> groups(1);
    for (std::size_t at = 0; at + 24 <= binary.size(); at += 24) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(binary.data() + at);
        auto word = [p](int offset) {
            return static_cast<uint32_t>(p[offset]) | static_cast<uint32_t>(p[offset + 1]) << 8 |
                   static_cast<uint32_t>(p[offset + 2]) << 16 | static_cast<uint32_t>(p[offset + 3]) << 24;
        };
        if (std::all_of(p, p + 24, [](unsigned char c) { return c == 0; })) {
            groups.emplace_back();
            continue;
        }
        Cv2appRecord record;
        record.entity = static_cast<int32_t>(word(0));
        // The value spans offsets 4 to 11, low word first. Its bits are copied as they are, since
        // an assignment would convert the integer to a number instead.
        const uint64_t bits = static_cast<uint64_t>(word(4)) | static_cast<uint64_t>(word(8)) << 32;
        std::memcpy(&record.value, &bits, sizeof bits);
        record.seconds = static_cast<int32_t>(word(12));
        record.nanoseconds = static_cast<int32_t>(word(16));
        record.status = word(20);
        groups.back().push_back(record);
    }
    groups.pop_back();  // what follows the last terminator
    return groups;
}

// Joins the rolled files from the highest number, which is the oldest, to the current one, so the
// text keeps the order of writing. With two backups that is .2, then .1, then the file itself;
// missing backups add nothing.
std::string Cv2appProcess::log() const
{
    std::string text;
    for (int backup = options_.log_backups; backup > 0; --backup)
        text += read_file(path("cv2app.log." + std::to_string(backup)));
    return text + read_file(path("cv2app.log"));
}

std::string Cv2appProcess::error_log() const
{
    // This log lies below root_ rather than dir_, so with a daemon given it is read from the
    // daemon's root directory.
    return read_file(root_ + "/var/log/cv2app_error.log");
}

// Polls one of the logs for text until the time-out.
static bool file_contains(const std::function<std::string()> &read, const std::string &text, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The text is looked for before the clock is checked, so even a time-out of 0 reads the
        // log once.
        if (read().find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Cv2appProcess::log_contains(const std::string &text, int timeout_ms) const
{
    return file_contains([this] { return log(); }, text, timeout_ms);
}

bool Cv2appProcess::error_log_contains(const std::string &text, int timeout_ms) const
{
    return file_contains([this] { return error_log(); }, text, timeout_ms);
}

// Each line of the state file holds a key, a blank and a value. The blank is part of the
// comparison, so a key does not match a longer one; a missing key or file gives an empty string.
std::string Cv2appProcess::sim_state(const std::string &key) const
{
    std::istringstream in(read_file(root_ + "/tmp/pq_sim/state"));
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

// Drops every line of the key and adds the new value at the end, keeping the other lines. The old
// content must be read completely first, because opening the file for writing empties it.
void Cv2appProcess::set_sim_state(const std::string &key, const std::string &value) const
{
    const std::string file = root_ + "/tmp/pq_sim/state";
    std::istringstream in(read_file(file));
    std::stringstream kept;
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") != 0)
            kept << line << "\n";
    kept << key << " " << value << "\n";
    std::ofstream out(file, std::ios::trunc);
    out << kept.str();
}

// The statement stands in double quotes on a shell command line, so it must contain no double
// quotes, dollar signs or backticks; SQL strings in single quotes pass unchanged. Error messages
// of sqlite3 come back as part of the result, and trailing newlines are removed, so a count of 3
// compares equal to "3".
std::string Cv2appProcess::sql(const std::string &database, const std::string &statement)
{
    std::string command = "sqlite3 '" + database + "' \"" + statement + "\" 2>&1";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    if (pipe != nullptr)
        pclose(pipe);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
