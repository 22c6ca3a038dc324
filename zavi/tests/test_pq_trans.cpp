// The transient board in-process against the simulated board: this test
// plays the acquisition thread (tn_process under the daemon lock) while the
// arming and reading threads run; the board's register writes are checked
// as the simulator recorded them, impulses are injected at a board time,
// and the end event's peak is checked against a first-order high-pass
// designed here from its closed form.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pq_channel.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trans.h"
#include "pq_trigger.h"
#include "pqdev.h"
#include "sim_root.h"
#include "zavi_fixture.h"

namespace {

constexpr uint32_t kLevelReq = 0x4004ba01, kRateReq = 0x4004ba02, kPostReq = 0x4004ba03, kResetReq = 0xba00;

int64_t Now()
{
    struct timespec ts;
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t Ns(timestamp_t t) { return static_cast<int64_t>(t.sec) * 1000000000LL + t.ns; }

std::vector<pqdev_board_op_t> Ops()
{
    std::vector<pqdev_board_op_t> ops(pqdev_sim_board_ops(nullptr, 0));
    ops.resize(pqdev_sim_board_ops(ops.data(), ops.size()));
    return ops;
}

struct Tn {
    double level = 0, pre = 0, holdoff = 0;
};

class Transient : public ZaviCore {
protected:
    // Twenty times real time: a 10 ms wait of the threads is half a real
    // millisecond, the 3 s time-out 150 ms.
    void Start(const std::string &more = "")
    {
        std::string text = "[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n" + more;
        char err[512] = "";
        ASSERT_EQ(pqdev_sim_load_text("transient", text.c_str(), err, sizeof err), 0) << err;
    }

    void SetUp() override
    {
        unsetenv("PQ_SIM");
        unsetenv("PQ_SIM_SPEED");
        root = MakeSimRoot("pq_trans_");
        ASSERT_FALSE(root.empty());
        Start();
        ZaviCore::SetUp();
        zavi_status.id_cnt = 1;
        checkCompound = false;
        trig_run_forget();
    }

    void TearDown() override
    {
        Lock();
        for (uint32_t id = cap_hash_next_id(0); id != 0; id = cap_hash_next_id(0))
            EXPECT_EQ(do_release_resource(id), 0);
        trig_release_all();
        Unlock();
        EXPECT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 5000));
        tn_clear_all();
        Pushed();
        EXPECT_EQ(trig_hash_count(), 0);
        EXPECT_EQ(event_hash_count(), 0);
        ZaviCore::TearDown();
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        std::string cmd = "rm -rf " + root;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    static void Lock() { sem_wait(&zavi_status.sem); }
    static void Unlock() { sem_post(&zavi_status.sem); }

    static tn_stat_t State()
    {
        sem_wait(&tn_sem);
        tn_stat_t s = tn_status.tn_stat;
        sem_post(&tn_sem);
        return s;
    }

    static bool WaitFor(const std::function<bool()> &done, int real_ms)
    {
        for (int i = 0; i < real_ms; i++) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Acquisition passes (about 20 ms of recorder time apart) until
    // `done` holds after one; `done` runs with the daemon lock held.
    bool PassUntil(const std::function<bool()> &done, int passes = 3000)
    {
        for (int i = 0; i < passes; i++) {
            Lock();
            tn_process();
            bool d = done();
            Unlock();
            if (d)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int Config(int rate, std::vector<double> offset = {0, 0, 0, 0}, std::vector<double> scale = {1, 1, 1, 1})
    {
        tn_config_t c{};
        c.rate = rate;
        for (int i = 0; i < 4; i++) {
            c.offset[i] = offset[i];
            c.scale[i] = scale[i];
        }
        Lock();
        int r = tn_wconfig(&c);
        Unlock();
        return r;
    }

    int Cap(int ch, int bufsize, uint32_t *id)
    {
        Lock();
        int r = Register(Spec(CAP_TRANSIENT, ch, bufsize), id);
        Unlock();
        return r;
    }

    int Trig(int ch, Tn p, uint32_t *id, int action = TRA_EVENTS, uint32_t flags = 0, int type = TRIG_TRANSIENT,
             int bufid = CAP_TRANSIENT, int32_t size = 24)
    {
        trigger_spec_t s{};
        s.type = type;
        s.ch = ch;
        s.bufid = bufid;
        s.action = action;
        s.flags = flags;
        s.data_size = size;
        unsigned char d[24];
        pq_put_double(d, p.level);
        pq_put_double(d + 8, p.pre);
        pq_put_double(d + 16, p.holdoff);
        Lock();
        int r = trig_register(&s, d, id, server_fd);
        Unlock();
        return r;
    }

    int Release(uint32_t id)
    {
        Lock();
        int r = do_release_resource(id);
        Unlock();
        return r;
    }

    static bool LevelWritten(int level)
    {
        for (const auto &op : Ops())
            if (op.request == kLevelReq && op.value == static_cast<uint32_t>(level))
                return true;
        return false;
    }

    std::vector<event_t *> Events()
    {
        std::vector<event_t *> v;
        for (uint32_t id = event_hash_next_id(0); id; id = event_hash_next_id(id))
            v.push_back(find_event_by_id(id));
        std::sort(v.begin(), v.end(), [](event_t *a, event_t *b) { return a->id < b->id; });
        return v;
    }

    std::vector<uint32_t> Pushed()
    {
        std::vector<uint32_t> ids;
        pqlist_head_t *pos, *n;
        pqlist_for_each_safe(pos, n, &pqlist_event_read) {
            evdata_t *ev = pqlist_entry(pos, evdata_t, list);
            ids.push_back(ev->evid);
            pqlist_del(&ev->list);
            free(ev);
        }
        return ids;
    }

    // The armed trigger and the stack, as trigger ids (0: none).
    uint32_t Armed()
    {
        sem_wait(&tn_sem);
        uint32_t id = tn_status.trig ? tn_status.trig->id : 0;
        sem_post(&tn_sem);
        return id;
    }
    std::vector<uint32_t> Stack()
    {
        trigger_t *t[64];
        sem_wait(&tn_sem);
        int n = tn_trig_stack(t, 64);
        std::vector<uint32_t> ids;
        for (int i = 0; i < n && i < 64; i++)
            ids.push_back(t[i]->id);
        sem_post(&tn_sem);
        return ids;
    }

    std::string root;
};

// ---- computations ----

TEST(TransientCodes, LevelCodeArmingWaitsAndLongTimes)
{
    struct Level { double level, scale; int rc, code; };
    const Level levels[] = {
        {100, 0.1, 0, 500}, {100, 0.5, 0, 100}, {5000, 0.1, 0, 1023}, {-5, 1, 0, 0},
        {1, 0, -1, 0},      {0, 0, -1, 0},      {NAN, 1, -1, 0},       {INFINITY, 1, -1, 0},
    };
    for (const auto &c : levels) {
        int code = -7;
        EXPECT_EQ(tn_level_code(c.level, c.scale, &code), c.rc) << c.level << "/" << c.scale;
        if (c.rc == 0) {
            EXPECT_EQ(code, c.code) << c.level << "/" << c.scale;
        }
    }
    // (0x40000 - 4 post) samples of the period fill the pre-trigger memory,
    // in 10 ms waits rounded up: 131072 x 10 us = 1.31 s -> 132.
    struct Waits { int post, period, waits; };
    const Waits waits[] = {{0x8000, 10000, 132}, {0xffff, 500, 1}, {1, 100, 3}, {1, 10000, 263}};
    for (const auto &c : waits)
        EXPECT_EQ(tn_arm_waits(c.post, c.period), c.waits) << c.post << " " << c.period;
    // A record at 10 us with post 1 starts 4 x 10 us x 65536 = 2.62144 s
    // before the board time: beyond 32 bits of ns.
    timestamp_t t = tn_time_add_ns(timestamp_t{1000, 0}, -4LL * 10000 * 65536);
    EXPECT_EQ(t.sec, 997);
    EXPECT_EQ(t.ns, 378560000u);
    struct Rate { int rate, ns; };
    const Rate rates[] = {{1, 100}, {3, 200}, {9, 500}, {19, 1000}, {39, 2000}, {99, 5000}, {199, 10000},
                          {2, -1},  {0, -1},  {-1, -1}, {200, -1}};
    for (const auto &c : rates)
        EXPECT_EQ(tn_rate_period_ns(c.rate), c.ns) << c.rate;
}

// ---- configuration and capabilities ----

TEST_F(Transient, ConfigurationAndCapabilityRefusals)
{
    uint32_t id = 0;
    EXPECT_EQ(Cap(0, 100, &id), PQ_ERR_TNRATE); // nothing configured yet
    EXPECT_EQ(Config(2), PQ_ERR_TNRATE);
    ASSERT_EQ(Config(19, {1, 2, 3, 4}, {0.5, 0, 1, 1}), 0); // scale 0: an unused channel
    EXPECT_EQ(Cap(4, 100, &id), PQ_ERR_TNCHANNEL);
    ASSERT_EQ(Cap(1, 100, &id), 0);
    EXPECT_EQ(Config(9), PQ_ERR_TNRATE); // a rate change under a capability
    ASSERT_EQ(Config(19, {5, 6, 7, 8}, {2, 2, 2, 2}), 0);
    tn_config_t c{};
    Lock();
    tn_rconfig(&c);
    Unlock();
    EXPECT_EQ(c.rate, 19);
    EXPECT_EQ(c.offset[3], 8);
    EXPECT_EQ(c.scale[0], 2);
    EXPECT_DOUBLE_EQ(tn_get_timeunit(), 1000.0);
    EXPECT_EQ(Release(id), 0);
    EXPECT_EQ(Config(9), 0); // free again once the last one is gone
}

// ---- arming ----

TEST_F(Transient, LevelAndPreTriggerArmTheBoardInOrder)
{
    ASSERT_EQ(Config(199, {0, 0, 0, 0}, {0.1, 1, 1, 1}), 0);
    uint32_t cap = 0, trig = 0;
    ASSERT_EQ(Cap(0, 16, &cap), 0);
    pqdev_sim_board_ops_clear();
    // pre = 32768 groups of four 10 us periods: post 0x10000 - 32768.
    ASSERT_EQ(Trig(0, {100, 32768 * 4 * 10e-6, 0}, &trig), 0);
    EXPECT_EQ(tn_status.level, 500);
    EXPECT_EQ(tn_status.post, 0x8000);
    ASSERT_TRUE(PassUntil([] { return LevelWritten(500); }));
    std::vector<pqdev_board_op_t> ops = Ops();
    ASSERT_EQ(ops.size(), 5u);
    const uint32_t req[] = {kResetReq, kLevelReq, kRateReq, kPostReq, kLevelReq};
    const uint32_t val[] = {0, 0xffff, 199, 0x8000, 500};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(ops[i].request, req[i]) << i;
        EXPECT_EQ(ops[i].value, val[i]) << i;
    }
    EXPECT_GE(ops[3].time_ns - ops[2].time_ns, 5000000);
    // At least 132 waits of 10 ms between the post-trigger count and the
    // level (each wait may overrun on a busy machine).
    EXPECT_GE(ops[4].time_ns - ops[3].time_ns, 1320000000);
    EXPECT_EQ(State(), TN_ARMED);
    EXPECT_EQ(Release(trig), 0);
}

TEST_F(Transient, ClockSteppedBackStillArms)
{
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, trig = 0;
    ASSERT_EQ(Cap(0, 16, &cap), 0);
    ASSERT_EQ(Trig(0, {100, 0, 10}, &trig), 0);
    struct Case { int64_t tlast_from_now_s; int armed; };
    // The last record 1 s ago: inside the 10 s holdoff. 100 s ahead (the
    // clock was set back): the holdoff counts as passed.
    const Case cases[] = {{-1, -1}, {100, 0}};
    for (const auto &c : cases) {
        EXPECT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 5000));
        Lock();
        sem_wait(&tn_sem);
        tn_status.tlast = tn_time_add_ns(timestamp_t{0, 0}, Now() + c.tlast_from_now_s * 1000000000LL);
        tn_status.tn_stat = TN_IDLE;
        sem_post(&tn_sem);
        EXPECT_EQ(tn_arm(), c.armed) << c.tlast_from_now_s;
        Unlock();
    }
    EXPECT_EQ(State(), TN_ARMED);
}

// ---- records ----

// First-order Butterworth high-pass by the bilinear transform pre-warped
// at fc: H(z) = (1 - 1/z) / (1 + K) / (1 + a1/z), K = tan(pi fc / fs),
// a1 = (K - 1) / (K + 1). Started in the steady state of the first sample.
double HighPassPeak(const std::vector<double> &x, double fc, double fs)
{
    double k = std::tan(M_PI * fc / fs);
    double b0 = 1 / (1 + k), a1 = (k - 1) / (k + 1);
    double prev_x = x[0], prev_y = 0, peak = 0;
    for (double v : x) {
        double y = b0 * (v - prev_x) - a1 * prev_y;
        prev_x = v;
        prev_y = y;
        if (std::fabs(y) > std::fabs(peak))
            peak = y;
    }
    return peak;
}

TEST_F(Transient, ImpulseOnChannelTwoGivesStartAndEndEvents)
{
    // 500 ns samples; channel 2 counts (raw - 2048 - 3) x 0.5.
    ASSERT_EQ(Config(9, {0, 0, 3, 0}, {1, 1, 0.5, 1}), 0);
    uint32_t cap0 = 0, cap2 = 0, trig = 0;
    ASSERT_EQ(Cap(0, 1000, &cap0), 0);
    ASSERT_EQ(Cap(2, 1000, &cap2), 0);
    // Level 100 -> code 100 (200 counts); 100 us before the trigger:
    // d = 50.5, post 0x10000 - 50, the record starts 51 groups before.
    // Alarm output 2 at the start and at each end; values beyond the level
    // count as flagged.
    ASSERT_EQ(Trig(2, {100, 100e-6, 0}, &trig, TRA_START_PUSH | TRA_END_PUSH | TRA_ALARM_START | TRA_ALARM_END, 2),
              0);
    EXPECT_EQ(tn_status.post, 0x10000 - 50);
    zavi_status.flagging_mask = TN_ST_BEYOND;
    // A Compound over the Transient trigger starts at the record's board time.
    trigger_spec_t cs{};
    cs.type = TRIG_COMPOUND;
    cs.action = TRA_START_PUSH;
    cs.data_size = 5 + 8;
    unsigned char ops[13] = {4};
    pq_put_u32(ops + 1, trig);
    pq_put_double(ops + 5, 0);
    uint32_t compound = 0;
    Lock();
    ASSERT_EQ(trig_register(&cs, ops, &compound, server_fd), 0);
    Unlock();
    ASSERT_TRUE(PassUntil([] { return LevelWritten(100); }));
    int64_t at = Now() + 2000000000; // 2 s of recorder time ahead
    ASSERT_EQ(pqdev_sim_board_impulse(2, at, 1000, 50e-6, 1), 0);

    uint32_t start_id = 0;
    timestamp_t board{};
    ASSERT_TRUE(PassUntil([&] {
        if (State() != TN_PROCESSING)
            return false;
        // The start events exist before the record is read.
        auto ev = Events();
        EXPECT_EQ(ev.size(), 2u);
        if (ev.size() == 2) {
            EXPECT_EQ(ev[1]->type, TRIG_COMPOUND);
            EXPECT_EQ(Ns(ev[1]->time), Ns(ev[0]->time));
            start_id = ev[0]->id;
            board = ev[0]->time;
            EXPECT_EQ(ev[0]->type, TRIG_TRANSIENT);
            EXPECT_EQ(ev[0]->flags, EVF_START);
            EXPECT_EQ(ev[0]->data.tn.ch, -1);
            EXPECT_EQ(ev[0]->data.tn.value, 0);
        }
        return true;
    }));
    EXPECT_NEAR(static_cast<double>(Ns(board) - at), 0.0, 500.0);
    ASSERT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 5000));
    EXPECT_EQ(State(), TN_IDLE);

    // The record: 51 x 4 samples before the trigger instant, then the
    // 100 samples of the impulse.
    std::vector<double> x(1000);
    for (int i = 0; i < 1000; i++)
        x[i] = ((i >= 204 && i < 304) ? 1000 - 3 : -3) * 0.5;
    Block b = Read(cap2, ACC_OLDEST, 1000);
    ASSERT_EQ(b.n, 1000);
    EXPECT_EQ(b.lost, 0);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(b.samples[i].value, x[i]) << i;
        uint32_t st = 0x1000u | ((i >= 204 && i < 304) ? 0x800000u : 0u);
        ASSERT_EQ(b.samples[i].status & ~(0x800u | 0x10000u), st) << i;
        int64_t t = static_cast<int64_t>(b.samples[i].sec) * 1000000000LL + b.samples[i].ns;
        ASSERT_EQ(t, Ns(board) + (i - 204) * 500LL) << i;
    }
    Block b0 = Read(cap0, ACC_OLDEST, 1000);
    ASSERT_EQ(b0.n, 1000);
    EXPECT_EQ(b0.samples[500].value, 0);

    Lock();
    auto ev = Events();
    ASSERT_EQ(ev.size(), 3u);
    const event_t *end = ev[2];
    EXPECT_EQ(end->type, TRIG_TRANSIENT);
    EXPECT_EQ(ev[0]->flags, EVF_START); // start events are never flagged
    EXPECT_EQ(end->flags, EVF_END | EVF_FLAGGED);
    EXPECT_EQ(end->data.tn.ch, 2);
    EXPECT_EQ(Ns(end->time), Ns(board));
    EXPECT_EQ(end->eventid, start_id);
    EXPECT_EQ(ev[0]->eventid, end->id);
    EXPECT_EQ(end->data.tn.duration.sec, 0);
    EXPECT_EQ(end->data.tn.duration.ns, 100u * 500);
    double peak = HighPassPeak(x, 1591.55, 2e6);
    EXPECT_GT(peak, 490); // the rising edge, nearly all of 500
    EXPECT_NEAR(end->data.tn.value, peak, 1e-9 * std::fabs(peak));
    EXPECT_EQ(Pushed(), (std::vector<uint32_t>{start_id, ev[1]->id, end->id}));
    Unlock();
    EXPECT_EQ(SimState("alarm.2"), "2");
    EXPECT_EQ(Armed(), trig); // armed again for the next record
    zavi_status.flagging_mask = 0;
    EXPECT_EQ(Release(compound), 0);
    EXPECT_EQ(Release(trig), 0);
}

