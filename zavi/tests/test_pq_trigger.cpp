// Triggers in-process: registration checks and the Compound operation
// code, events with their links, reads and pushed ids, and the evaluators
// on synthetic values stored into their ring buffers (DSI, Level, SlewRate,
// Phase, Timestamp, Manual inside a Compound), with flagging, the alarm
// output and the LEDs as the simulated recorder records them.
#include "trigger_fixture.h"

#include "pq_protocol.h"

using namespace trigtest;

TEST(TriggerDataSize, BoundedBeforeTheBlockIsRead)
{
    struct Case { int type, cap; int32_t size; int expected; };
    const Case cases[] = {
        {TRIG_LEVEL, 3, 0, PQ_ERR_TIMEOUT},  {TRIG_LEVEL, 3, -5, PQ_ERR_TIMEOUT}, {TRIG_LEVEL, 3, 28, 0},
        {TRIG_LEVEL, 3, 16, PQ_ERR_TRIGGER}, {TRIG_DSI, 1, 40, 0},               {TRIG_DSI, 1, 1 << 30, PQ_ERR_TRIGGER},
        {TRIG_DIGITAL, 3, 8, PQ_ERR_TRIGGER}, {11, 3, 8, PQ_ERR_TRIGGER},        {-1, 3, 8, PQ_ERR_TRIGGER},
        {TRIG_COMPOUND, 0, 8, PQ_ERR_PARSE}, {TRIG_COMPOUND, 0, 9, 0},
        {TRIG_COMPOUND, 0, 0x7fffffff, PQ_ERR_PARSE}, {TRIG_MANUAL, 0, 8, 0}, {TRIG_LEVEL, 50, 24, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trig_data_size_check(c.type, c.cap, c.size), c.expected) << c.type << " " << c.size;
}

TEST_F(Triggers, RegistrationRefusals)
{
    uint32_t id = 0;
    Bytes dsi = Bytes().d(0.9).d(2).d(230).d(0).d(0);
    EXPECT_EQ(Trig(TRIG_DSI, 3, dsi, &id), PQ_ERR_TRIGGER);
    EXPECT_EQ(Trig(TRIG_LEVEL, 3, Bytes().d(1).d(1), &id), PQ_ERR_TRIGGER);
    EXPECT_EQ(Trig(TRIG_DIGITAL, 3, Bytes().d(1), &id), PQ_ERR_TRIGGER);
    EXPECT_EQ(Trig(TRIG_LEVEL, 7, Bytes().i(0).d(1).d(0).d(0), &id), PQ_ERR_FREEINT);
    EXPECT_EQ(trig_hash_count(), 0);
    EXPECT_EQ(cap_hash_count(), 0);
}

TEST_F(Triggers, CompoundOperationCode)
{
    uint32_t a = MustTrig(TRIG_MANUAL, 0, Bytes().d(0));
    uint32_t b = MustTrig(TRIG_MANUAL, 0, Bytes().d(0));
    uint32_t id = 0;
    EXPECT_EQ(Trig(TRIG_COMPOUND, 0, Bytes().operand(a).operand(b).op(0).d(0), &id), 0);
    trigger_t *ta = find_trigger_by_id(a);
    EXPECT_EQ(ta->refcount, 2);
    EXPECT_EQ(ta->comp_refcount, 1);
    uint32_t bad = 0;
    EXPECT_EQ(Trig(TRIG_COMPOUND, 0, Bytes().operand(a).op(0).d(0), &bad), PQ_ERR_PARSE);
    EXPECT_EQ(Trig(TRIG_COMPOUND, 0, Bytes().operand(id).d(0), &bad), PQ_ERR_TRIGGER);
    EXPECT_EQ(Trig(TRIG_COMPOUND, 0, Bytes().operand(a).op(7).d(0), &bad), PQ_ERR_PARSE);
    EXPECT_EQ(Trig(TRIG_COMPOUND, 0, Bytes().op(4).op(0).d(0), &bad), PQ_ERR_PARSE);
    for (int n : {129, 128}) {
        Bytes deep;
        for (int k = 0; k < n; k++)
            deep.operand(a);
        for (int k = 0; k < n - 1; k++)
            deep.op(0);
        deep.d(0);
        EXPECT_EQ(Trig(TRIG_COMPOUND, 0, deep, &bad), n == 129 ? PQ_ERR_NESTING : 0) << n;
    }
    // Released first, the operand lives on until its Compounds go.
    EXPECT_EQ(trig_release_resource(a), 0);
    EXPECT_NE(find_trigger_by_id(a), nullptr);
    EXPECT_EQ(trig_release_resource(a), PQ_ERR_NOID);
    EXPECT_EQ(trig_release_resource(id), 0);
    EXPECT_EQ(trig_release_resource(bad), 0);
    EXPECT_EQ(find_trigger_by_id(a), nullptr);
}

TEST_F(Triggers, DsiDipOnHalfCycleValues)
{
    uint32_t fm = 0x20000;
    zavi_status.flagging_mask = fm;
    uint32_t id = MustTrig(TRIG_DSI, CAP_RMS_HCYCLE2, Bytes().d(0.9).d(2).d(230).d(0).d(0), 0x07, 0x10000 | 0x3);
    ringbuf_t *rb = RingOf(id);
    uint32_t watch = MustRegister(Spec(CAP_RMS_HCYCLE2, 0, 100));
    double t = 0;
    for (int k = 0; k < 20; k++, t += 0.01)
        Put(rb, 230 * 230, t);
    double start = t;
    for (int k = 0; k < 10; k++, t += 0.01)
        Put(rb, 115 * 115, t);
    double end = t;
    for (int k = 0; k < 10; k++, t += 0.01)
        Put(rb, 230 * 230, t);
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    Event s = ReadEvent(pushed[0], 1);
    Event e = ReadEvent(pushed[1], 1);
    EXPECT_EQ(s.flags & (EVF_START | EVF_FLAGGED), EVF_START | EVF_FLAGGED);
    EXPECT_EQ(e.flags & EVF_END, EVF_END);
    EXPECT_EQ(s.eventid, static_cast<int32_t>(pushed[1]));
    EXPECT_EQ(e.eventid, static_cast<int32_t>(pushed[0]));
    EXPECT_DOUBLE_EQ(e.a, 13225.0);
    EXPECT_NEAR(e.b, 115.0 - 207.0, 1e-9);
    EXPECT_NEAR(Sec(e.time), start, 1e-6);
    EXPECT_NEAR(Dur(e.duration), end - start, 1e-6);
    // Read-and-hold keeps, read deletes.
    EXPECT_EQ(ReadEvent(pushed[0], 0).status, 0);
    EXPECT_EQ(ReadEvent(pushed[0], 0).status, PQ_ERR_NOID);
    // The values of the dip are flagged on every ring of the channel.
    ringbuf_t *other = Ring(watch);
    int flagged = 0;
    for (int k = 0; k < other->wptr; k++) {
        double ts = Sec(other->data[k].time);
        // The value that ends the dip still belongs to it.
        bool in_dip = ts >= start - 1e-6 && ts < end + 1e-6;
        EXPECT_EQ((other->data[k].status & 0x20000u) != 0, in_dip) << ts;
        flagged += in_dip;
    }
    EXPECT_EQ(flagged, 11);
    // action 0x07 without the alarm bits sets no output.
    EXPECT_EQ(SimState().count("alarm.3"), 0u);
}

TEST_F(Triggers, DsiTimeLimitAndAlarmOutput)
{
    struct Case { double tlimit; double dip_s; uint32_t flag; };
    const Case cases[] = {{0.5, 0.1, EVF_SHORT}, {0.5, 0.8, EVF_LONG}, {0, 0.3, 0}};
    int n = 0;
    for (const auto &c : cases) {
        uint32_t id = MustTrig(TRIG_DSI, CAP_RMS_HCYCLE, Bytes().d(0.9).d(2).d(230).d(c.tlimit).d(0),
                               TRA_END_PUSH | TRA_ALARM_START | TRA_ALARM_END, 5);
        ringbuf_t *rb = RingOf(id);
        double t = 0;
        Put(rb, 230 * 230, t);
        for (t = 0.01; t < c.dip_s; t += 0.01)
            Put(rb, 100 * 100, t);
        Put(rb, 230 * 230, t);
        auto pushed = Pushed();
        ASSERT_EQ(pushed.size(), 1u);
        Event e = ReadEvent(pushed[0], 0);
        EXPECT_EQ(e.flags & (EVF_SHORT | EVF_LONG), c.flag) << c.tlimit;
        n += 2;
        EXPECT_EQ(SimState()["alarm.5"], std::to_string(n));
        trig_release_resource(id);
    }
}

TEST_F(Triggers, LevelSequences)
{
    struct Case { uint32_t flags; double holdoff; std::vector<double> values; int start, end; double extreme; };
    const Case cases[] = {
        {0, 0, {9, 10, 9.5, 8.9, 8}, 1, 3, 10},
        {TRF_EDGE, 0, {11, 12, 11, 9, 10.5, 8}, 4, 5, 10.5},
        // holdoff 0.6 s = 3 values: 8.9 at 3 ends only after 3 values back inside.
        {0, 0.6, {9, 10, 8.9, 10.5, 8.9, 8, 7, 6, 5}, 1, 4, 10.5},
        {TRF_ABS, 0, {-9, -10, 2}, 1, 2, 10},
    };
    for (const auto &c : cases) {
        uint32_t id = MustTrig(TRIG_LEVEL, CAP_RMS_200MS, Bytes().i(0).d(10).d(1).d(c.holdoff), TRA_START_PUSH | TRA_END_PUSH,
                               c.flags);
        ringbuf_t *rb = RingOf(id);
        Put(rb, 0, -0.2); // the first value of a ring is never evaluated
        for (size_t k = 0; k < c.values.size(); k++)
            Put(rb, c.values[k], 0.2 * k);
        auto pushed = Pushed();
        ASSERT_EQ(pushed.size(), 2u) << c.flags;
        Event e = ReadEvent(pushed[1], 0);
        EXPECT_NEAR(Sec(e.time), 0.2 * c.start, 1e-6);
        EXPECT_NEAR(Dur(e.duration), 0.2 * (c.end - c.start), 1e-6);
        EXPECT_DOUBLE_EQ(e.a, c.extreme);
        ReadEvent(pushed[0], 0);
        trig_release_resource(id);
    }
}

TEST_F(Triggers, SlewRateKeepsTheLargestStep)
{
    uint32_t id = MustTrig(TRIG_SLEWRATE, CAP_RMS_200MS, Bytes().d(5).d(0), TRA_START_PUSH | TRA_END_PUSH);
    ringbuf_t *rb = RingOf(id);
    Put(rb, 0, -0.2);
    const double values[] = {0, 3, 10, 1, 2, 3};
    for (int k = 0; k < 6; k++)
        Put(rb, values[k], 0.2 * k);
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    Event s = ReadEvent(pushed[0], 0);
    Event e = ReadEvent(pushed[1], 0);
    EXPECT_NEAR(Sec(e.time), 0.4, 1e-6);
    EXPECT_DOUBLE_EQ(e.a, -9);
    EXPECT_DOUBLE_EQ(s.a, -9);
    EXPECT_NEAR(Dur(e.duration), 0.4, 1e-6); // from 10 to the first value back (2)
}

TEST_F(Triggers, TimestampOnceAndRepeated)
{
    struct Case { int32_t rep; int expected; };
    for (const Case c : {Case{0, 1}, Case{60, 3}}) {
        Bytes d;
        d.i(T0 + 30).i(0).i(c.rep).i(0);
        uint32_t id = MustTrig(TRIG_TIMESTAMP, CAP_RMS_200MS, d, TRA_END_PUSH);
        ringbuf_t *rb = RingOf(id);
        Put(rb, 0, 0);
        for (double t = 10; t < 170; t += 10)
            Put(rb, 1, t);
        EXPECT_EQ(static_cast<int>(Pushed().size()), c.expected) << c.rep;
        for (uint32_t e : EventIds())
            ReadEvent(e, 0);
        trig_release_resource(id);
    }
}

TEST_F(Triggers, TimeWindowKeepsConditionsOut)
{
    trigger_spec_t s{};
    s.type = TRIG_LEVEL;
    s.bufid = CAP_RMS_200MS;
    s.action = TRA_START_PUSH;
    s.tstart = At(1.0);
    s.tend = At(2.0);
    Bytes d = Bytes().i(0).d(10).d(1).d(0);
    s.data_size = static_cast<int32_t>(d.b.size());
    uint32_t id = 0;
    ASSERT_EQ(trig_register(&s, d.b.data(), &id, server_fd), 0);
    ringbuf_t *rb = RingOf(id);
    Put(rb, 0, 0);
    Put(rb, 20, 0.4);
    Put(rb, 0, 0.6);
    EXPECT_TRUE(Pushed().empty());
    Put(rb, 20, 1.2);
    EXPECT_EQ(Pushed().size(), 1u);
}

TEST_F(Triggers, ManualIsTrueForExactlyOneCompoundEvaluation)
{
    uint32_t m = MustTrig(TRIG_MANUAL, 0, Bytes().d(0), 0);
    uint32_t c = MustTrig(TRIG_COMPOUND, 0, Bytes().operand(m).d(0), TRA_START_PUSH | TRA_END_PUSH);
    EXPECT_EQ(trig_manual_by_id(c), PQ_ERR_NOID);
    EXPECT_EQ(trig_manual_by_id(m), 0);
    trig_proc_compound_list();
    trig_proc_compound_list();
    trig_proc_compound_list();
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    Event s = ReadEvent(pushed[0], 0);
    EXPECT_EQ(s.type, TRIG_COMPOUND);
    EXPECT_EQ(s.flags & EVF_START, EVF_START);
    EXPECT_EQ(ReadEvent(pushed[1], 0).flags & EVF_END, EVF_END);
}

TEST_F(Triggers, ManualEventsArePairedAndReleasingTheTriggerKeepsThem)
{
    uint32_t m = MustTrig(TRIG_MANUAL, 0, Bytes().d(0), TRA_EVENTS);
    EXPECT_EQ(trig_manual_by_id(m), 0);
    auto ids = EventIds();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(Pushed().empty());
    EXPECT_EQ(trig_release_resource(m), 0);
    EXPECT_EQ(trig_hash_count(), 1); // lives on until its events are read
    Event s = ReadEvent(ids[0], 1);
    EXPECT_EQ(s.eventid, static_cast<int32_t>(ids[1]));
    EXPECT_EQ(trig_release_resource(ids[0]), 0);
    EXPECT_EQ(ReadEvent(ids[1], 0).status, 0);
    EXPECT_EQ(trig_hash_count(), 0);
}

TEST_F(Triggers, PhaseJumpOfTenSamplesAt50Hz)
{
    uint32_t id = MustTrig(TRIG_PHASE, CAP_SCALED_DATA, Bytes().d(10).d(0), TRA_START_PUSH | TRA_END_PUSH);
    ringbuf_t *rb = RingOf(id);
    const double w = 2 * M_PI * 50 / 10240;
    auto feed = [&](uint32_t from, uint32_t to) {
        for (uint32_t n = from; n < to; n++) {
            // The crossings are delayed by 10 samples from sample 5000 on.
            double shift = n >= 5000 ? 10 : 0;
            data_t d{std::sin(w * (n - shift)), {0, n}, 0};
            buf_adddata(rb, d, true);
        }
    };
    // Up to just after the one longer period.
    feed(0, 5200);
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    Event s = ReadEvent(pushed[0], 1);
    EXPECT_NEAR(s.a, 10 * 360.0 * 50 / 10240, 1e-3);
    EXPECT_NEAR(s.a, 17.578, 1e-3);
    // The next period is 10 samples shorter again: same size, then the end.
    feed(5200, 10240);
    pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    Event e = ReadEvent(pushed[0], 0);
    EXPECT_NEAR(e.a, 17.578, 1e-3); // the shorter period after the step does not replace it
    EXPECT_EQ(ReadEvent(e.eventid, 0).status, 0);
}

TEST_F(Triggers, StartupBlackoutAfterTheRunBit)
{
    uint32_t id = MustTrig(TRIG_LEVEL, CAP_RMS_200MS, Bytes().i(0).d(10).d(1).d(0), TRA_START_PUSH);
    trig_run_started();
    ringbuf_t *rb = RingOf(id);
    Put(rb, 0, 0);
    Put(rb, 20, 0.2);
    EXPECT_TRUE(Pushed().empty());
}

TEST_F(Triggers, LedCapabilityAndDipLed)
{
    uint32_t id = 0;
    capability_spec_t s = Spec(CAP_SENSOR, 2, 0);
    s.subidx0 = 1;
    ASSERT_EQ(Register(s, &id), 0);
    EXPECT_EQ(SimState()["led.18"], "0xffffffff");
    uint32_t again = 0;
    EXPECT_EQ(Register(s, &again), PQ_ERR_BUSY);
    s.ch = 8;
    EXPECT_EQ(Register(s, &again), PQ_ERR_TNCHANNEL);
    uint32_t wrong = 0;
    ASSERT_EQ(Register(Spec(CAP_SENSOR, 1, 0), &wrong), 0);
    EXPECT_EQ(SimState()["led.25"], "0xffffffff");

    uint32_t t = MustTrig(TRIG_DSI, CAP_RMS_HCYCLE2, Bytes().d(0.9).d(2).d(230).d(0).d(0), 0, TRF_LED_DIP, 1);
    ringbuf_t *rb = RingOf(t);
    Put(rb, 230 * 230, 0);
    Put(rb, 100 * 100, 0.01);
    auto st = SimState();
    EXPECT_EQ(st["led.33"], "0xffffffff");
    EXPECT_EQ(st["led.25"], "0xffffffff");
    Put(rb, 230 * 230, 0.02);
    st = SimState();
    EXPECT_EQ(st["led.33"], "0x00000000");
    EXPECT_EQ(st["led.25"], "0xffffffff");

    // Overload has priority; inputs beyond the eighth are ignored.
    EXPECT_EQ(led_overflow(2), 0);
    EXPECT_EQ(SimState()["led.10"], "0x0f0f0f0f");
    EXPECT_EQ(led_overflow(9), 0);
    EXPECT_EQ(led_overflow_reset(2), 0);
    EXPECT_EQ(SimState()["led.18"], "0xffffffff");

    EXPECT_EQ(do_release_resource(id), 0);
    EXPECT_EQ(SimState()["led.18"], "0x00000000");
    EXPECT_EQ(led_channel_state[2], static_cast<int>(LED_STATE_INITIAL));
}

TEST_F(Triggers, ALevelHoveringAtItsThresholdPacesTheLedWrites)
{
    // A dip LED trigger without hysteresis on a value hovering at its
    // threshold starts and ends at every half cycle. The LEDs follow the
    // first changes of a second at once, then hold until the second is
    // over and show the state of that moment; the recorder is not written
    // a hundred times a second.
    uint32_t id = 0;
    capability_spec_t s = Spec(CAP_SENSOR, 1, 0);
    s.subidx0 = 1;
    ASSERT_EQ(Register(s, &id), 0);
    const std::string on = "0xffffffff", off = "0x00000000";
    const double below = 206.9 * 206.9, above = 207.1 * 207.1;
    uint32_t t = MustTrig(TRIG_LEVEL, CAP_RMS_HCYCLE2, Bytes().i(1).d(207.0 * 207.0).d(0).d(0), 0, TRF_LED_DIP, 1);
    ringbuf_t *rb = RingOf(t);
    Put(rb, 230 * 230, 0);
    EXPECT_EQ(SimState()["led.33"], off);  // the dip LED ("minus") of hardware channel 1

    struct Step { int k; std::string dip_led; };
    const Step shown[] = {{1, on}, {2, off}, {3, off}, {4, off}, {5, off}, {51, off}, {99, off}};
    size_t next = 0;
    for (int k = 1; k <= 99; k++) {
        Put(rb, k % 2 ? below : above, 0.01 * k);
        if (next < sizeof shown / sizeof shown[0] && shown[next].k == k) {
            EXPECT_EQ(SimState()["led.33"], shown[next].dip_led) << "value " << k;
            next++;
        }
    }
    ASSERT_EQ(next, sizeof shown / sizeof shown[0]);
    trigger_t *tr = find_trigger_by_id(t);
    ASSERT_NE(tr, nullptr);
    EXPECT_TRUE(tr->state);  // the condition runs while the LED still shows the old state

    // A second after the first change the held state shows, and the next
    // changes are followed at once again.
    Put(rb, below, 1.02);
    EXPECT_EQ(SimState()["led.33"], on);
    Put(rb, above, 1.03);
    EXPECT_EQ(SimState()["led.33"], off);
    EXPECT_FALSE(tr->state);

    // Writes outside the triggers (the overload) show the held state at once.
    Put(rb, below, 1.04);
    Put(rb, above, 1.05);
    Put(rb, below, 1.06);
    EXPECT_EQ(SimState()["led.33"], off);
    EXPECT_EQ(led_overflow(1), 0);
    EXPECT_EQ(led_overflow_reset(1), 0);
    EXPECT_EQ(SimState()["led.33"], on);
    EXPECT_EQ(do_release_resource(id), 0);
}

TEST_F(Triggers, DsiHoldoffIsADeadTimeFromThePreviousStart)
{
    // Half-cycle values at 50 Hz: a holdoff of 1 s is 100 values counted
    // from a start. A dip 40 values after the first one is over before the
    // holdoff; one from 90 values on is still there at the 100th value and
    // starts then.
    uint32_t id = MustTrig(TRIG_DSI, CAP_RMS_HCYCLE, Bytes().d(0.9).d(2).d(230).d(0).d(1.0),
                           TRA_START_PUSH | TRA_END_PUSH);
    ringbuf_t *rb = RingOf(id);
    auto dipped = [](int k) { return (k >= 10 && k < 15) || (k >= 50 && k < 60) || (k >= 100 && k < 131); };
    for (int k = 0; k < 150; k++)
        Put(rb, dipped(k) ? 100.0 * 100 : 230.0 * 230, 0.01 * k);
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 4u);
    Event first = ReadEvent(pushed[1], 0);
    Event second = ReadEvent(pushed[3], 0);
    EXPECT_NEAR(Sec(first.time), 0.10, 1e-6);
    EXPECT_NEAR(Dur(first.duration), 0.05, 1e-6);
    EXPECT_NEAR(Sec(second.time), 1.10, 1e-6);
    EXPECT_NEAR(Dur(second.duration), 0.21, 1e-6);
    EXPECT_DOUBLE_EQ(second.a, 100.0 * 100);
    for (uint32_t e : EventIds())
        ReadEvent(e, 0);
}

