// A daemon started on private paths for one test, and a small blocking
// client of its socket. Every test that talks to the real daemon uses it.
#ifndef DAEMON_FIXTURE_H
#define DAEMON_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "pq_wire.h"

#ifndef PQ_DAEMON_PATH
#error "PQ_DAEMON_PATH must name the daemon binary"
#endif

// Bytes of a request, built field by field in wire order.
class Request {
public:
    Request &i32(int32_t v);
    Request &u32(uint32_t v);
    Request &f64(double v);
    Request &text(const std::string &t, size_t size); // padded with zero bytes
    Request &raw(const void *data, size_t size);
    const std::vector<unsigned char> &bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// A capability of code on channel ch keeping bufsize values, the rest 0.
capability_spec_t capability_spec(int32_t code, int32_t ch, int32_t bufsize, uint32_t flags = 0);

// Requests of the measurement commands.
Request capability_request(const capability_spec_t &spec);
// An interconnection of nch inputs (mask) onto n channels: offsets 0, the
// weights hardware-channel major (nch x n); the inputs of dcmask (as long
// as mask; empty: none) DC-coupled.
Request interconnection_request(const std::string &mask, int32_t n, const std::vector<double> &weights,
                                const std::string &dcmask = "");
Request read_data_request(uint32_t id, int32_t access, int32_t count, timestamp_t t = {0, 0});

// A data block as it arrives after an accepted CMD_READ_DATA.
struct DataBlock {
    int32_t id = 0, n = -1, lost = 0;
    timestamp_t first{};
    std::vector<data_t> samples;
};

class DaemonClient {
public:
    explicit DaemonClient(const std::string &socket_path);
    ~DaemonClient();
    DaemonClient(const DaemonClient &) = delete;
    DaemonClient &operator=(const DaemonClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void send(const Request &r);
    void send(const void *data, size_t size);
    // Reads exactly size bytes, failing the test after timeout_ms.
    std::vector<unsigned char> receive(size_t size, int timeout_ms = 10000);
    int32_t receive_i32(int timeout_ms = 10000);
    // True when nothing more arrives within timeout_ms.
    bool silent(int timeout_ms = 300);
    // True when the daemon closed the connection within timeout_ms.
    bool closed_by_peer(int timeout_ms = 10000);
    // Registers a capability: the status, and the id when it is 0.
    int32_t register_capability(const capability_spec_t &spec, uint32_t *id);
    // Registers a capability that must be accepted (a failure fails the
    // test); its id, or 0.
    uint32_t must_register(const capability_spec_t &spec);
    int32_t release(uint32_t id);
    // The block that follows an accepted read (timeout per part).
    bool receive_block(DataBlock *block, int timeout_ms = 10000);

private:
    int fd_ = -1;
};

// The simulated recorder a daemon runs on: a scenario text (empty: the
// built-in one) and its speed ("max" runs the virtual clock flat out).
struct Simulator {
    std::string scenario;
    std::string speed;
};

class DaemonProcess {
public:
    // No trigger starts a condition for this long of the recorder's time
    // after the run bit: a dip inside that blackout is rightly not stored.
    static constexpr double TriggerBlackout = 4.0;

    // Starts pq_cv2_zavi -f -l <dir>/sock with its log in <dir>/zavi.log,
    // PQ_ROOT=<dir> unless the test set one (so its simulated recorder is
    // its own).
    explicit DaemonProcess(const std::vector<std::string> &extra_args = {}, const Simulator &sim = {});
    // Starts it with exactly these arguments and waits for socket_path.
    DaemonProcess(const std::vector<std::string> &args, const std::string &socket_path);
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess &) = delete;
    DaemonProcess &operator=(const DaemonProcess &) = delete;

    const std::string &dir() const { return dir_; }
    const std::string &socket_path() const { return socket_; }
    const std::string &log_path() const { return log_; }
    // The simulated recorder it was started with (empty: the built-in
    // scenario, the simulator's own pace).
    const std::string &scenario_path() const { return scenario_path_; }
    const std::string &speed() const { return speed_; }
    pid_t pid() const { return pid_; }
    // Starts another daemon process with these arguments and the same log;
    // returns its exit status, or -1 when it was still running after 5 s.
    int run_other(const std::vector<std::string> &args, const std::string &program = PQ_DAEMON_PATH);
    std::string log() const;
    bool log_contains(const std::string &text, int timeout_ms = 2000) const;
    bool wait_until_connectable(int timeout_ms = 5000) const;

private:
    pid_t spawn(const std::vector<std::string> &args, const std::string &program = PQ_DAEMON_PATH) const;
    std::string dir_;
    std::string socket_;
    std::string log_;
    std::string scenario_path_;
    std::string speed_;
    pid_t pid_ = -1;
};

// The text of a scenario of the corpus folder beside the tests
// (<name>.scn); a missing file fails the test.
std::string corpus_scenario(const std::string &name);
// The same with each "{key}" of the file replaced by its value: the
// parameter of a table's row.
std::string corpus_scenario(const std::string &name, const std::map<std::string, std::string> &fill);
// The values a scenario of the corpus is checked against: "key = number"
// lines of <name>.expected beside it ("#" starts a comment).
std::map<std::string, double> corpus_expected(const std::string &name);

// What a measuring daemon is started with: its simulated recorder's
// scenario and speed, extra daemon arguments, one interconnection table
// (an empty mask: none), where set a configuration to write, and whether
// the run flag is set at once (or later by the test, after its
// registrations).
struct Measurement {
    std::string scenario;
    std::string speed = "max"; // empty: the simulator's own pace
    std::vector<std::string> args;
    bool run = true;
    std::string mask = "1";
    int32_t channels = 1;
    std::vector<double> weights = {1.0 / 50};
    std::string dcmask; // empty: every input AC-coupled
    bool configure = false;
    config_t config{}; // written when configure is set
};

// A measuring daemon and one client: started, interconnected, configured
// and running; then registrations and reads of whole blocks.
class MeasuringTest : public ::testing::Test {
protected:
    void StartMeasuring(const Measurement &m);
    // Sets the run flag (a failure fails the test).
    void Run();
    uint32_t Register(const capability_spec_t &s) { return client->must_register(s); }
    // One read: the daemon answers once the values are there.
    DataBlock Read(uint32_t id, int32_t access, int32_t count, timestamp_t t = {0, 0}, int timeout_ms = 20000);
    // count values: the first read by access, then continued reads.
    DataBlock ReadAll(uint32_t id, int32_t access, int32_t count, int timeout_ms = 20000);
    // Continued reads appended to b until its values reach `until`: a stream
    // registered a moment after another may, at full speed, start seconds
    // of the recorder's time later, and the earlier stream must cover it.
    void ReadOnUntil(uint32_t id, DataBlock *b, timestamp_t until, int timeout_ms = 20000);
    void TearDown() override;

    bool check_block_ids = false; // a block must carry the id it was read for
    std::unique_ptr<DaemonProcess> daemon;
    std::unique_ptr<DaemonClient> client;
};

// A started daemon and one connected client.
class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<DaemonProcess> daemon;
    std::unique_ptr<DaemonClient> client;
};

#endif
