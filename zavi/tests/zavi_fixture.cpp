// In-process fixture of the capability registry and the ring buffers.
#include "zavi_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "pq_channel.h"
#include "pq_lists.h"
#include "pq_protocol.h"
#include "pq_poll.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "sim_root.h"

// Four channels over n inputs, each passing its own input unchanged: no offsets, and a matrix of 4
// rows by n columns with ones on the diagonal, for n = 4 at indices 0, 5, 10 and 15.
static void install_interconnection(int n)
{
    interconnection.mask_size = 1;
    // Copies on the heap, because drop_interconnection frees both masks.
    interconnection.mask = strdup("f");
    interconnection.dcmask = strdup("0");
    interconnection.n = n;
    interconnection.offset = static_cast<double *>(calloc(4, sizeof(double)));
    interconnection.offset_orig = static_cast<double *>(calloc(4, sizeof(double)));
    interconnection.matrix = static_cast<double *>(calloc(4 * n, sizeof(double)));
    for (int p = 0; p < 4 && p < n; p++)
        interconnection.matrix[p * n + p] = 1.0;
}

static void drop_interconnection()
{
    free(interconnection.mask);
    free(interconnection.dcmask);
    free(interconnection.offset);
    free(interconnection.offset_orig);
    free(interconnection.matrix);
    // Clears the freed pointers and the counts, so that nothing from this test reaches the next
    // one.
    interconnection = interconnection_t{};
}

void ZaviCore::SetUp()
{
    // The daemon's clock is the simulated recorder's. A test without a
    // recorder of its own gets a private one: in the shared "/tmp/pq_sim"
    // another process (a time set, a clock of another speed) could move it.
    if (getenv("PQ_ROOT") == nullptr) {
        own_root_ = MakeSimRoot("pq_zavi_");
        ASSERT_FALSE(own_root_.empty());
    }
    // Both semaphores start at 1, so the first wait goes through.
    sem_init(&zavi_status.sem, 0, 1);
    sem_init(&poll_conn.sem, 0, 1);
    zavi_status.frequency = 0;
    zavi_status.n_win = 10;
    zavi_status.flagging_mask = 0;
    zavi_status.ns24_per_tick = 25u << 24;
    install_interconnection(4);
    buf_channel_init();
    // The pair replaces a client connection: the daemon's code writes to server_fd and the test
    // reads client_fd. Both run in one thread, so output has to be flushed before it is read.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    server_fd = sv[0];
    client_fd = sv[1];
    ASSERT_EQ(add_descr(server_fd), 0);
}

void ZaviCore::TearDown()
{
    // Release comes first, while the tables and the socket still exist; the checks after it then
    // show any usage count or list entry that a release left behind.
    ReleaseAll();
    // Everything registered is gone again, with its daemon-wide settings.
    EXPECT_EQ(cap_hash_count(), 0);
    EXPECT_EQ(zavi_status.usage, 0u);
    EXPECT_EQ(zavi_status.free_usage, 0);
    EXPECT_EQ(zavi_status.dind_usage, 0);
    EXPECT_EQ(zavi_status.totharm_usage, 0);
    EXPECT_TRUE(pqlist_empty(&pqlist_fft_channel));
    EXPECT_TRUE(pqlist_empty(&pqlist_signal_200ms));
    EXPECT_TRUE(pqlist_empty(&pqlist_rms_200ms));
    EXPECT_TRUE(pqlist_empty(&pqlist_cap_read));
    del_descr(server_fd);
    close(client_fd);
    drop_interconnection();
    zavi_status.free_start = zavi_status.free_interval = 0;
    zavi_status.acq_failed = false;
    if (!own_root_.empty()) {
        // A fixture that made its own recorder after this one's keeps it.
        const char *root = getenv("PQ_ROOT");
        // The path decides who owns PQ_ROOT. If it still names this directory, RemoveSimRoot takes
        // it down; otherwise only the files go and the variable stays with its newer owner.
        if (root != nullptr && own_root_ == root)
            RemoveSimRoot(own_root_);
        else
            std::filesystem::remove_all(own_root_);
        own_root_.clear();
    }
}

capability_spec_t ZaviCore::Spec(int code, int ch, int bufsize)
{
    capability_spec_t s{};
    s.ch = ch;
    s.cap = code;
    s.bufsize = bufsize;
    return s;
}

// The spec comes by value, so cap_register works on a copy and the caller's spec stays as it was.
int ZaviCore::Register(capability_spec_t spec, uint32_t *id)
{
    return cap_register(&spec, id, nullptr);
}