TEST_F(Triggers, DsiWithSlidingReferenceFollowsTheChannelsReference)
{
    // rated -230: the reference starts at 230^2 and the trigger owns a
    // second capability, the channel's 200 ms RMS that moves it.
    int caps = cap_hash_count();
    uint32_t id = MustTrig(TRIG_DSI, CAP_RMS_HCYCLE2, Bytes().d(0.9).d(2).d(-230).d(0).d(0),
                           TRA_START_PUSH | TRA_END_PUSH);
    EXPECT_GE(cap_hash_count(), caps + 2);
    ringbuf_t *rb = RingOf(id);
    Put(rb, 230.0 * 230, 0);
    Put(rb, 230.0 * 230, 0.01);
    EXPECT_DOUBLE_EQ(channel[0].sliding_reference, 230.0 * 230);
    // Reference 220 V: the start threshold is 0.9 x 220 = 198 V, so 200 V
    // is no dip, 190 V is one, with depth 190 - 198.
    channel[0].sliding_reference = 220.0 * 220;
    Put(rb, 200.0 * 200, 0.02);
    EXPECT_TRUE(Pushed().empty());
    Put(rb, 190.0 * 190, 0.03);
    EXPECT_EQ(Pushed().size(), 1u);
    // A reference moving during the dip leaves its thresholds alone: it
    // ends above (198 + 2)^2, not at the new reference's.
    channel[0].sliding_reference = 230.0 * 230;
    Put(rb, 199.0 * 199, 0.04);
    EXPECT_TRUE(Pushed().empty());
    Put(rb, 201.0 * 201, 0.05);
    auto pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    Event e = ReadEvent(pushed[0], 0);
    EXPECT_NEAR(e.b, 190.0 - 198.0, 1e-9);
    EXPECT_NEAR(Dur(e.duration), 0.02, 1e-6);
    for (uint32_t ev : EventIds())
        ReadEvent(ev, 0);
    EXPECT_EQ(trig_release_resource(id), 0);
    EXPECT_EQ(cap_hash_count(), caps);
}

