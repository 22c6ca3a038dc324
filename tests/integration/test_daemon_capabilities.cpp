// The capability registry over the daemon's socket: registration with
// internal dependencies, the cursor reads, release, the reset, and the
// read requests that are refused at once.
#include <algorithm>
#include <chrono>
#include <thread>

#include "daemon_fixture.h"

using namespace std::chrono_literals;

namespace {

// Each test speaks the wire protocol itself: it sends a request, then takes the status word and
// the reply fields off the stream in order. Spec and MustRegister create capabilities, Listing
// walks those a client may see, and Status gives the daemon's own totals, which also count
// internal ones. Nothing separates one answer from the next, so a test has to read exactly the
// words an answer holds; one left over would pass for the next status. The daemon starts with the
// run flag off, and tests that need it set write it themselves.
capability_spec_t Spec(int32_t code, int32_t ch = 0, int32_t bufsize = 10)
{
    // The empty braces zero the fields that are not set below. The buffer time has to be zero
    // here, because a spec that gives both a size and a time is refused.
    capability_spec_t s{};
    s.ch = ch;
    s.cap = code;
    s.bufsize = bufsize;
    return s;
}

struct Counts {
    int32_t triggers, events, capabilities;
};

Counts Status(DaemonClient &c)
{
    // The answer is five words in a fixed order: status, protocol version, triggers, events,
    // capabilities. The checks are EXPECTs, so the counts are still read after a mismatch.
    c.send(Request().i32(CMD_READ_STATUS));
    EXPECT_EQ(c.receive_i32(), 0);
    EXPECT_EQ(c.receive_i32(), PQ_PROTOCOL_VERSION);
    Counts n;
    n.triggers = c.receive_i32();
    n.events = c.receive_i32();
    n.capabilities = c.receive_i32();
    return n;
}

// An idle daemon (the simulator's own scenario and pace) on three inputs
// onto three channels.
class Capabilities : public MeasuringTest {
protected:
    void SetUp() override
    {
        Measurement m;
        m.speed = "";
        m.run = false;
        // Mask 7 is binary 111, inputs 0 to 2. The weights below hold one row of three for each
        // channel, and the identity matrix puts input i on channel i.
        m.mask = "7";
        m.channels = 3;
        m.weights = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ASSERT_NO_FATAL_FAILURE(StartMeasuring(m));
    }

    uint32_t MustRegister(const capability_spec_t &s)
    {
        uint32_t id = 0;
        // A refusal is recorded but does not end the test, as an ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(client->register_capability(s, &id), 0) << "code " << s.cap;
        return id;
    }

    // The ids that first/next lists, with their stored specs.
    std::vector<std::pair<uint32_t, capability_spec_t>> Listing()
    {
        std::vector<std::pair<uint32_t, capability_spec_t>> out;
        // The request carries no id: the daemon keeps the position, ACC_FIRST sets it and ACC_NEXT
        // moves it on.
        int32_t access = ACC_FIRST;
        for (;;) {
            client->send(Request().i32(CMD_READ_CAPABILITY).i32(access));
            int32_t status = client->receive_i32();
            // The end of the list is a bare PQ_ERR_NOID with no id or spec behind it, so the loop
            // must return before reading further. Another error also ends it, with a failed check;
            // an empty daemon gives an empty list.
            if (status != 0) {
                EXPECT_EQ(status, PQ_ERR_NOID);
                return out;
            }
            uint32_t id = static_cast<uint32_t>(client->receive_i32());
            auto w = client->receive(WIRE_CAPABILITY_SPEC);
            capability_spec_t s{};
            pq_get_capability_spec(&w[0], &s);
            out.push_back({id, s});
            access = ACC_NEXT;
        }
    }
};

TEST_F(Capabilities, LongIntervalBringsItsSourceAndLeavesWithIt)
{
    uint32_t id = MustRegister(Spec(5, 0, 6));
    Counts n = Status(*client);
    // One registration counts as two: code 5 and the internal source of code 3 that feeds it. The
    // listing below shows the first only.
    EXPECT_EQ(n.capabilities, 2);
    auto listed = Listing();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, id);
    EXPECT_EQ(listed[0].second.cap, 5);
    EXPECT_EQ(listed[0].second.bufsize, 6);
    // The internal source is readable by id, not releasable.
    client->send(Request().i32(CMD_READ_CAPABILITY).i32(ACC_ID).u32(id + 1));
    EXPECT_EQ(client->receive_i32(), 0);
    // The stored spec is 36 bytes; the code stands at offset 4, the buffer size at 28 and the
    // buffer time at 32. The source has a buffer of one value.
    auto w = client->receive(36);
    EXPECT_EQ(pq_get_i32(&w[4]), 3);
    EXPECT_EQ(pq_get_i32(&w[28]), 1);
    EXPECT_EQ(client->release(id + 1), PQ_ERR_NOID);
    // Releasing the client's capability takes the source along, so the count drops from 2 to 0,
    // and the id is unknown from then on.
    EXPECT_EQ(client->release(id), 0);
    EXPECT_EQ(Status(*client).capabilities, 0);
    EXPECT_EQ(client->release(id), PQ_ERR_NOID);
}