uint32_t ZaviCore::MustRegister(capability_spec_t spec)
{
    uint32_t id = 0;
    int r = Register(spec, &id);
    EXPECT_EQ(r, 0) << "code " << spec.cap;
    return id;
}

// Null for an id that is not registered.
ringbuf_t *ZaviCore::Ring(uint32_t id)
{
    capability_t *c = cap_find(id);
    return c ? c->rb : nullptr;
}

void ZaviCore::Add(ringbuf_t *rb, double value, int32_t sec, uint32_t ns, uint32_t status)
{
    data_t v;
    v.value = value;
    v.time = {sec, ns};
    v.status = status;
    buf_adddata(rb, v, true);
}

// The timeout holds for each wait, not for the whole read, so slow pieces can add up to more. A
// timeout, an error and the end of the stream all give false, and bytes read until then are not
// reported.
static bool read_exact(int fd, unsigned char *buf, size_t size, int timeout_ms)
{
    size_t done = 0;
    while (done < size) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return false;
        ssize_t n = read(fd, buf + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A non-zero result of buf_read is returned at once, with nothing read from the socket. Otherwise
// the result is the status word sent to the client, or INT32_MIN if none came within 500 ms. The
// data block itself is left for Deliver.
int32_t ZaviCore::StartRead(uint32_t id, int access, int32_t count, timestamp_t t)
{
    int r = buf_read(id, access, &t, count, server_fd);
    if (r != 0)
        return r;
    write_flush();
    unsigned char w[4];
    if (!read_exact(client_fd, w, 4, 500))
        return INT32_MIN;
    return pq_get_i32(w);
}

bool ZaviCore::Deliver(Block *b, int timeout_ms)
{
    buf_serve_deferred();
    write_flush();
    // Three words and a time: 12 + 8 bytes.
    unsigned char h[20];
    if (!read_exact(client_fd, h, sizeof h, timeout_ms))
        return false;
    b->id = pq_get_i32(h);
    b->n = pq_get_i32(h + 4);
    b->lost = pq_get_i32(h + 8);
    b->first = pq_get_timestamp(h + 12);
    b->samples.clear();
    // A negative count is treated like zero, which leaves the body empty and skips the second
    // read. Each sample takes 20 bytes: value at 0, time at 8, status at 16.
    std::vector<unsigned char> body(static_cast<size_t>(b->n > 0 ? b->n : 0) * 20);
    if (!body.empty() && !read_exact(client_fd, body.data(), body.size(), 500))
        return false;
    for (int i = 0; i < b->n; i++) {
        const unsigned char *p = body.data() + 20 * i;
        timestamp_t t = pq_get_timestamp(p + 8);
        b->samples.push_back({pq_get_double(p), t.sec, t.ns, pq_get_u32(p + 16)});
    }
    return true;
}

Block ZaviCore::Read(uint32_t id, int access, int32_t count, timestamp_t t)
{
    Block b;
    b.status = StartRead(id, access, count, t);
    // A block follows only a status of 0; after an error, waiting for one would just run into the
    // timeout.
    if (b.status == 0) {
        EXPECT_TRUE(Deliver(&b)) << "no data block";
    }
    return b;
}

bool ZaviCore::ClientSilent()
{
    // Deferred reads are served and flushed first, so that a pending answer would show. Only a
    // poll that runs out its 50 ms counts as silence; data, a closed peer or an error gives false.
    buf_serve_deferred();
    write_flush();
    struct pollfd p = {client_fd, POLLIN, 0};
    return poll(&p, 1, 50) == 0;
}

void ZaviCore::ReleaseAll()
{
    // The search starts from 0 each time because the id just released is gone. A failed release
    // has to leave the loop, or the same id would be found again and again.
    for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(0))
        ASSERT_EQ(do_release_resource(id), 0);
}

std::vector<data_t> ZaviCore::Stored(const ringbuf_t *rb)
{
    std::vector<data_t> out;
    // Copies the samples oldest first. wptr is the next slot to be written: before the ring is
    // full the samples are 0 to wptr - 1, afterwards the oldest is at wptr itself. A full ring of
    // 4 with wptr 1 is read as 1, 2, 3, 0.
    int n = rb->full ? rb->bufsize : rb->wptr;
    int start = rb->full ? rb->wptr : 0;
    for (int i = 0; i < n; i++)
        out.push_back(rb->data[(start + i) % rb->bufsize]);
    return out;
}

int32_t ZaviCore::FloatBits(float f) { return pq_bits_of_float(f); }