TEST_F(Triggers, LedPatternsByChannelStateAndCondition)
{
    // Channel 0 correctly connected (OK), channel 1 not (WRONG).
    uint32_t ok = 0, wrong = 0;
    capability_spec_t s = Spec(CAP_SENSOR, 0, 0);
    s.subidx0 = 1;
    ASSERT_EQ(Register(s, &ok), 0);
    ASSERT_EQ(Register(Spec(CAP_SENSOR, 1, 0), &wrong), 0);
    const std::string on = "0xffffffff", off = "0x00000000";
    struct Case { int ch; led_led_state_t state; std::string minus, ok_red, ok_green, plus_red, plus_green; };
    const Case cases[] = {
        {0, LED_DIP, on, off, off, off, off},
        {1, LED_DIP, on, on, off, off, off},
        {0, LED_SWELL, off, off, off, on, on},
        {1, LED_SWELL, off, on, off, on, on},
        {0, LED_SEQU_L1, off, off, "0x30303030", off, off},
        {0, LED_SEQU_L3, off, off, "0x03030303", off, off},
        {1, LED_SEQU_L2, off, on, off, off, off}, // sequence shows only while OK
    };
    for (const Case &c : cases) {
        ASSERT_EQ(led_set(c.ch, c.state), 0);
        auto st = SimState();
        const std::string at = std::to_string(c.ch) + "/" + std::to_string(c.state);
        EXPECT_EQ(st["led." + std::to_string(32 + c.ch)], c.minus) << at;
        EXPECT_EQ(st["led." + std::to_string(24 + c.ch)], c.ok_red) << at;
        EXPECT_EQ(st["led." + std::to_string(16 + c.ch)], c.ok_green) << at;
        EXPECT_EQ(st["led." + std::to_string(8 + c.ch)], c.plus_red) << at;
        EXPECT_EQ(st["led." + std::to_string(c.ch)], c.plus_green) << at;
        ASSERT_EQ(led_reset(c.ch, c.state), 0);
        EXPECT_EQ(SimState()["led." + std::to_string(c.ch == 0 ? 16 : 25)], on) << at << " back to on";
    }
    // A software channel that no input feeds has no LEDs.
    for (int p = 0; p < 4; p++) // the fixture's four inputs
        interconnection.matrix[p * interconnection.n + 2] = 0.0;
    int hw[9];
    EXPECT_EQ(led_sw_to_hw(2, hw), -1);
    auto before = SimState();
    EXPECT_EQ(led_set(2, LED_DIP), -1);
    EXPECT_EQ(SimState(), before);
}
