// Allocation failures inside the daemon: for every operation, the first,
// second, ... allocation it asks for fails in turn until the operation
// succeeds. Every failed run must answer PQ_ERR_NOMEM (or succeed while
// doing without), free what it took, and leave the registries as they were,
// so that CMD_READ_STATUS still reports the same counts.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "alloc_failure.h"
#include "pq_en50160.h"
#include "pq_poll.h"
#include "pq_protocol.h"
#include "trigger_fixture.h"

using namespace trigtest;

namespace {

struct Counts {
    int32_t triggers = -1, events = -1, capabilities = -1;
    bool operator==(const Counts &o) const
    {
        return triggers == o.triggers && events == o.events && capabilities == o.capabilities;
    }
};

class AllocationFailure : public Triggers {
protected:
    // The counts CMD_READ_STATUS answers on the test's connection.
    Counts Status()
    {
        EXPECT_EQ(read_status(server_fd), 0);
        write_flush();
        auto reply = Take(20);
        Counts c;
        if (reply.size() == 20 && pq_get_i32(&reply[0]) == 0) {
            c.triggers = pq_get_i32(&reply[8]);
            c.events = pq_get_i32(&reply[12]);
            c.capabilities = pq_get_i32(&reply[16]);
        }
        return c;
    }

    // Runs op with the 1st, 2nd, ... allocation failing until it succeeds;
    // undo releases what a successful run registered. Returns the number of
    // allocations the successful run made.
    int Exhaust(const std::string &name, const std::function<int()> &op, const std::function<void()> &undo)
    {
        for (long n = 1; n < 400; n++) {
            Counts before = Status();
            long live = alloc_failure::Live();
            alloc_failure::FailAt(n);
            int r = op();
            bool failed = alloc_failure::Failed();
            alloc_failure::FailAt(0);
            if (!failed) {
                EXPECT_EQ(r, 0) << name << ": the run without a failure";
                undo();
                return static_cast<int>(n - 1);
            }
            if (r == 0) {
                // Done without the allocation (a cache, a log line): it must
                // still be released cleanly.
                undo();
                EXPECT_EQ(alloc_failure::Live(), live) << name << ": allocation " << n;
                EXPECT_EQ(Status(), before) << name << ": allocation " << n;
                continue;
            }
            EXPECT_EQ(r, PQ_ERR_NOMEM) << name << ": allocation " << n;
            EXPECT_EQ(alloc_failure::Live(), live) << name << ": allocation " << n << " leaks";
            EXPECT_EQ(Status(), before) << name << ": allocation " << n;
        }
        ADD_FAILURE() << name << " never succeeded";
        return -1;
    }

    std::function<void()> Release(uint32_t *id)
    {
        return [id] { EXPECT_EQ(do_release_resource(*id), 0); };
    }
};

TEST_F(AllocationFailure, RegistrationOfEveryCapabilityFamily)
{
    // Every code that registers with a plain specification on channel 0
    // (free intervals of 10 s), the families' first members and the rest.
    int families = 0;
    for (const cap_dep_t *d = cap_dep_list; d->cap != -1; d++) {
        capability_spec_t spec = Spec(d->cap, 0, 10);
        spec.free_interval = 10;
        uint32_t id = 0;
        if (Register(spec, &id) != 0)
            continue;
        ASSERT_EQ(do_release_resource(id), 0);
        families++;
        Exhaust("code " + std::to_string(d->cap), [&] { return Register(spec, &id); }, Release(&id));
    }
    EXPECT_GT(families, 20);
}

TEST_F(AllocationFailure, StatisticsAndTheirDump)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
    capability_spec_t max{};
    max.ch = static_cast<int32_t>(src);
    max.cap = CAP_MAX;
    max.flags = STATF_PERSIST;
    max.free_interval = 600;
    max.bufsize = 6;
    uint32_t id = 0;
    Exhaust("maximum", [&] { return Register(max, &id); }, Release(&id));
    capability_spec_t classify = max;
    classify.cap = CAP_CLASSIFY;
    classify.bufsize = 10;
    classify.subidx0 = FloatBits(0.0f);
    classify.subidx1 = FloatBits(1.0f);
    Exhaust("classifier", [&] { return Register(classify, &id); }, Release(&id));

    ASSERT_EQ(Register(max, &id), 0);
    Exhaust("dump", [] { return stat_dump(); }, [] {});
    ASSERT_EQ(do_release_resource(id), 0);
    ASSERT_EQ(do_release_resource(src), 0);
}

TEST_F(AllocationFailure, TriggerRegistration)
{
    uint32_t id = 0;
    Bytes level = Bytes().i(0).d(10).d(1).d(0);
    Exhaust("level trigger", [&] { return Trig(TRIG_LEVEL, CAP_RMS_200MS, level, &id); },
            [&] { EXPECT_EQ(trig_release_resource(id), 0); });
    uint32_t a = MustTrig(TRIG_LEVEL, CAP_RMS_200MS, level);
    uint32_t b = MustTrig(TRIG_LEVEL, CAP_RMS_200MS, level);
    Bytes compound = Bytes().operand(a).operand(b).op(0).d(0);
    Exhaust("compound trigger", [&] { return Trig(TRIG_COMPOUND, 0, compound, &id); },
            [&] { EXPECT_EQ(trig_release_resource(id), 0); });
    trig_release_all();
}