TEST_F(Capabilities, BufferTimeIsStoredAsASize)
{
    capability_spec_t s = Spec(4, 1, 0);
    s.buftime = 60;
    uint32_t id = MustRegister(s);
    client->send(Request().i32(CMD_READ_CAPABILITY).i32(ACC_ID).u32(id));
    EXPECT_EQ(client->receive_i32(), 0);
    auto w = client->receive(36);
    // A time of 60 is stored as 20 values of code 4, three units of time to a value, and the time
    // field itself reads back as zero.
    EXPECT_EQ(pq_get_i32(&w[28]), 20);
    EXPECT_EQ(pq_get_i32(&w[32]), 0);
}

TEST_F(Capabilities, RefusedRegistrationsDiscardWhatFollows)
{
    struct Case { capability_spec_t spec; int32_t expected; };
    capability_spec_t negative = Spec(3, 0, -5);
    capability_spec_t both = Spec(3, 0, 5);
    both.buftime = 5;
    // Each spec breaks one rule. Channel 3 is the first beyond the three configured ones, 0 to 2.
    const Case cases[] = {
        {negative, PQ_ERR_BUFSIZE}, {both, PQ_ERR_ACCESS},
        {Spec(3, 3), PQ_ERR_CHANNEL}, {Spec(18), PQ_ERR_UNSUPPORTED_CAP},
    };
    for (const auto &c : cases) {
        Request r = capability_request(c.spec);
        r.i32(CMD_READ_STATUS); // pipelined behind the failing one: lost
        client->send(r);
        EXPECT_EQ(client->receive_i32(), c.expected) << c.spec.cap;
        // Had the status request survived, its five words would arrive in this wait.
        EXPECT_TRUE(client->silent(150)) << c.spec.cap;
    }
    // The connection outlives the refusals, and none of them left a capability or an internal
    // source behind.
    EXPECT_EQ(Status(*client).capabilities, 0);
}

TEST_F(Capabilities, ListingShowsEveryClientCapabilityOnce)
{
    std::vector<uint32_t> mine;
    for (int ch = 0; ch < 3; ch++) {
        mine.push_back(MustRegister(Spec(4, ch)));
        mine.push_back(MustRegister(Spec(3, ch)));
    }
    // Six registrations give nine: the other three are internal sources, which the listing must
    // leave out.
    EXPECT_EQ(Status(*client).capabilities, 9);
    std::vector<uint32_t> listed;
    for (const auto &e : Listing())
        listed.push_back(e.first);
    // Only the listed ids are sorted, so the comparison also relies on ids growing with each
    // registration. A repeated id would make the lists differ in length.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, mine);
}

