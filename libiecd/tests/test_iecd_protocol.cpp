/*
 * Checks the bytes that the library's protocol calls write and how they decode replies. Most tests
 * use the Wire fixture, a socket pair in one thread: the reply is queued first, the library call
 * then finds it waiting, and the request is read back afterwards. The InitConnect tests use real
 * listening sockets instead. Throughout, a return of -1 means the exchange itself broke off or was
 * stopped, while a status sent by the daemon comes back through err with a return of 0.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_zavi.h"
#include "libiecd.h"

namespace {

/* One end for the library, the other for the test acting as the daemon:
 * replies are written before the call, the request is read after it. */
class Wire : public ::testing::Test {
protected:
    // A connected pair buffers what is written, which lets a small reply wait there before the
    // library asks for it.
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override
    {
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
    int lib() const { return fds[0]; }
    void answer(const Bytes &b) { ASSERT_EQ(write(fds[1], b.data(), b.size()), (ssize_t)b.size()); }
    /* The daemon side hangs up, so a missing reply fails at once. */
    void hang_up()
    {
        // Only the sending direction is closed. Replies already queued still arrive before the end
        // of the stream, and the library can still write its request.
        shutdown(fds[1], SHUT_WR);
    }
    /* What the library wrote: the daemon side reads it. */
    Bytes sent() { return drain(fds[1]); }
    /* What the library left unread on its end. */
    Bytes unread() { return drain(fds[0]); }
    // Empties what has arrived so far without waiting for more. The descriptor is non-blocking
    // just for this loop; the old flags are put back because later library calls on the same end
    // rely on blocking reads.
    static Bytes drain(int fd)
    {
        Bytes b;
        int fl = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        uint8_t buf[512];
        ssize_t r;
        // The loop ends on 0 when the peer has hung up and on -1 when nothing is left to read.
        while ((r = read(fd, buf, sizeof buf)) > 0)
            b.insert(b.end(), buf, buf + r);
        fcntl(fd, F_SETFL, fl);
        return b;
    }
    int fds[2] = {-1, -1};
};

// Nine fields of 4 bytes make a 36-byte record; every field but flags is compared as signed, and
// -4 travels as ff ff ff fc. With the command index in front, a write request is 40 bytes long.
const capability_spec_t SPEC = {1, 3, 2, -4, 5, 6, 7, 100, 9};
const Bytes SPEC_BYTES = {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0xff, 0xff, 0xff, 0xfc, 0, 0, 0, 5, 0, 0, 0, 6,
                          0, 0, 0, 7, 0, 0, 0, 100, 0, 0, 0, 9};

TEST_F(Wire, WriteCapabilitySendsFortyBytesAndReadsTheId)
{
    // Four bytes of status 0, then the id: 0x01 0x02 in the low bytes is 0x102, or 258.
    answer({0, 0, 0, 0, 0, 0, 0x01, 0x02});
    int32_t id = 0, err = 7;
    ASSERT_EQ(write_capability(lib(), &SPEC, &id, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(id, 0x102);
    EXPECT_EQ(hex(sent()), hex(cat({{0, 0, 0, 1}, SPEC_BYTES})));
}

TEST_F(Wire, WriteCapabilityWaitsForAnIdThatArrivesLate)
{
    // Only the status is there when the call starts; the id follows about 60 ms later, so the
    // library has to keep waiting between the two fields.
    answer({0, 0, 0, 0});
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        answer({0, 0, 0, 42});
    });
    int32_t id = 0, err = 0;
    // EXPECT and not ASSERT, since leaving the test before join() would destroy a running thread
    // object and end the process.
    EXPECT_EQ(write_capability(lib(), &SPEC, &id, &err), 0);
    late.join();
    EXPECT_EQ(id, 42);
}

TEST_F(Wire, RefusedCapabilityGivesTheStatusAndReadsNoId)
{
    // The two bytes after the status would be the start of an id. They must stay in the stream,
    // and id must keep its 99, because a refusal carries no further fields.
    answer(cat({be32(-15), {0xab, 0xcd}}));
    int32_t id = 99, err = 0;
    ASSERT_EQ(write_capability(lib(), &SPEC, &id, &err), 0);
    EXPECT_EQ(err, -15);
    EXPECT_EQ(id, 99);
    EXPECT_EQ(hex(unread()), "ab cd ");
}

TEST_F(Wire, WriteCapabilityFailsWhenStatusOrIdIsMissing)
{
    int32_t id = 0, err = 0;
    // Six bytes hold the whole status but only two of the four id bytes.
    answer({0, 0, 0, 0, 0, 0});
    hang_up();
    EXPECT_EQ(write_capability(lib(), &SPEC, &id, &err), -1);
}

TEST_F(Wire, GetCapabilityByIdSendsTheIdAndReadsTheRecord)
{
    // With access 4 the caller names the id, so the reply goes straight from the status to the
    // record and id keeps its 5.
    answer(cat({be32(0), SPEC_BYTES}));
    int32_t id = 5, err = 1;
    capability_spec_t cs = {};
    ASSERT_EQ(get_capability(lib(), 4, &id, &cs, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(hex(sent()), "00 00 00 07 00 00 00 04 00 00 00 05 ");
    EXPECT_EQ(cs.ch, 1);
    EXPECT_EQ(cs.cap, 3);
    EXPECT_EQ(cs.flags, 2u);
    EXPECT_EQ(cs.subidx0, -4);
    EXPECT_EQ(cs.subidx1, 5);
    EXPECT_EQ(cs.free_start, 6);
    EXPECT_EQ(cs.free_interval, 7);
    EXPECT_EQ(cs.bufsize, 100);
    EXPECT_EQ(cs.buftime, 9);
}

TEST_F(Wire, GetCapabilityFirstAndNextSendNoIdAndReadTheIdBeforeTheRecord)
{
    for (int32_t acc : {1, 3}) {
        // Both rounds share one connection. Each must use up its 4 + 4 + 36 bytes exactly, or the
        // second round would take leftovers for its status.
        answer(cat({be32(0), be32(77), SPEC_BYTES}));
        int32_t id = 5, err = 1;
        capability_spec_t cs = {};
        ASSERT_EQ(get_capability(lib(), acc, &id, &cs, &err), 0) << acc;
        EXPECT_EQ(hex(sent()), hex(cat({be32(7), be32(acc)}))) << acc;
        EXPECT_EQ(id, 77);
        EXPECT_EQ(cs.bufsize, 100);
        EXPECT_EQ(cs.buftime, 9);
        EXPECT_TRUE(unread().empty());
    }
}

TEST_F(Wire, GetCapabilityRefusedOrShort)
{
    answer(be32(-12));
    int32_t id = 5, err = 0;
    capability_spec_t cs = {};
    ASSERT_EQ(get_capability(lib(), 3, &id, &cs, &err), 0);
    EXPECT_EQ(err, -12);
    // The status is fine but only 20 of the record's 36 bytes follow.
    answer(cat({be32(0), Bytes(20, 0)}));
    hang_up();
    EXPECT_EQ(get_capability(lib(), 4, &id, &cs, &err), -1);
}

TEST_F(Wire, ReleaseSendsTheIdAndHandsBackTheStatus)
{
    answer(be32(-12));
    int32_t err = 0;
    ASSERT_EQ(release(lib(), 5, &err), 0);
    EXPECT_EQ(err, -12);
    EXPECT_EQ(hex(sent()), "00 00 00 09 00 00 00 05 ");
    // The request can still be written after this; the call fails because no status comes back.
    hang_up();
    EXPECT_EQ(release(lib(), 5, &err), -1);
}

TEST_F(Wire, DataRequestCarriesTheTimeOnlyForAccessByTime)
{
    int32_t err = 1;
    answer(be32(0));
    // Access 0 sends six fields, 24 bytes, with seconds and nanoseconds ahead of the count.
    ASSERT_EQ(rdata_request(lib(), 5, 0, timestamp_t{1117627200, 200000000}, 10, &err), 0);
    EXPECT_EQ(err, 0);
    /* 2005-06-01 12:00:00 UTC is 1117627200 = 0x429da340; 0.2 s = 0x0bebc200 ns. */
    EXPECT_EQ(hex(sent()), "00 00 00 03 00 00 00 05 00 00 00 00 42 9d a3 40 0b eb c2 00 00 00 00 0a ");

    answer(be32(-6));
    // For access 3 the time is left out although one is passed in, which leaves 16 bytes; the
    // count -1 is sent as ff ff ff ff.
    ASSERT_EQ(rdata_request(lib(), 5, 3, timestamp_t{1117627200, 0}, -1, &err), 0);
    EXPECT_EQ(err, -6);
    EXPECT_EQ(hex(sent()), "00 00 00 03 00 00 00 05 00 00 00 03 ff ff ff ff ");

    hang_up();
    EXPECT_EQ(rdata_request(lib(), 5, 2, timestamp_t{}, 1, &err), -1);
}

/* Records what the callbacks saw; stop_at stops the reading there. */
struct Seen {
    std::vector<std::string> calls;
    data_spec_t ds = {};
    timestamp_t ts = {};
    std::vector<data_t> data;
    // Left empty it matches no callback name, so each handler returns 0 and the reading runs to
    // its end.
    std::string stop_at;
};

// The handlers find their Seen through the user pointer and copy what they are given, so the test
// can inspect it after the call has returned. A non-zero return asks rdata_result to stop.
int on_spec(void *p, const data_spec_t *ds)
{
    auto *s = static_cast<Seen *>(p);
    s->calls.push_back("spec");
    s->ds = *ds;
    return s->stop_at == "spec";
}
int on_time(void *p, const timestamp_t *ts)
{
    auto *s = static_cast<Seen *>(p);
    s->calls.push_back("time");
    s->ts = *ts;
    return s->stop_at == "time";
}
int on_data(void *p, const data_t *d)
{
    auto *s = static_cast<Seen *>(p);
    s->calls.push_back("data");
    s->data.push_back(*d);
    return s->stop_at == "data";
}
// Has no return value, so closing cannot stop or change the result.
void on_close(void *p) { static_cast<Seen *>(p)->calls.push_back("close"); }

const rdata_result_callbacks_t ALL = {on_spec, on_time, on_data, on_close};

// A block is a 12-byte header (id, count, lost), an 8-byte start time and 20 bytes per sample: 8
// for the value, then 4 each for seconds, nanoseconds and status. Two samples make 12 + 8 + 40 =
// 60 bytes, and the return value is the sample count.
TEST_F(Wire, DataResultDecodesHeaderTimeAndSamples)
{
    /* 230.5 = 0x406cd00000000000; -1.25 = 0xbff4000000000000. */
    answer({0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 3, 0x42, 0x9d, 0xa3, 0x40, 0x0b, 0xeb, 0xc2, 0x00,
            0x40, 0x6c, 0xd0, 0, 0, 0, 0, 0, 0x42, 0x9d, 0xa3, 0x40, 0x0b, 0xeb, 0xc2, 0x00, 0, 0, 0, 0,
            0xbf, 0xf4, 0, 0, 0, 0, 0, 0, 0x42, 0x9d, 0xa3, 0x41, 0, 0, 0, 1, 0x80, 0, 0, 0x10});
    Seen seen;
    ASSERT_EQ(rdata_result(lib(), &ALL, &seen), 2);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"spec", "time", "data", "data", "close"}));
    EXPECT_EQ(seen.ds.id, 5);
    EXPECT_EQ(seen.ds.n, 2);
    EXPECT_EQ(seen.ds.lost, 3);
    EXPECT_EQ(seen.ts.sec, 1117627200);
    EXPECT_EQ(seen.ts.ns, 200000000u);
    ASSERT_EQ(seen.data.size(), 2u);
    EXPECT_EQ(seen.data[0].value, 230.5);
    EXPECT_EQ(seen.data[0].status, 0u);
    EXPECT_EQ(seen.data[1].value, -1.25);
    EXPECT_EQ(seen.data[1].time.sec, 1117627201);
    EXPECT_EQ(seen.data[1].time.ns, 1u);
    EXPECT_EQ(seen.data[1].status, 0x80000010u);
}