TEST_F(Transient, ManualRecordWithoutLevelGivesOnlyTheStartAndIsReleased)
{
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, manual = 0;
    ASSERT_EQ(Cap(1, 100, &cap), 0);
    pqdev_sim_board_ops_clear();
    // A Manual trigger that starts a record whose events are pushed.
    trigger_spec_t s{};
    s.type = TRIG_MANUAL;
    s.ch = 1;
    s.flags = TRF_TN_START;
    s.subidx0 = TRA_START_PUSH | TRA_END_PUSH;
    s.data_size = 8;
    unsigned char d[8];
    pq_put_double(d, 0);
    Lock();
    ASSERT_EQ(trig_register(&s, d, &manual, server_fd), 0);
    ASSERT_EQ(trig_manual_by_id(manual), 0);
    uint32_t record = Armed();
    EXPECT_NE(record, 0u);
    EXPECT_EQ(find_trigger_by_id(record)->flags & TRF_TN_NOLEVEL, TRF_TN_NOLEVEL);
    Unlock();
    ASSERT_TRUE(PassUntil([] { return State() == TN_PROCESSING; }));
    ASSERT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 5000));
    Lock();
    EXPECT_EQ(Armed(), 0u);
    // Released after its record; kept while its pushed start event is unread.
    ASSERT_NE(find_trigger_by_id(record), nullptr);
    EXPECT_TRUE(find_trigger_by_id(record)->deleted);
    auto ev = Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]->flags, EVF_START);
    EXPECT_EQ(ev[0]->trigid, record);
    EXPECT_EQ(Pushed(), std::vector<uint32_t>{ev[0]->id});
    Unlock();
    // Started at once: rate + 0x100, the level never written.
    bool started = false;
    for (const auto &op : Ops()) {
        started |= op.request == kRateReq && op.value == 9 + 0x100;
        EXPECT_FALSE(op.request == kLevelReq && op.value != 0xffff);
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(Release(manual), 0);
}

