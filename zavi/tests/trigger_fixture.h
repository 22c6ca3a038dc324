// Triggers in-process: the registry on a socket pair, events read back as
// a client sees them, the pushed ids, and the simulated recorder's files
// for the alarm output and the LEDs.
#ifndef TRIGGER_FIXTURE_H
#define TRIGGER_FIXTURE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "pq_channel.h"
#include "pq_ledcontrol.h"
#include "pq_socket.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pqdev.h"
#include "zavi_fixture.h"

namespace trigtest {

// The second all test times count from: At adds it and Sec takes it off again.
const int32_t T0 = 1700000000;

// Collects the parameter bytes of a trigger in wire order. Each call appends and returns the
// object, so calls chain: Bytes().d(5).d(0.001) is 16 bytes.
struct Bytes {
    std::vector<unsigned char> b;
    // The old size is the offset of the new value, so it is taken before the vector grows.
    Bytes &d(double v) { size_t n = b.size(); b.resize(n + 8); pq_put_double(&b[n], v); return *this; }
    Bytes &i(int32_t v) { size_t n = b.size(); b.resize(n + 4); pq_put_i32(&b[n], v); return *this; }
    Bytes &op(unsigned char o) { b.push_back(o); return *this; }
    Bytes &operand(uint32_t id) { b.push_back(4); return i(static_cast<int32_t>(id)); }
};

// If event_reply refuses, ReadEvent sets only status and the other fields keep these defaults.
struct Event {
    int32_t status = INT32_MIN, type = 0, trigid = 0, eventid = 0, size = 0;
    uint32_t flags = 0;
    timestamp_t time{};
    double a = 0, b = 0; // ures/depth (DSI) or value
    timestamp_t duration{};
};

class Triggers : public ZaviCore {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the six X, so this has to be a writable array.
        char tmpl[] = "/tmp/pq_trig_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Set before ZaviCore::SetUp, which makes a recorder directory of its own only when
        // PQ_ROOT is unset.
        setenv("PQ_ROOT", root.c_str(), 1);
        pqdev_sim_reset();
        ZaviCore::SetUp();
        zavi_status.id_cnt = 1;
        checkCompound = false;
        trig_run_forget();
        led_init();
    }

    void TearDown() override
    {
        // Triggers go before the base class runs, because they use capabilities, and
        // ZaviCore::TearDown expects none to be left after its own release. PQ_ROOT stays set
        // until that is done.
        trig_release_all();
        EXPECT_EQ(trig_hash_count(), 0);
        EXPECT_EQ(event_hash_count(), 0);
        ZaviCore::TearDown();
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        std::string cmd = "rm -rf " + root;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Returns the result of trig_register, so a test can also check a refusal. The size field
    // comes from the bytes themselves and always matches them.
    int Trig(int type, int cap, const Bytes &data, uint32_t *id, int action = TRA_EVENTS, uint32_t flags = 0,
             int ch = 0)
    {
        trigger_spec_t s{};
        s.type = type;
        s.ch = ch;
        s.bufid = cap;
        s.action = action;
        s.flags = flags;
        s.data_size = static_cast<int32_t>(data.b.size());
        return trig_register(&s, data.b.data(), id, server_fd);
    }

    uint32_t MustTrig(int type, int cap, const Bytes &data, int action = TRA_EVENTS, uint32_t flags = 0, int ch = 0)
    {
        uint32_t id = 0;
        EXPECT_EQ(Trig(type, cap, data, &id, action, flags, ch), 0);
        return id;
    }

    // Samples added to this ring are what the trigger sees. The id must belong to a registered
    // trigger, as the lookups are used unchecked.
    ringbuf_t *RingOf(uint32_t trig)
    {
        trigger_t *t = find_trigger_by_id(trig);
        return cap_find(t->using_id)->rb;
    }

    // Returns fewer than n bytes when nothing arrives for 500 ms or the stream ends; callers check
    // the size.
    std::vector<unsigned char> Take(size_t n)
    {
        std::vector<unsigned char> b(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{client_fd, POLLIN, 0};
            if (poll(&p, 1, 500) <= 0)
                break;
            ssize_t r = read(client_fd, b.data() + got, n - got);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        b.resize(got);
        return b;
    }

    Event ReadEvent(uint32_t id, int hold)
    {
        Event e;
        int r = event_reply(server_fd, id, 0, hold);
        if (r != 0) {
            e.status = r;
            return e;
        }
        write_flush();
        // The status word and the 28 bytes of an event spec.
        auto h = Take(32);
        EXPECT_EQ(h.size(), 32u);
        e.status = pq_get_i32(&h[0]);
        e.type = pq_get_i32(&h[4]);
        e.trigid = pq_get_i32(&h[8]);
        e.eventid = pq_get_i32(&h[12]);
        e.flags = pq_get_u32(&h[16]);
        e.time = pq_get_timestamp(&h[20]);
        e.size = pq_get_i32(&h[28]);
        auto d = Take(static_cast<size_t>(e.size));
        // The size tells the layout: 24 bytes are two doubles and a duration, 16 are one double
        // and a duration. With another size a, b and duration stay zero.
        if (e.size == 24) {
            e.a = pq_get_double(&d[0]);
            e.b = pq_get_double(&d[8]);
            e.duration = pq_get_timestamp(&d[16]);
        } else if (e.size == 16) {
            e.a = pq_get_double(&d[0]);
            e.duration = pq_get_timestamp(&d[8]);
        }
        return e;
    }

    // Id 0 both starts and ends the walk. The ids are copied out first, so a caller may delete
    // events while going through them.
    std::vector<uint32_t> EventIds()
    {
        std::vector<uint32_t> ids;
        for (uint32_t id = event_hash_next_id(0); id; id = event_hash_next_id(id))
            ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The pushed ids, as the poll loop sends them.
    std::vector<uint32_t> Pushed()
    {
        std::vector<uint32_t> ids;
        pqlist_head_t *pos, *n;
        // The safe form remembers the next entry, since the body unlinks and frees the current
        // one. A second call therefore returns only what was pushed since.
        pqlist_for_each_safe(pos, n, &pqlist_event_read) {
            evdata_t *ev = pqlist_entry(pos, evdata_t, list);
            EXPECT_EQ(ev->fd, server_fd);
            ids.push_back(ev->evid);
            pqlist_del(&ev->list);
            free(ev);
        }
        return ids;
    }

    // The file holds pairs of words, key and value; a missing file gives an empty map.
    std::map<std::string, std::string> SimState()
    {
        std::map<std::string, std::string> m;
        std::ifstream f(root + "/tmp/pq_sim/state");
        std::string k, v;
        while (f >> k >> v)
            m[k] = v;
        return m;
    }

    std::string root;
};

inline timestamp_t At(double s)
{
    // Rounding down keeps the nanoseconds positive before T0 as well: -0.25 becomes T0 - 1 and
    // 750000000 ns.
    double whole = std::floor(s);
    return {T0 + static_cast<int32_t>(whole), static_cast<uint32_t>(std::lround((s - whole) * 1e9))};
}

inline void Put(ringbuf_t *rb, double v, double s, uint32_t status = 0)
{
    data_t d{v, At(s), status};
    buf_adddata(rb, d, true);
}

// T0 is taken off in integers first. A double near 1.7e9 has steps of about 2.4e-7, too coarse for
// comparisons to 1e-8.
inline double Sec(timestamp_t t) { return t.sec - T0 + t.ns * 1e-9; }
inline double Dur(timestamp_t t) { return t.sec + t.ns * 1e-9; }

} // namespace trigtest

#endif
