// cv2app started as a process for one test: in a temporary directory of its
// own, on the private root (and so the simulated recorder) of a daemon
// started by the test, or on a root of its own without a daemon. It writes
// "configuration.xml" and a "logger.conf" that writes every logger at debug
// to a file rolled as an installed recorder's, sends command sets over TCP,
// sends signals, reads both logs and the process's CPU and memory, and
// reads the records of a binary reply. Every test that runs cv2app uses it.
#ifndef CV2APP_FIXTURE_H
#define CV2APP_FIXTURE_H

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DaemonProcess;
namespace pq_test {
class HeldPort;
}

// One TCP command server of "configuration.xml".
struct Cv2appServer {
    int port = 0;  // 0: a port held for this cv2app while the object lives
    std::string protocol = "xml";
    std::string address = "127.0.0.1";
    // The connection count written into "configuration.xml"; -1 writes
    // none, as an installed recorder's file does (it limits nothing).
    int connections = -1;
    // Connections at once from one address; -1 leaves cv2app's default.
    int connections_per_address = -1;
    std::vector<std::string> allowed;
};

struct Cv2appOptions {
    std::vector<Cv2appServer> servers{Cv2appServer()};
    // Further elements inside <limits> (e.g. "<command_set>...</command_set>").
    std::string limits;
    bool file_storage = false;
    bool buffering_layer = false;
    // Empty: the current user, or an unprivileged system user under root.
    std::string privilege_user;
    // Every thread cv2app starts fails to start (as at a thread limit),
    // however many processes its user already runs; fork and the
    // sanitizers' own helpers still work.
    bool threads_cannot_start = false;
    // RLIMIT_FSIZE of the process in bytes (0: unchanged): a write past it
    // fails with EFBIG as one on a full disk fails with ENOSPC. Every file
    // cv2app writes counts, the log and the databases too.
    long long file_size_limit = 0;
    // RLIMIT_NOFILE of the process (0: unchanged): the descriptors it may
    // hold, its connections among them.
    int descriptor_limit = 0;
    // The disk limit path is the test's directory (a later <disk><path> in
    // limits overrides it); false leaves it unset.
    bool disk_path_in_directory = true;
    // cv2app runs on the daemon's simulated recorder (its scenario and
    // speed), so its clock is the one the daemon stamps samples with;
    // otherwise it keeps the simulator's defaults.
    bool share_simulator = false;
    // The scenario of cv2app's own view of the simulated recorder (empty:
    // the built-in one, or the daemon's when
    // share_simulator), e.g. "[transient]\nboard = no\n".
    std::string scenario;
    bool write_configuration = true;
    bool write_logger_configuration = true;
    // The root logger's level in "logger.conf": every logger at DEBUG lets
    // tests read what happened; a benchmark logs as an installed recorder
    // does (INFO).
    std::string log_level = "DEBUG";
    // The log rolls as an installed recorder's does: at this size into at
    // most log_backups older files.
    std::string log_roll_size = "10MB";
    int log_backups = 5;
};

// A reply as the client received it: whether cv2app ended it, the reply
// document (up to its closing tag, or all of it when there is none) and the
// binary data sent after the document.
struct Cv2appReply {
    bool complete = false;
    std::string text;
    std::string binary;
};

// One record of a binary data reply as the PC reads it: 24 bytes, little
// endian.
struct Cv2appRecord {
    int32_t entity = 0;
    double value = 0;
    int32_t seconds = 0;
    int32_t nanoseconds = 0;
    uint32_t status = 0;
    double time() const { return seconds + nanoseconds * 1e-9; }
};

class Cv2appProcess {
public:
    static const char *const Administrator;
    static const char *const AdministratorSecret;
    // The status bit of the first value stored after values that cv2app's
    // reader could not keep (a loaded machine): the daemon sets it there
    // and on no other value, so a gap without it is a fault.
    static constexpr unsigned LostValueBit = 0x800;
    // The exit status of a cv2app that a sanitizer (of a sanitizer build)
    // found at fault.
    static constexpr int SanitizerStatus = 86;

    // daemon: the daemon whose root and socket cv2app uses; null gives cv2app
    // a root of its own with nobody listening on the daemon socket.
    explicit Cv2appProcess(const DaemonProcess *daemon, const Cv2appOptions &options = Cv2appOptions());
    // Kills a cv2app still running and removes the directory.
    ~Cv2appProcess();
    Cv2appProcess(const Cv2appProcess &) = delete;
    Cv2appProcess &operator=(const Cv2appProcess &) = delete;