TEST_F(Transient, HalfReadRecordCountsItsRestAsLost)
{
    ASSERT_EQ(Config(9, {0, 0, 0, 0}, {2, 1, 1, 1}), 0);
    uint32_t half = 0, whole = 0;
    ASSERT_EQ(Cap(0, 10, &half), 0);
    ASSERT_EQ(Cap(0, 10, &whole), 0);
    auto record = [&](uint16_t mark) {
        Lock();
        sem_wait(&tn_sem);
        tn_status.gps_sync = mark != 0;
        tn_record_start(timestamp_t{1000, 0}, 1000LL * 1000000000LL - 5000);
        for (int i = 0; i < 12; i++) {
            // Channel 0 at 2048 + i with the marks, channel 3 (no ring) skipped.
            uint16_t words[4] = {static_cast<uint16_t>((0u << 14) | mark | (2048 + i)), 0x4800, 0x8800,
                                 static_cast<uint16_t>(0xC000 | 0x3000 | 4000)};
            tn_store_group(i, words);
        }
        tn_mark_not_empty();
        sem_post(&tn_sem);
        Unlock();
    };
    record(0x2000 | 0x1000);
    Block b = Read(half, ACC_CONTINUE, 5);
    ASSERT_EQ(b.n, 5);
    EXPECT_EQ(b.samples[3].value, 2 * 3.0);
    EXPECT_EQ(b.samples[3].status & ~0x800u, 0x800000u | 0x400000u);
    EXPECT_EQ(b.samples[0].sec, 999);
    EXPECT_EQ(b.samples[0].ns, 999995000u);
    EXPECT_EQ(b.samples[3].ns, 999995000u + 1500u);
    ASSERT_EQ(Read(whole, ACC_CONTINUE, 10).n, 10);
    // Indices beyond the ring's ten were skipped.
    record(0);
    Block h = Read(half, ACC_CONTINUE, 10);
    ASSERT_EQ(h.n, 10);
    EXPECT_EQ(h.lost, 5);
    EXPECT_EQ(h.samples[0].status & ~0x800u, 0x1000u); // not synchronised, no marks
    Block w = Read(whole, ACC_CONTINUE, 10);
    ASSERT_EQ(w.n, 10);
    EXPECT_EQ(w.lost, 0);
    EXPECT_EQ(channel[3].transient, nullptr);
}

