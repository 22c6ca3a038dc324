// Daemon process and client helpers for the integration tests.
#include "daemon_fixture.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


// Builds the daemon's binary requests, sends them over a Unix socket, and starts and ends the
// daemon processes that answer them. A request is put together by chained appends; the client
// sends its bytes whole and reads each reply by an exact size. The stream therefore has no
// resynchronisation: a reply left unread would be taken for the start of the next one. Each daemon
// gets a temporary directory for its log, which must exist before the process is forked, and a
// client can connect only once the daemon listens. The measuring helpers at the end join these
// parts into a configured run and into reads that span several blocks.
Request &Request::u32(uint32_t v)
{
    unsigned char w[4];
    pq_put_u32(w, v);
    return raw(w, 4);
}

Request &Request::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }

Request &Request::f64(double v)
{
    unsigned char w[8];
    pq_put_double(w, v);
    return raw(w, 8);
}

// Fills a field of fixed size: shorter text is padded with zero bytes, longer text is cut. Text
// "111" with size 4 gives the three characters and one terminating zero.
Request &Request::text(const std::string &t, size_t size)
{
    std::string padded = t;
    padded.resize(size, '\0');
    return raw(padded.data(), size);
}

// Copies the bytes, so the caller's buffer may go away at once, and returns the request itself so
// that calls can be chained.
Request &Request::raw(const void *data, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
}

capability_spec_t capability_spec(int32_t code, int32_t ch, int32_t bufsize, uint32_t flags)
{
    capability_spec_t s{};
    s.ch = ch;
    s.cap = code;
    s.flags = flags;
    s.bufsize = bufsize;
    return s;
}

Request capability_request(const capability_spec_t &s)
{
    unsigned char w[WIRE_CAPABILITY_SPEC];
    pq_put_capability_spec(w, &s);
    return Request().i32(CMD_WRITE_CAPABILITY).raw(w, sizeof w);
}

// The weights are n equal groups, so n must not be 0 and should divide their number: 12 weights
// with n = 4 give nch = 3. An empty dcmask is sent as a '0' for each character of mask.
Request interconnection_request(const std::string &mask, int32_t n, const std::vector<double> &weights,
                                const std::string &dcmask)
{
    int32_t m = static_cast<int32_t>(mask.size());
    size_t nch = weights.size() / static_cast<size_t>(n);
    Request r;
    r.i32(CMD_WRITE_INTERCONNECTION).i32(m).text(mask, m + 1).text(dcmask.empty() ? std::string(m, '0') : dcmask, m + 1);
    r.i32(n);
    // These nch zeros come before the weights; in the example above, 3 doubles precede the 12.
    for (size_t j = 0; j < nch; j++)
        r.f64(0.0);
    for (double w : weights)
        r.f64(w);
    return r;
}

Request read_data_request(uint32_t id, int32_t access, int32_t count, timestamp_t t)
{
    Request r;
    r.i32(CMD_READ_DATA).u32(id).i32(access);
    // The time is on the wire for this access only, so t is ignored for the others and their
    // request is 8 bytes shorter.
    if (access == ACC_TIME)
        r.i32(t.sec).u32(t.ns);
    r.i32(count);
    return r;
}