TEST_F(Capabilities, ResetReleasesEverythingAndClearsTheRunFlag)
{
    MustRegister(Spec(5, 0, 6));
    MustRegister(Spec(3, 1));
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(1));
    EXPECT_EQ(client->receive_i32(), 0);
    // Writing 3 is the reset. The read sent behind it is answered too, so three words follow: the
    // write's status, the read's status and the flags, which are zero.
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(3).i32(CMD_READ_SYS_CONFIG));
    EXPECT_EQ(client->receive_i32(3000), 0);
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(Status(*client).capabilities, 0);
}

TEST_F(Capabilities, ReleasingTheLastCapabilityClearsTheRunFlag)
{
    uint32_t id = MustRegister(Spec(3));
    client->send(Request().i32(CMD_WRITE_SYS_CONFIG).u32(1));
    EXPECT_EQ(client->receive_i32(), 0);
    EXPECT_EQ(client->release(id), 0);
    client->send(Request().i32(CMD_READ_SYS_CONFIG));
    EXPECT_EQ(client->receive_i32(), 0);
    // The flags are zero although no request cleared them; the release did.
    EXPECT_EQ(client->receive_i32(), 0);
}

TEST_F(Capabilities, InterconnectionLayoutIsFixedWhileCapabilitiesRun)
{
    MustRegister(Spec(3));
    // New weights for the same inputs and channel count are accepted while a capability exists.
    // Going from three channels to one is not.
    client->send(interconnection_request("7", 3, {2, 0, 0, 0, 2, 0, 0, 0, 2}));
    EXPECT_EQ(client->receive_i32(), 0);
    client->send(interconnection_request("7", 1, {1, 1, 1}));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_BUSY);
}

TEST_F(Capabilities, ReadsRefusedAtOnce)
{
    uint32_t id = MustRegister(Spec(3));
    struct Case { Request request; int32_t expected; bool discards; };
    const Case cases[] = {
        {read_data_request(id, ACC_OLDEST, -1), PQ_ERR_ACCESS, true},
        {read_data_request(id, 9, 1), PQ_ERR_ACCESS, true},
        {read_data_request(id + 100, ACC_OLDEST, 1), PQ_ERR_NOID, true},
        // A time in the past on an empty ring: the input behind it stays.
        {read_data_request(id, ACC_TIME, 1, {1000, 0}), PQ_ERR_PAST, false},
    };
    for (const auto &c : cases) {
        // The request is copied because the case is const and a second request is appended.
        Request r = c.request;
        r.i32(CMD_READ_SYS_CONFIG);
        client->send(r);
        EXPECT_EQ(client->receive_i32(), c.expected);
        if (c.discards) {
            EXPECT_TRUE(client->silent(150));
        } else {
            // Here the second request was answered: its status, then the flags of a daemon that is
            // not running.
            EXPECT_EQ(client->receive_i32(), 0);
            EXPECT_EQ(client->receive_i32(), 0);
        }
    }
    // An idle daemon produces no samples, so this read is accepted and stays pending. That makes a
    // second one on the same connection busy.
    client->send(read_data_request(id, ACC_CONTINUE, 5));
    EXPECT_EQ(client->receive_i32(), 0);
    client->send(read_data_request(id, ACC_CONTINUE, 5));
    EXPECT_EQ(client->receive_i32(), PQ_ERR_BUSY);
}

TEST_F(Capabilities, AClosedPeerLeavesItsCapabilitiesForOthers)
{
    uint32_t id = MustRegister(Spec(3));
    client->send(read_data_request(id, ACC_CONTINUE, 5));
    EXPECT_EQ(client->receive_i32(), 0);
    // Destroying the client closes its socket while the read is still pending.
    client.reset();
    DaemonClient other(daemon->socket_path());
    ASSERT_TRUE(other.connected());
    std::this_thread::sleep_for(300ms); // the daemon notices the close
    // The pending read went with its connection: this one is not busy.
    other.send(read_data_request(id, ACC_CONTINUE, 5));
    EXPECT_EQ(other.receive_i32(), 0);
}

} // namespace
