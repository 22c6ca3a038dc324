// Trigger requests, event replies and the simulator's state file.
#include "trigger_client.h"

#include <chrono>
#include <fstream>
#include <thread>

// Builds the daemon's binary requests and reads the replies in the order they arrive on one
// connection. Each reader must take exactly the bytes its reply carries, since leftovers would be
// read as the start of the next one. The simulator's state comes from a text file instead, which
// is polled.
Request trigger_request(const TriggerHead &h, const Request &data)
{
    Request r;
    r.i32(CMD_WRITE_TRIGGER).i32(h.type).i32(h.ch).i32(h.bufid).i32(h.action).u32(h.flags);
    r.i32(h.subidx0).i32(h.subidx1).i32(h.tstart.sec).u32(h.tstart.ns).i32(h.tend.sec).u32(h.tend.ns);
    r.i32(static_cast<int32_t>(data.bytes().size())).raw(data.bytes().data(), data.bytes().size());
    return r;
}

int32_t register_trigger(DaemonClient *c, const TriggerHead &h, const Request &data, uint32_t *id)
{
    c->send(trigger_request(h, data));
    int32_t status = c->receive_i32();
    // The id follows only a zero status. On a refusal nothing more is read and *id keeps its old
    // value.
    if (status == 0)
        *id = static_cast<uint32_t>(c->receive_i32());
    return status;
}

TriggerEvent read_event(DaemonClient *c, uint32_t id, bool hold)
{
    TriggerEvent e;
    c->send(Request().i32(hold ? CMD_READ_EVENT_AND_HOLD : CMD_READ_EVENT).i32(ACC_ID).u32(id));
    e.status = c->receive_i32();
    if (e.status != 0)
        return e;
    auto h = c->receive(WIRE_EVENT_SPEC);
    event_spec_t es;
    pq_get_event_spec(&h[0], &es);
    e.type = es.type;
    e.trigid = es.trigid;
    e.eventid = es.eventid;
    e.flags = es.flags;
    e.time = es.time;
    e.size = es.data_size;
    // The payload is read whatever its size, so an unknown layout still leaves the stream at the
    // next reply.
    auto d = c->receive(static_cast<size_t>(e.size));
    // The size alone selects the layout: 24 bytes are two doubles and an 8-byte timestamp (8 + 8 +
    // 8). Other sizes than 24, 20 and 16 leave the measured fields as constructed.
    if (e.size == 24) {
        e.value = pq_get_double(&d[0]);
        e.depth = pq_get_double(&d[8]);
        e.duration = pq_get_timestamp(&d[16]);
    } else if (e.size == 20) { // a transient event: channel, peak, duration
        e.ch = pq_get_i32(&d[0]);
        e.value = pq_get_double(&d[4]);
        e.duration = pq_get_timestamp(&d[12]);
    } else if (e.size == 16) {
        e.value = pq_get_double(&d[0]);
        e.duration = pq_get_timestamp(&d[8]);
    }
    return e;
}

std::vector<uint32_t> pushed_ids(DaemonClient *c, int n, int timeout_ms)
{
    std::vector<uint32_t> ids;
    for (int k = 0; k < n; k++) {
        ids.push_back(static_cast<uint32_t>(c->receive_i32(timeout_ms)));
        EXPECT_NE(ids.back(), 0u) << "pushed id " << k;
    }
    return ids;
}

std::vector<data_t> read_values(DaemonClient *c, uint32_t id, int32_t n)
{
    std::vector<data_t> got;
    // Each round asks only for the remainder: with n = 1000 and a first block of 600, the second
    // request continues with 400.
    for (int32_t access = ACC_OLDEST; static_cast<int32_t>(got.size()) < n; access = ACC_CONTINUE) {
        c->send(read_data_request(id, access, n - static_cast<int32_t>(got.size())));
        int32_t status = c->receive_i32();
        EXPECT_EQ(status, 0);
        DataBlock b;
        // An empty block also ends the loop, which would otherwise repeat without progress; the
        // caller then gets a short vector.
        if (status != 0 || !c->receive_block(&b, 20000) || b.n <= 0) {
            ADD_FAILURE() << "values of " << id << " end after " << got.size();
            break;
        }
        got.insert(got.end(), b.samples.begin(), b.samples.end());
    }
    return got;
}

std::map<std::string, std::string> sim_state(const std::string &dir)
{
    std::map<std::string, std::string> m;
    std::ifstream f(dir + "/tmp/pq_sim/state");
    std::string k, v;
    while (f >> k >> v)
        m[k] = v;
    return m;
}

bool sim_state_becomes(const std::string &dir, const std::string &key, const std::string &value, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The file is read afresh each round. A missing file or key compares as an empty string.
    while (sim_state(dir)[key] != value) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

double seconds_of(timestamp_t t) { return t.sec + t.ns * 1e-9; }

void MainsTest::StartMains(const std::string &scenario, uint32_t flagging_mask, const std::string &speed)
{
    Measurement m;
    m.scenario = corpus_scenario(scenario);
    // A fatal failure returns from this method only, so the caller's test body runs on unless it
    // checks.
    ASSERT_FALSE(m.scenario.empty());
    m.speed = speed;
    m.run = false;
    // A zero mask leaves configure false, though config is filled in either way.
    m.configure = flagging_mask != 0;
    m.config = {0, 2, 0, 0, 230, flagging_mask};
    StartMeasuring(m);
}