TEST_F(Wire, DataResultWithoutSamplesStillGivesHeaderAndTime)
{
    answer(reply_data_block(5, 0, 1117627200, 0, {}));
    Seen seen;
    EXPECT_EQ(rdata_result(lib(), &ALL, &seen), 0);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"spec", "time", "close"}));
}

TEST_F(Wire, DataResultStopsWhereAHandlerSaysSoAndAlwaysCloses)
{
    for (const char *stop : {"spec", "time", "data"}) {
        Bytes block = reply_data_block(5, 0, 10, 0, {{1.0, 10, 0, 0}, {2.0, 11, 0, 0}});
        answer(block);
        Seen seen;
        seen.stop_at = stop;
        EXPECT_EQ(rdata_result(lib(), &ALL, &seen), -1) << stop;
        EXPECT_EQ(seen.calls.back(), "close") << stop;
        EXPECT_EQ(seen.calls[seen.calls.size() - 2], stop) << stop;
        // A stop takes effect right after the part just delivered: 12 bytes for the header, 20
        // with the start time, 40 with the first sample. Of the 60-byte block 48, 40 or 20 bytes
        // remain, and unread() removes them before the next round.
        size_t consumed = std::string(stop) == "spec" ? 12 : std::string(stop) == "time" ? 20 : 40;
        EXPECT_EQ(unread().size(), block.size() - consumed) << stop;
    }
}