TEST_F(AllocationFailure, ReadsNeverSendACutReply)
{
    // 30 values do not fit a connection's first send buffer: it grows. Each
    // run reads on a connection of its own, since a reply that cannot be
    // queued whole ends its connection.
    uint32_t id = MustRegister(Spec(CAP_RMS_200MS, 0, 40));
    for (int k = 0; k < 30; k++)
        Add(Ring(id), 230 + k, T0 + k);
    // Reads on a fresh connection with the n-th allocation failing (0: none);
    // the bytes the client received.
    auto read_on_own_connection = [&](long n, int *status, bool *failed) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        EXPECT_EQ(add_descr(sv[0]), 0);
        alloc_failure::FailAt(n);
        timestamp_t t{0, 0};
        *status = buf_read(id, ACC_OLDEST, &t, 30, sv[0]);
        if (*status == 0)
            buf_serve_deferred();
        write_flush();
        *failed = alloc_failure::Failed();
        alloc_failure::FailAt(0);
        std::vector<unsigned char> got(1000);
        size_t have = 0;
        for (pollfd p{sv[1], POLLIN, 0}; have < got.size() && poll(&p, 1, 100) > 0;) {
            ssize_t k = read(sv[1], got.data() + have, got.size() - have);
            if (k <= 0)
                break;
            have += static_cast<size_t>(k);
        }
        got.resize(have);
        del_descr(sv[0]);
        close(sv[1]);
        return got;
    };
    int r = 0;
    bool failed = false;
    const size_t whole = read_on_own_connection(0, &r, &failed).size();
    ASSERT_GT(whole, 256u);
    for (long n = 1;; n++) {
        ASSERT_LT(n, 100) << "the read never ran without a failure";
        Counts before = Status();
        long live = alloc_failure::Live();
        std::vector<unsigned char> got = read_on_own_connection(n, &r, &failed);
        size_t have = got.size();
        // Whole replies only: the block, or the status alone (a refused
        // read, or a block that could not be queued), or nothing.
        EXPECT_TRUE(have == whole || have == 4 || have == 0) << "allocation " << n << ": " << have << " bytes";
        if (have >= 4 && r == 0) {
            EXPECT_EQ(pq_get_i32(got.data()), 0);
        }
        EXPECT_EQ(alloc_failure::Live(), live) << "allocation " << n << " leaks";
        EXPECT_EQ(Status(), before) << "allocation " << n;
        if (!failed) {
            EXPECT_EQ(have, whole);
            break;
        }
    }
    ASSERT_EQ(do_release_resource(id), 0);
}

TEST_F(AllocationFailure, RestoreRollsBackOrRestoresWhole)
{
    uint32_t src = MustRegister(Spec(CAP_RMS_200MS, 1, 1));
    capability_spec_t max{};
    max.ch = static_cast<int32_t>(src);
    max.cap = CAP_MAX;
    max.flags = STATF_PERSIST;
    max.free_interval = 600;
    max.bufsize = 6;
    uint32_t id = MustRegister(max);
    ASSERT_EQ(stat_dump(), 0);
    const std::string dir = root + "/data/cv2zavi_dump";
    std::ifstream lst(dir + "/dump.lst", std::ios::binary), dat(dir + "/dump.dat", std::ios::binary);
    const std::string index((std::istreambuf_iterator<char>(lst)), std::istreambuf_iterator<char>());
    const std::string records((std::istreambuf_iterator<char>(dat)), std::istreambuf_iterator<char>());
    ASSERT_EQ(do_release_resource(id), 0);
    ASSERT_EQ(do_release_resource(src), 0);

    auto put_back = [&] {
        std::ofstream(dir + "/dump.lst", std::ios::binary) << index;
        std::ofstream(dir + "/dump.dat", std::ios::binary) << records;
    };
    Counts before = Status();
    put_back();
    stat_restore();
    const Counts whole = Status();
    ASSERT_GT(whole.capabilities, before.capabilities);
    stat_sig_clear();
    ReleaseAll();

    for (long n = 1;; n++) {
        ASSERT_LT(n, 100) << "the restore never ran without a failure";
        put_back();
        long live = alloc_failure::Live();
        alloc_failure::FailAt(n);
        stat_restore();
        bool failed = alloc_failure::Failed();
        alloc_failure::FailAt(0);
        Counts after = Status();
        if (after == before) {
            // Rolled back: nothing of the record stays behind.
            EXPECT_TRUE(failed);
            EXPECT_EQ(alloc_failure::Live(), live) << "allocation " << n << " leaks";
        } else {
            // Restored whole: the statistic with its source.
            EXPECT_EQ(after, whole) << "allocation " << n;
            stat_sig_clear();
            ReleaseAll();
            if (!failed)
                break;
        }
    }
}

} // namespace