    // Starts cv2app (again, on the same directory and root).
    void start();
    // The file-size limit of the next starts (0: none).
    void set_file_size_limit(long long bytes) { options_.file_size_limit = bytes; }
    // Starts it and waits until it waits for signals; false when it did not
    // (it ended, or hung past the time-out, which is generous: a loaded
    // machine makes a start take many times as long).
    bool start_and_wait_ready(int timeout_ms = 60000);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // User and system CPU seconds the process used so far.
    double cpu_seconds() const;
    // A /proc/PID/status value in MB ("VmRSS", "VmHWM"), 0 when absent.
    double status_mb(const std::string &key) const;
    void signal(int number) const;
    // The exit status, -1 when it had not ended within the time-out (it is
    // then killed), -2 when it ended by a signal. An exit saves what is
    // buffered: the time-out leaves room for a loaded machine.
    int wait_exit(int timeout_ms = 60000);

    // The command set document over a new connection: sent, half-closed and
    // the reply read to its end. source: the loopback address to bind.
    Cv2appReply send(const std::string &document, int server = 0, const char *source = "127.0.0.1",
                     int timeout_ms = 20000) const;
    // A connection that the test drives itself: open, then finish (send the
    // document, half-close, read the reply, close). -1 when refused, or not
    // accepted within the time-out (a server whose backlog is full).
    int open_connection(int server = 0, const char *source = "127.0.0.1", int timeout_ms = 20000) const;
    // A connection begun and left to the kernel: returned at once, whether
    // or not the server has taken it yet (an idle client of a flood).
    int open_idle_connection(int server, const char *source) const;
    static Cv2appReply finish(int fd, const std::string &document, int timeout_ms = 20000);
    // A get_user_list command set as the configured administrator.
    static std::string user_list_request();
    // get_status as the configured administrator; with bytes, behind a
    // description that makes the document that long.
    static std::string status_request(std::size_t bytes = 0);
    // The binary part of a get_capability_record_data reply: its groups of
    // records, each ended by 24 zero bytes.
    static std::vector<std::vector<Cv2appRecord>> record_groups(const std::string &binary);

    const std::string &dir() const { return dir_; }
    const std::string &root() const { return root_; }
    int port(int server = 0) const { return options_.servers.at(server).port; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    // A program of the tree that cv2app's actions run: copied into its folder,
    // since under root cv2app runs them as its unprivileged user, who may not
    // reach into the tree (a clone in a private folder). Returns the copy.
    std::string reachable_program(const std::string &program) const;
    // The debug log of every logger (its rolled files first, oldest first),
    // and the error log on the root.
    std::string log() const;
    std::string error_log() const;
    bool log_contains(const std::string &text, int timeout_ms = 30000) const;
    bool error_log_contains(const std::string &text, int timeout_ms = 30000) const;
    // True once main wrote the error log's first line: from then on a
    // signal waits for the first signal wait (before it, while the program
    // is still being loaded, a signal ends it at once).
    bool wait_until_signals_blocked(int timeout_ms = 30000) const
    {
        return error_log_contains("Error log started: ", timeout_ms);
    }
    // A value of the simulated recorder's shared state, "" when absent.
    std::string sim_state(const std::string &key) const;
    // Replaces (or adds) one value of that state.
    void set_sim_state(const std::string &key, const std::string &value) const;
    // What the sqlite3 shell prints for a statement (without its last line
    // feeds) on a database file, as another process sees it.
    static std::string sql(const std::string &database, const std::string &statement);

private:
    void write_files() const;

    Cv2appOptions options_;
    std::string dir_;
    std::string root_;
    std::string daemon_socket_;
    std::string scenario_path_;
    std::string speed_;
    bool own_root_ = false;
    pid_t pid_ = -1;
    std::vector<std::unique_ptr<pq_test::HeldPort>> held_ports_;
};

// Clients that send a byte now and then and never finish their requests:
// a byte to each connection every period, until this is destroyed.
class Cv2appTrickle {
public:
    Cv2appTrickle(const std::vector<int> &connections, std::chrono::milliseconds period);
    ~Cv2appTrickle();
    Cv2appTrickle(const Cv2appTrickle &) = delete;
    Cv2appTrickle &operator=(const Cv2appTrickle &) = delete;

private:
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

#endif
