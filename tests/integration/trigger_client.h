// Triggers and events over the daemon socket, and the simulated recorder's
// record of the alarm outputs and LEDs, for the tests on the real daemon.
#ifndef TRIGGER_CLIENT_H
#define TRIGGER_CLIENT_H

#include <map>
#include <string>
#include <vector>

#include "daemon_fixture.h"

// The fields of a WRITE_TRIGGER request before its data block.
struct TriggerHead {
    int32_t type = 0, ch = 0, bufid = 0, action = 0;
    uint32_t flags = 0;
    int32_t subidx0 = 0, subidx1 = 0;
    timestamp_t tstart{}, tend{}; // equal: no window
};

Request trigger_request(const TriggerHead &h, const Request &data);
// Registers a trigger: the status, and its id when it is 0.
int32_t register_trigger(DaemonClient *c, const TriggerHead &h, const Request &data, uint32_t *id);

// An event as READ_EVENT / READ_EVENT_AND_HOLD return it.
struct TriggerEvent {
    int32_t status = INT32_MIN, type = 0, trigid = 0, eventid = 0, size = 0;
    uint32_t flags = 0;
    timestamp_t time{};
    double value = 0;        // the extreme (ures of a DSI event)
    double depth = 0;        // DSI only
    int32_t ch = 0;          // transient events only
    timestamp_t duration{};
};
TriggerEvent read_event(DaemonClient *c, uint32_t id, bool hold);

// Waits for n pushed event ids. No request may be sent while ids can still
// come: a pushed id is a bare word and would be taken for a reply.
std::vector<uint32_t> pushed_ids(DaemonClient *c, int n, int timeout_ms = 30000);

// The first n values of a capability, oldest first (a read, then continued
// reads until n are there).
std::vector<data_t> read_values(DaemonClient *c, uint32_t id, int32_t n);

// "key value" lines of <dir>/tmp/pq_sim/state.
std::map<std::string, std::string> sim_state(const std::string &dir);
// Waits until the state shows key = value; false after timeout_ms.
bool sim_state_becomes(const std::string &dir, const std::string &key, const std::string &value,
                       int timeout_ms = 10000);

double seconds_of(timestamp_t t);

// The scenarios' start on the virtual clock: scenario time T is this plus T.
constexpr double kScenarioStart = 1767484800.0; // 2026-01-04T00:00:00Z

// A measuring daemon on a scenario of the corpus (a 230 V / 50 Hz supply on
// input 0 at 50 counts per volt), run at speed ("max" or a factor of real
// time, as the scenario says), with input 0 in volts on channel 0; with a
// flagging mask also the 50 Hz configuration counting those status bits as
// flagged. The test sets the run flag (Run()) once its triggers are there.
class MainsTest : public MeasuringTest {
protected:
    void StartMains(const std::string &scenario, uint32_t flagging_mask = 0, const std::string &speed = "max");
};

#endif