static int connect_unix(const std::string &path)
{
    // Close-on-exec keeps a daemon spawned later from inheriting this connection, which would hold
    // it open after the client closed it.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A failed connect leaves fd_ at -1, which the destructor takes as nothing to close; tests check
// connected() before they send.
DaemonClient::DaemonClient(const std::string &socket_path) : fd_(connect_unix(socket_path)) {}

DaemonClient::~DaemonClient()
{
    if (fd_ >= 0)
        close(fd_);
}

void DaemonClient::send(const Request &r) { send(r.bytes().data(), r.bytes().size()); }

void DaemonClient::send(const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    // One call may take only part of the data, so the rest is sent in further rounds.
    while (size > 0) {
        // With MSG_NOSIGNAL a daemon that has gone gives an error here; without it SIGPIPE would
        // end the whole test program.
        ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        ASSERT_GT(n, 0) << "send failed: " << strerror(errno);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Returns exactly size bytes, or records a test failure and returns the part that came, so callers
// check the size of the result. The time-out covers the whole reply, not each read.
std::vector<unsigned char> DaemonClient::receive(size_t size, int timeout_ms)
{
    std::vector<unsigned char> out(size);
    size_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (done < size) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        struct pollfd p = {fd_, POLLIN, 0};
        // The check of left must come first: poll takes a negative time-out as waiting without
        // end.
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            ADD_FAILURE() << "reply incomplete: " << done << " of " << size << " bytes";
            out.resize(done);
            return out;
        }
        ssize_t n = read(fd_, out.data() + done, size - done);
        if (n <= 0) {
            ADD_FAILURE() << "connection ended after " << done << " of " << size << " bytes";
            out.resize(done);
            return out;
        }
        done += static_cast<size_t>(n);
    }
    return out;
}

int32_t DaemonClient::receive_i32(int timeout_ms)
{
    auto w = receive(4, timeout_ms);
    // INT32_MIN marks an incomplete reply, so that it cannot pass for status 0.
    return w.size() == 4 ? pq_get_i32(w.data()) : INT32_MIN;
}

// A connection closed by the peer also becomes readable, so it does not count as silent.
bool DaemonClient::silent(int timeout_ms)
{
    struct pollfd p = {fd_, POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 0;
}

bool DaemonClient::closed_by_peer(int timeout_ms)
{
    struct pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return false;
    char c;
    // Peeking leaves a waiting byte for the next receive. Only a result of 0 means the end of the
    // stream; unread data gives false even if the peer closed after sending it.
    return recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A refusal is recorded but does not stop the test; the id returned is then 0.
uint32_t DaemonClient::must_register(const capability_spec_t &spec)
{
    uint32_t id = 0;
    EXPECT_EQ(register_capability(spec, &id), 0) << "code " << spec.cap;
    return id;
}

int32_t DaemonClient::register_capability(const capability_spec_t &spec, uint32_t *id)
{
    send(capability_request(spec));
    // The id follows only a status of 0. Reading it after a refusal would wait for bytes that do
    // not come, so *id then stays as it was.
    int32_t status = receive_i32();
    if (status == 0)
        *id = static_cast<uint32_t>(receive_i32());
    return status;
}

int32_t DaemonClient::release(uint32_t id)
{
    send(Request().i32(CMD_RELEASE).u32(id));
    return receive_i32();
}

// Reads the fixed header, then n samples. The time-out applies to each part separately, so a call
// can take up to twice as long. When the header is incomplete, *b keeps its old contents.
bool DaemonClient::receive_block(DataBlock *b, int timeout_ms)
{
    auto h = receive(WIRE_DATA_SPEC + WIRE_TIMESTAMP, timeout_ms);
    if (h.size() != WIRE_DATA_SPEC + WIRE_TIMESTAMP)
        return false;
    data_spec_t ds;
    pq_get_data_spec(&h[0], &ds);
    b->id = ds.id;
    b->n = ds.n;
    b->lost = ds.lost;
    b->first = pq_get_timestamp(&h[WIRE_DATA_SPEC]);
    b->samples.clear();
    // A block without samples is a valid answer: it has no body, and the header fields are already
    // set.
    if (b->n <= 0)
        return true;
    // The 20 bytes per sample must agree with WIRE_DATA, the step of the loop below: 3 samples
    // take 60 bytes.
    auto body = receive(static_cast<size_t>(b->n) * 20, timeout_ms);
    if (body.size() != static_cast<size_t>(b->n) * 20)
        return false;
    for (int i = 0; i < b->n; i++) {
        data_t d;
        pq_get_data(&body[WIRE_DATA * static_cast<size_t>(i)], &d);
        b->samples.push_back(d);
    }
    return true;
}

static std::string make_temp_dir()
{
    // A writable array, since mkdtemp puts the chosen name in place of the X characters.
    char tmpl[] = "/tmp/pq_zavi_test.XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (d == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return d;
}

// Returns as soon as the socket accepts a connection. socket_ and log_ are built from dir_, so
// dir_ must stay declared before them in the class. The scenario file is written first because
// spawn hands its path to the daemon.
DaemonProcess::DaemonProcess(const std::vector<std::string> &extra_args, const Simulator &sim)
    : dir_(make_temp_dir()), socket_(dir_ + "/sock"), log_(dir_ + "/zavi.log"), speed_(sim.speed)
{
    if (!sim.scenario.empty()) {
        scenario_path_ = dir_ + "/scenario";
        std::ofstream(scenario_path_) << sim.scenario;
    }
    std::vector<std::string> args = {"-f", "-l", socket_};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    // A daemon of another test run on this machine makes ours refuse to
    // start: wait (up to a minute) for it to end instead of failing.
    for (int waited_ms = 0;; waited_ms += 500) {
        pid_ = spawn(args);
        int status = 0;
        bool exited = false;
        // A failed probe sleeps 10 ms itself and the loop adds another 10, so 500 rounds give a
        // start about 10 seconds.
        for (int t = 0; t < 500 && !exited; t++) {
            if (wait_until_connectable(0))
                return;
            exited = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!exited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Only a daemon that ended with this message is started again. One that still runs without
        // listening, or ended for another reason, is a failure at once. Pauses of 500 ms up to
        // 60000 allow 121 starts.
        if (!exited || log().find("Process already running") == std::string::npos || waited_ms >= 60000)
            break;
        pid_ = -1;
        // Emptied so that the message of this attempt is not found again when the next one is
        // judged.
        std::ofstream(log_, std::ios::trunc);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ADD_FAILURE() << "daemon did not start; log:\n" << log();
}

// Makes a single attempt, without the retry above. The caller's args must make the daemon listen
// on socket_path; the temporary directory still holds its log and is its default root.
DaemonProcess::DaemonProcess(const std::vector<std::string> &args, const std::string &socket_path)
    : dir_(make_temp_dir()), socket_(socket_path), log_(dir_ + "/zavi.log")
{
    pid_ = spawn(args);
    if (!wait_until_connectable())
        ADD_FAILURE() << "daemon did not start; log:\n" << log();
}

pid_t DaemonProcess::spawn(const std::vector<std::string> &args, const std::string &program) const
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("PQ_ZAVI_LOG", log_.c_str(), 1);
        setenv("PQ_ROOT", dir_.c_str(), 0); // a test's own root stays
        // Unset rather than left alone, so that a value in the environment of the test run does
        // not reach the daemon.
        if (scenario_path_.empty())
            unsetenv("PQ_SIM");
        else
            setenv("PQ_SIM", scenario_path_.c_str(), 1);
        if (speed_.empty())
            unsetenv("PQ_SIM_SPEED");
        else
            setenv("PQ_SIM_SPEED", speed_.c_str(), 1);
        // The pointers refer to the strings of program and args, which live until execv replaces
        // the process; execv needs the closing null.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output that
        // the child copied from the test program.
        _exit(127);
    }
    return pid;
}

DaemonProcess::~DaemonProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Waits until the process is gone, so that it no longer writes into the directory removed
        // next.
        waitpid(pid_, nullptr, 0);
    }
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
        // A leftover temporary folder is harmless.
    }
}