TEST_F(Wire, DataResultReportsAShortBlock)
{
    struct Case {
        size_t keep;
        const char *message;
    };
    // The cuts fall inside each part of the 40-byte block: 8 is within the header, 16 within the
    // start time and 30 within the sample.
    const Case cases[] = {{8, "error reading data spec\n"},
                          {16, "error reading timestamp\n"},
                          {30, "error reading data\n"}};
    for (const auto &c : cases) {
        // Each case needs its own pair, because closing the sending end is what marks the block as
        // cut off.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        Bytes block = reply_data_block(5, 0, 10, 0, {{1.0, 10, 0, 0}});
        ASSERT_EQ(write(pair[1], block.data(), c.keep), (ssize_t)c.keep);
        close(pair[1]);
        Seen seen;
        testing::internal::CaptureStderr();
        EXPECT_EQ(rdata_result(pair[0], &ALL, &seen), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(seen.calls.back(), "close");
        close(pair[0]);
    }
}

TEST_F(Wire, DataResultWorksWithoutCallbacks)
{
    answer(reply_data_block(5, 0, 10, 0, {{1.0, 10, 0, 0}, {2.0, 11, 0, 0}, {3.0, 12, 0, 0}}));
    // Null handlers are skipped, yet all three samples are still read and counted, so the stream
    // stands at the end of the block.
    rdata_result_callbacks_t none = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(rdata_result(lib(), &none, nullptr), 3);
    EXPECT_TRUE(unread().empty());
}

TEST_F(Wire, RefusedDataReadReadsNoBlock)
{
    // After a refusal not even the close handler runs, and the 20 bytes of the empty block stay
    // unread.
    answer(cat({be32(-9), reply_data_block(5, 0, 10, 0, {})}));
    Seen seen;
    int32_t err = 0;
    EXPECT_EQ(rdata(lib(), 5, 2, timestamp_t{}, 1, &SPEC, timestamp_t{}, &ALL, &seen, &err), 0);
    EXPECT_EQ(err, -9);
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(unread().size(), 20u);
}

TEST_F(Wire, DataReadGivesTheSampleCount)
{
    answer(cat({be32(0), reply_data_block(5, 0, 10, 0, {{1.0, 10, 0, 0}})}));
    Seen seen;
    int32_t err = 1;
    EXPECT_EQ(rdata(lib(), 5, 3, timestamp_t{}, 1, &SPEC, timestamp_t{}, &ALL, &seen, &err), 1);
    EXPECT_EQ(err, 0);
    // Neither the capability record nor the second time argument shows up in the request.
    EXPECT_EQ(hex(sent()), "00 00 00 03 00 00 00 05 00 00 00 03 00 00 00 01 ");
}

TEST(InitConnect, ConnectsToTheUnixSocketAndReportsRefusal)
{
    // The process id keeps test runs going on at the same time from sharing a socket path.
    std::string path = testing::TempDir() + "iecd_connect_" + std::to_string(getpid());
    {
        FakeZavi fake(path, [](const FakeRequest &) { return reply_status(0); });
        cmd_options_t opt = {};
        opt.local = path.c_str();
        int fd = -1;
        ASSERT_EQ(init_connect(&fd, &opt), 0);
        int32_t err = 1;
        EXPECT_EQ(release(fd, 3, &err), 0);
        EXPECT_EQ(err, 0);
        close(fd);
        // The fake works on its own threads, so the test waits for the record before reading it.
        ASSERT_TRUE(fake.wait_for([](auto &r) { return r.size() == 1; }, 5000));
        EXPECT_EQ(hex(fake.requests()[0].bytes), "00 00 00 09 00 00 00 03 ");
    }
    // The fake is gone by now and nobody listens on the path. fd starts at 0 so that the expected
    // -1 must have been written by the call.
    cmd_options_t opt = {};
    opt.local = path.c_str();
    int fd = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(init_connect(&fd, &opt), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "connect() failed.\n");
    EXPECT_EQ(fd, -1);
}

TEST(InitConnect, ConnectsOverTcpWithAPort)
{
    int srv = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname then tells which, and ntohs turns it
    // into the host order that opt.port takes.
    ASSERT_EQ(bind(srv, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(srv, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(srv, reinterpret_cast<sockaddr *>(&addr), &len);
    cmd_options_t opt = {};
    opt.ip = "127.0.0.1";
    opt.port = ntohs(addr.sin_port);
    int fd = -1;
    // The kernel completes the connection from the listen queue, so connecting before accept does
    // not block this single thread.
    ASSERT_EQ(init_connect(&fd, &opt), 0);
    int peer = accept(srv, nullptr, nullptr);
    EXPECT_GE(peer, 0);
    close(peer);
    close(fd);
    close(srv);
}

} // namespace