TEST_F(Transient, BoardThatNeverGetsReadyIsResetAfterThreeSeconds)
{
    Start("[transient]\ncomplete = no\n");
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, trig = 0;
    ASSERT_EQ(Cap(0, 100, &cap), 0);
    // Processing begins after the last look that did not see it (at the
    // latest after the request) and before the first that did; on a loaded
    // machine the two can lie apart.
    int64_t notYet = Now();
    // A record at once, released after it.
    ASSERT_EQ(Trig(0, {0, 0, 0}, &trig, TRA_EVENTS, TRF_TN_NOLEVEL), 0);
    int64_t seen = 0;
    ASSERT_TRUE(PassUntil([&] {
        const int64_t now = Now();
        if (State() != TN_PROCESSING) {
            notYet = now;
            return false;
        }
        seen = now;
        return true;
    }));
    ASSERT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 15000));
    std::vector<pqdev_board_op_t> ops = Ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().request, kResetReq);
    EXPECT_GE(ops.back().time_ns - notYet, 3000000000LL);
    // A loaded machine wakes the watching thread late, and at 20 times a
    // quarter of a second late is five seconds of the recorder's clock: the
    // bound only tells a reset after its three seconds from one that waited
    // for something else.
    EXPECT_LT(ops.back().time_ns - seen, 20000000000LL);
    Lock();
    EXPECT_EQ(State(), TN_IDLE);
    EXPECT_EQ(Armed(), 0u);
    auto ev = Events();
    ASSERT_EQ(ev.size(), 1u); // no end event for an abandoned record
    EXPECT_EQ(ev[0]->flags, EVF_START);
    EXPECT_TRUE(cap_find(cap)->empty);
    Unlock();
}