// Runs a second process to its end with the same log and default root as the daemon, and returns
// its exit status. A result of -1 means that it ended by a signal or was killed after about 5
// seconds (500 waits of 10 ms).
int DaemonProcess::run_other(const std::vector<std::string> &args, const std::string &program)
{
    pid_t pid = spawn(args, program);
    for (int i = 0; i < 500; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string DaemonProcess::log() const
{
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Searches the whole log each time, so text written before the call counts too. The first look
// comes before any wait: a time-out of 0 looks once, 100 looks six times.
bool DaemonProcess::log_contains(const std::string &text, int timeout_ms) const
{
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
        if (log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Each probe is a real connection, closed at once, so the daemon may see short-lived clients
// before the test's own. A time-out of 0 tries once.
bool DaemonProcess::wait_until_connectable(int timeout_ms) const
{
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        int fd = connect_unix(socket_);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void DaemonTest::SetUp()
{
    daemon = std::make_unique<DaemonProcess>();
    client = std::make_unique<DaemonClient>(daemon->socket_path());
    ASSERT_TRUE(client->connected());
    // One round trip: from here on the daemon serves this connection, so
    // the tests' pauses are measured against a reader that is waiting.
    client->send(Request().i32(CMD_READ_STATUS));
    // The reply must also be taken off the stream, or the test's first receive would get these 20
    // bytes.
    ASSERT_EQ(client->receive(20).size(), 20u);
}

void DaemonTest::TearDown()
{
    client.reset();
    daemon.reset();
}

std::string corpus_scenario(const std::string &name)
{
    std::ifstream in(std::string(PQ_CORPUS_DIR) + "/" + name + ".scn");
    if (!in) {
        ADD_FAILURE() << "no scenario " << name << " in " << PQ_CORPUS_DIR;
        // A DaemonProcess given this empty text starts without PQ_SIM, so the recorded failure is
        // what tells the two cases apart.
        return "";
    }
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string corpus_scenario(const std::string &name, const std::map<std::string, std::string> &fill)
{
    std::string s = corpus_scenario(name);
    for (const auto &[key, value] : fill) {
        const std::string mark = "{" + key + "}";
        // The search goes on behind the inserted value, so a value that contains its own mark,
        // such as "{u}0" for key u, does not loop for ever. Marks without a key in fill stay in
        // the text.
        for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + value.size()))
            s.replace(at, mark.size(), value);
    }
    return s;
}

// Reads lines of the form "key = number", with an optional comment after '#': "u = 230.5 # text"
// gives values["u"] = 230.5. Lines without '=' are skipped, and a repeated key keeps its last
// number.
std::map<std::string, double> corpus_expected(const std::string &name)
{
    std::map<std::string, double> values;
    std::ifstream in(std::string(PQ_CORPUS_DIR) + "/" + name + ".expected");
    if (!in)
        ADD_FAILURE() << "no expected values " << name << " in " << PQ_CORPUS_DIR;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Extracting one word drops the blanks around the key.
        std::istringstream key(line.substr(0, eq));
        std::string k;
        key >> k;
        char *end = nullptr;
        std::string v = line.substr(eq + 1);
        values[k] = strtod(v.c_str(), &end);
        // strtod leaves end at the start when it finds no number; the 0 it returns is stored all
        // the same, so the failure has to be recorded here.
        if (end == v.c_str())
            ADD_FAILURE() << name << ".expected: no number for " << k;
    }
    return values;
}

// Each setting is sent and its status read before the next goes out. A failed ASSERT leaves only
// this function, so the calling test goes on unless it checks for the failure.
void MeasuringTest::StartMeasuring(const Measurement &m)
{
    daemon = std::make_unique<DaemonProcess>(m.args, Simulator{m.scenario, m.speed});
    client = std::make_unique<DaemonClient>(daemon->socket_path());
    ASSERT_TRUE(client->connected());
    if (!m.mask.empty()) {
        client->send(interconnection_request(m.mask, m.channels, m.weights, m.dcmask));
        ASSERT_EQ(client->receive_i32(), 0);
    }
    if (m.configure) {
        const config_t &c = m.config;
        client->send(Request()
                         .i32(CMD_WRITE_CONFIG)
                         .i32(c.frequency)
                         .i32(c.mode)
                         .i32(c.channel)
                         .i32(c.windowing)
                         .i32(c.voltage)
                         .u32(c.flagging_mask));
        ASSERT_EQ(client->receive_i32(), 0);
    }
    // Measuring before the hardware starts: windows begin at the first sample.
    if (m.run)
        Run();
}

void MeasuringTest::Run()
{
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(SYS_CONFIG_RUN));
    ASSERT_EQ(client->receive_i32(), 0);
}

// The status comes before the block and both are taken here, which leaves the stream ready for the
// next request. EXPECT is used because ASSERT cannot return from a function with a result.
DataBlock MeasuringTest::Read(uint32_t id, int32_t access, int32_t count, timestamp_t t, int timeout_ms)
{
    client->send(read_data_request(id, access, count, t));
    EXPECT_EQ(client->receive_i32(), 0);
    DataBlock b;
    EXPECT_TRUE(client->receive_block(&b, timeout_ms));
    if (check_block_ids) {
        EXPECT_EQ(b.id, static_cast<int32_t>(id));
    }
    return b;
}

// Gathers up to count samples, as one reply may bring fewer: after 1000 of 2500 the next request
// asks for 1500. An empty block ends it early. n and lost stay those of the first block, so use
// samples.size() for the total.
DataBlock MeasuringTest::ReadAll(uint32_t id, int32_t access, int32_t count, int timeout_ms)
{
    DataBlock all = Read(id, access, count, {0, 0}, timeout_ms);
    while (all.n > 0 && static_cast<int32_t>(all.samples.size()) < count) {
        DataBlock more = Read(id, ACC_CONTINUE, count - static_cast<int32_t>(all.samples.size()), {0, 0}, timeout_ms);
        if (more.n <= 0)
            break;
        all.samples.insert(all.samples.end(), more.samples.begin(), more.samples.end());
    }
    return all;
}

// Appends to *b until its last sample is at or after until. n and lost in *b are not updated.
void MeasuringTest::ReadOnUntil(uint32_t id, DataBlock *b, timestamp_t until, int timeout_ms)
{
    // Seconds decide first and nanoseconds only break a tie: {5, 0} is later than {4, 900000000}.
    auto later = [](timestamp_t a, timestamp_t c) { return a.sec != c.sec ? a.sec > c.sec : a.ns > c.ns; };
    while (b->samples.empty() || later(until, b->samples.back().time)) {
        DataBlock more = Read(id, ACC_CONTINUE, 1000, {0, 0}, timeout_ms);
        // Without this an empty block would leave the last time unchanged and the loop would not
        // end.
        ASSERT_GT(more.n, 0) << "no more values of " << id;
        ASSERT_EQ(more.lost, 0) << "values of " << id << " lost while reading on";
        b->samples.insert(b->samples.end(), more.samples.begin(), more.samples.end());
    }
}

void MeasuringTest::TearDown()
{
    client.reset();
    daemon.reset();
}
