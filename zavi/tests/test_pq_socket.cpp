// Send buffers and the connection table, driven directly over socket
// pairs: growth, whole-or-nothing replies, and what a closed connection
// leaves behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "pq_poll.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trigger.h"

// Each test starts with one connection, the near end of a socket pair, and plays the client
// through the far end, peer.
class ConnectionTable : public ::testing::Test {
protected:
    int peer = -1;
    int fd = -1;

    void SetUp() override
    {
        // Both semaphores start at 1, so each is free to be taken once, as a lock.
        sem_init(&poll_conn.sem, 0, 1);
        sem_init(&zavi_status.sem, 0, 1);
        // The table is global and outlives a test. Emptying it puts fd in slot 0, which buffer()
        // relies on.
        poll_conn.cnt = 0;
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        fd = fds[0];
        peer = fds[1];
        ASSERT_EQ(add_descr(fd), 0);
    }
    void TearDown() override
    {
        // A test may already have removed fd, and a second del_descr would return -1.
        if (conn_by_fd(fd) != nullptr)
            del_descr(fd);
        close(peer);
    }
    swbuf_t *buffer() { return poll_conn.swbuf[0]; }
};

TEST_F(ConnectionTable, BufferGrowsOnceWhenAWriteReachesItsEnd)
{
    std::vector<unsigned char> reply(255, 0x5a);
    EXPECT_EQ(write_swbuf_unlocked(fd, reply.data(), reply.size()), 255);
    EXPECT_EQ(buffer()->size, static_cast<uint32_t>(SWBUF_INITIAL));
    // The 256th byte triggers the growth, and the buffer goes straight to SWBUF_MAX. All 256 bytes
    // are still queued, as the free space below shows.
    EXPECT_EQ(write_swbuf_unlocked(fd, reply.data(), 1), 1);
    EXPECT_EQ(buffer()->size, static_cast<uint32_t>(SWBUF_MAX));

    int free_space = 0;
    EXPECT_EQ(write_avail_unlocked(fd, &free_space), 0);
    EXPECT_EQ(free_space, SWBUF_MAX - 256);
    EXPECT_EQ(write_avail_unlocked(fd + 1000, &free_space), -1);
}

TEST_F(ConnectionTable, RepliesAreQueuedWholeOrTheConnectionCloses)
{
    // The peer reads nothing: fill the socket and then the ring.
    const size_t reply_size = 20;
    std::vector<unsigned char> reply(reply_size, 0x11);
    int accepted = 0;
    // Ends at the first reply not taken whole. More replies than the ring can hold must be
    // accepted, since the socket takes some first.
    while (write_swbuf_unlocked(fd, reply.data(), reply.size()) == static_cast<int>(reply_size))
        accepted++;
    EXPECT_TRUE(buffer()->closing);
    EXPECT_GT(accepted, SWBUF_MAX / static_cast<int>(reply_size));
    // Nothing more is taken once a reply was refused.
    EXPECT_EQ(write_swbuf_unlocked(fd, reply.data(), 4), -1);

    // What the peer can still read is whole replies only.
    size_t queued = buffer()->full ? buffer()->size
                                   : (buffer()->wptr - buffer()->rptr + buffer()->size) % buffer()->size;
    size_t in_socket = 0;
    std::vector<unsigned char> scrap(65536);
    ssize_t n;
    // MSG_DONTWAIT makes recv return -1 once the socket is drained. A blocking call would hang,
    // because fd is still open.
    while ((n = recv(peer, scrap.data(), scrap.size(), MSG_DONTWAIT)) > 0)
        in_socket += static_cast<size_t>(n);
    // One reply may lie partly in the socket and partly in the ring, so only the sum has to be a
    // multiple of 20.
    EXPECT_EQ((queued + in_socket) % reply_size, 0u);
    EXPECT_EQ((queued + in_socket) / reply_size, static_cast<size_t>(accepted));
}

TEST_F(ConnectionTable, ClosingDropsTheEventIdsQueuedForTheConnection)
{
    int other_fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other_fds), 0);
    ASSERT_EQ(add_descr(other_fds[0]), 0);

    auto queue = [](int to, uint32_t id) {
        evdata_t *ev = static_cast<evdata_t *>(calloc(1, sizeof(evdata_t)));
        ev->fd = to;
        ev->evid = id;
        pqlist_add_tail(&ev->list, &pqlist_event_read);
    };
    // The entries for fd surround the other one, so removal has to work at both the head and the
    // tail of the list.
    queue(fd, 1);
    queue(other_fds[0], 2);
    queue(fd, 3);

    ASSERT_EQ(del_descr(fd), 0);
    // On an empty list next is the head itself, and pqlist_entry would yield a bogus evdata_t.
    ASSERT_FALSE(pqlist_empty(&pqlist_event_read));
    evdata_t *left = pqlist_entry(pqlist_event_read.next, evdata_t, list);
    EXPECT_EQ(left->evid, 2u);
    EXPECT_EQ(left->list.next, &pqlist_event_read);
    // The list is global too: an entry left here would show up in later tests.
    pqlist_del(&left->list);
    free(left);

    EXPECT_EQ(del_descr(other_fds[0]), 0);
    close(other_fds[1]);
    EXPECT_EQ(del_descr(fd), -1); // already gone
}

TEST_F(ConnectionTable, TableHoldsSevenHundredConnections)
{
    std::vector<int> extra;
    // Starts at 1 because fd from SetUp already holds a slot.
    for (int i = 1; i < PQ_MAX_CONN; i++) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        ASSERT_EQ(add_descr(s), 0) << i;
        extra.push_back(s);
    }
    // A refused descriptor stays with the caller, so the test closes it.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(add_descr(s), -1);
    close(s);
    // Removing one in the middle keeps the rest dense and findable.
    int middle = extra[300];
    EXPECT_EQ(del_descr(middle), 0);
    EXPECT_EQ(poll_conn.cnt, PQ_MAX_CONN - 1);
    EXPECT_EQ(conn_by_fd(middle), nullptr);
    EXPECT_NE(conn_by_fd(extra[301]), nullptr);
    for (int e : extra)
        if (e != middle)
            del_descr(e);
}