TEST_F(Transient, RecordThatEndsEarlyIsAbandoned)
{
    // The board delivers 100 instants where 1000 are read: a read of 0
    // bytes ends the record instead of spinning.
    Start("[transient]\ninstants = 100\n");
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, trig = 0;
    ASSERT_EQ(Cap(0, 1000, &cap), 0);
    ASSERT_EQ(Trig(0, {0, 0, 0}, &trig, TRA_EVENTS, TRF_TN_NOLEVEL), 0);
    ASSERT_TRUE(PassUntil([] { return State() == TN_PROCESSING; }));
    ASSERT_TRUE(WaitFor([] { return tn_threads_running() == 0; }, 5000));
    Lock();
    EXPECT_EQ(State(), TN_IDLE);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(cap_find(cap)->empty);
    EXPECT_EQ(Ops().back().request, kResetReq);
    Unlock();
}

// ---- the stack of suspended triggers and the refusals ----

TEST_F(Transient, RefusalsLeaveTheArmedTriggerArmed)
{
    uint32_t id = 0;
    ASSERT_EQ(Config(9, {0, 0, 0, 0}, {1, 0, 1, 1}), 0);
    EXPECT_EQ(Trig(0, {100, 0, 0}, &id), PQ_ERR_TNNOCH); // no transient capability
    uint32_t cap = 0, armed = 0;
    ASSERT_EQ(Cap(0, 10, &cap), 0);
    ASSERT_EQ(Trig(0, {100, 0, 0}, &armed), 0);
    const double group = 4 * 500e-9;
    struct Case {
        const char *what;
        int ch;
        Tn p;
        int type, bufid, size;
        int expected;
    };
    const Case cases[] = {
        {"channel 4", 4, {100, 0, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TRIGGER},
        {"other capability", 0, {100, 0, 0}, TRIG_TRANSIENT, 3, 24, PQ_ERR_TRIGGER},
        {"other type", 0, {100, 0, 0}, TRIG_LEVEL, CAP_TRANSIENT, 24, PQ_ERR_TRIGGER},
        {"data size", 0, {100, 0, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 16, PQ_ERR_TRIGGER},
        {"level NaN", 0, {NAN, 0, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TRIGGER},
        {"holdoff infinite", 0, {100, 0, INFINITY}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TRIGGER},
        {"scale 0", 1, {100, 0, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TRIGGER},
        {"pre 65536 groups", 0, {100, 65536 * group, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TNPRE},
        {"pre negative", 0, {100, -group, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TNPRE},
        {"pre NaN", 0, {100, NAN, 0}, TRIG_TRANSIENT, CAP_TRANSIENT, 24, PQ_ERR_TNPRE},
    };
    for (const auto &c : cases) {
        uint32_t other = 0;
        EXPECT_EQ(Trig(c.ch, c.p, &other, TRA_EVENTS, 0, c.type, c.bufid, c.size), c.expected) << c.what;
        EXPECT_EQ(Armed(), armed) << c.what;
        EXPECT_TRUE(Stack().empty()) << c.what;
    }
    // A record being read, then no board.
    sem_wait(&tn_sem);
    tn_status.tn_stat = TN_PROCESSING;
    sem_post(&tn_sem);
    EXPECT_EQ(Trig(0, {100, 0, 0}, &id), PQ_ERR_BUSY);
    EXPECT_EQ(Cap(0, 10, &id), PQ_ERR_BUSY);
    sem_wait(&tn_sem);
    tn_status.tn_stat = TN_IDLE;
    int fd = tn_status.fd;
    tn_status.fd = -1;
    sem_post(&tn_sem);
    EXPECT_EQ(Trig(0, {100, 0, 0}, &id), PQ_ERR_TNHW);
    sem_wait(&tn_sem);
    tn_status.fd = fd;
    sem_post(&tn_sem);
    EXPECT_EQ(Armed(), armed);
    // The edges that are accepted: 65535 groups before the trigger, none.
    struct Post { double pre; int post; };
    const Post posts[] = {{65535 * group, 1}, {0, 0xffff}, {10 * group, 0x10000 - 10}};
    for (const auto &c : posts) {
        ASSERT_EQ(Trig(0, {100, c.pre, 0}, &id), 0) << c.pre;
        EXPECT_EQ(tn_status.post, c.post) << c.pre;
    }
}

TEST_F(Transient, NoBoardRefusesActivation)
{
    Start("[transient]\nboard = no\n");
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, id = 0;
    ASSERT_EQ(Cap(0, 10, &cap), 0);
    EXPECT_EQ(Trig(0, {100, 0, 0}, &id), PQ_ERR_TNHW);
}

TEST_F(Transient, StackSuspendAndReleaseRules)
{
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0;
    ASSERT_EQ(Cap(0, 10, &cap), 0);
    std::map<char, uint32_t> id;
    auto reg = [&](char name) { return Trig(0, {100, 0, 0}, &id[name]); };
    auto rel = [&](char name) { return Release(id[name]); };
    auto busy = [&](bool on) {
        sem_wait(&tn_sem);
        tn_status.tn_stat = on ? TN_PROCESSING : TN_IDLE;
        sem_post(&tn_sem);
        return 0;
    };
    struct Step {
        const char *what;
        std::function<int()> op;
        int result;
        char armed;        // 0: none
        std::string stack; // oldest first; a lower-case letter is released
    };
    const Step steps[] = {
        {"register A", [&] { return reg('A'); }, 0, 'A', ""},
        {"B suspends A", [&] { return reg('B'); }, 0, 'B', "A"},
        {"C suspends B", [&] { return reg('C'); }, 0, 'C', "AB"},
        {"releasing the armed C restores none", [&] { return rel('C'); }, 0, 0, "AB"},
        {"releasing stacked A arms the newest other, B", [&] { return rel('A'); }, 0, 'B', ""},
        {"D suspends B", [&] { return reg('D'); }, 0, 'D', "B"},
        {"stacked B released under D stays", [&] { return rel('B'); }, 0, 'D', "b"},
        {"releasing D", [&] { return rel('D'); }, 0, 0, "b"},
        {"E suspends nothing", [&] { return reg('E'); }, 0, 'E', "b"},
        {"F suspends E", [&] { return reg('F'); }, 0, 'F', "bE"},
        {"G suspends F", [&] { return reg('G'); }, 0, 'G', "bEF"},
        {"releasing G", [&] { return rel('G'); }, 0, 0, "bEF"},
        {"a record is read", [&] { return busy(true); }, 0, 0, "bEF"},
        {"registration refused while reading", [&] { return reg('H'); }, PQ_ERR_BUSY, 0, "bEF"},
        {"E cannot be armed: it stays stacked", [&] { return rel('F'); }, 0, 0, "bE"},
        {"the record is read", [&] { return busy(false); }, 0, 0, "bE"},
        {"I suspends nothing", [&] { return reg('I'); }, 0, 'I', "bE"},
        {"releasing I", [&] { return rel('I'); }, 0, 0, "bE"},
        {"releasing stacked E drops b on the way", [&] { return rel('E'); }, 0, 0, ""},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(s.op(), s.result) << s.what;
        uint32_t armed = Armed();
        EXPECT_EQ(armed, s.armed ? id[s.armed] : 0u) << s.what;
        std::vector<uint32_t> stack = Stack();
        ASSERT_EQ(stack.size(), s.stack.size()) << s.what;
        for (size_t i = 0; i < stack.size(); i++) {
            char name = static_cast<char>(toupper(s.stack[i]));
            EXPECT_EQ(stack[i], id[name]) << s.what << " at " << i;
            Lock();
            trigger_t *t = find_trigger_by_id(stack[i]);
            EXPECT_NE(t, nullptr) << s.what;
            if (t) {
                EXPECT_EQ(t->deleted, islower(s.stack[i]) != 0) << s.what << " at " << i;
            }
            Unlock();
        }
    }
    // Released triggers are gone once nothing holds them.
    Lock();
    for (char name : std::string("ABCDEFGI"))
        EXPECT_EQ(find_trigger_by_id(id[name]), nullptr) << name;
    Unlock();
}

TEST_F(Transient, SystemResetForgetsTheBoardAndItsTriggers)
{
    ASSERT_EQ(Config(19), 0);
    uint32_t cap = 0, a = 0, b = 0;
    ASSERT_EQ(Cap(0, 10, &cap), 0);
    ASSERT_EQ(Trig(0, {100, 0, 0}, &a), 0);
    ASSERT_EQ(Trig(0, {100, 0, 0}, &b), 0);
    Lock();
    ASSERT_EQ(ClearAll(), 0);
    EXPECT_EQ(trig_hash_count(), 0);
    EXPECT_EQ(tn_status.fd, -1);
    EXPECT_EQ(tn_status.bufsize_max, 0);
    tn_config_t c{};
    tn_rconfig(&c);
    EXPECT_EQ(c.rate, -1);
    Unlock();
    EXPECT_EQ(Armed(), 0u);
    EXPECT_TRUE(Stack().empty());
    EXPECT_EQ(Cap(0, 10, &cap), PQ_ERR_TNRATE);
}

TEST_F(Transient, TimestampTriggerStartsARecordAtOnce)
{
    ASSERT_EQ(Config(9), 0);
    uint32_t cap = 0, stamp = 0;
    ASSERT_EQ(Cap(2, 10, &cap), 0);
    // At T0 + 2 s on the values of the 200 ms RMS of channel 2; the record's
    // events go where subidx0 says.
    trigger_spec_t s{};
    s.type = TRIG_TIMESTAMP;
    s.ch = 2;
    s.bufid = CAP_RMS_200MS;
    s.flags = TRF_TN_START;
    s.subidx0 = TRA_START_PUSH;
    s.data_size = 16;
    const int32_t t0 = 1700000000;
    unsigned char d[16];
    pq_put_timestamp(d, timestamp_t{t0 + 2, 0});
    pq_put_timestamp(d + 8, timestamp_t{0, 0});
    Lock();
    ASSERT_EQ(trig_register(&s, d, &stamp, server_fd), 0);
    ringbuf_t *rb = cap_find(find_trigger_by_id(stamp)->using_id)->rb;
    for (int sec : {0, 1}) {
        Add(rb, 1.0, t0 + sec);
        EXPECT_EQ(Armed(), 0u) << sec;
    }
    Add(rb, 1.0, t0 + 3);
    uint32_t record = Armed();
    ASSERT_NE(record, 0u);
    const trigger_t *t = find_trigger_by_id(record);
    EXPECT_EQ(t->type, TRIG_TRANSIENT);
    EXPECT_EQ(t->ch, 2);
    EXPECT_EQ(t->action, TRA_START_PUSH);
    EXPECT_EQ(t->flags & (TRF_TN_NOLEVEL | TRF_TN_START), TRF_TN_NOLEVEL | TRF_TN_START);
    EXPECT_EQ(t->data.tn.holdoff, 0);
    EXPECT_EQ(tn_status.post, 0xffff);
    Unlock();
    EXPECT_EQ(Release(stamp), 0);
}

} // namespace
