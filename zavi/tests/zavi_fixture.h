// The daemon's registries in-process: a four-channel interconnection, the
// daemon locks, and one client connection over a socket pair whose peer
// end the test reads replies from.
#ifndef ZAVI_FIXTURE_H
#define ZAVI_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_read.h"
#include "pq_wire.h"

struct Sample {
    double value;
    int32_t sec;
    uint32_t ns;
    uint32_t status;
};

struct Block {
    int32_t status = INT32_MIN; // the status word that accepted the read
    int32_t id = 0, n = -1, lost = 0;
    timestamp_t first{};
    std::vector<Sample> samples;
};

class ZaviCore : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A spec of code on channel ch keeping bufsize values.
    static capability_spec_t Spec(int code, int ch = 0, int bufsize = 10);
    // Registers as a client; 0 or the status, id out.
    int Register(capability_spec_t spec, uint32_t *id);
    uint32_t MustRegister(capability_spec_t spec);
    ringbuf_t *Ring(uint32_t id);
    // Appends a value with this time (status 0).
    void Add(ringbuf_t *rb, double value, int32_t sec, uint32_t ns = 0, uint32_t status = 0);
    // Starts a read; returns the status the daemon answered (0 when queued).
    int32_t StartRead(uint32_t id, int access, int32_t count, timestamp_t t = {0, 0});
    // Runs the poll loop's delivery step and reads one block if one came.
    bool Deliver(Block *block, int timeout_ms = 200);
    Block Read(uint32_t id, int access, int32_t count, timestamp_t t = {0, 0});
    // Every value the ring holds, oldest first.
    static std::vector<data_t> Stored(const ringbuf_t *rb);
    // A float's bits, as a spec's sub-index carries a limit.
    static int32_t FloatBits(float f);
    // True when no byte is waiting at the client.
    bool ClientSilent();
    void ReleaseAll();

    int server_fd = -1; // the daemon's end
    int client_fd = -1;

private:
    std::string own_root_; // the private simulated recorder SetUp made, if any
};

#endif
