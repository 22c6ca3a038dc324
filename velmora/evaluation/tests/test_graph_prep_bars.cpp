// The spectrum, power-spectrum, symmetrical-component, harmonic, daily and
// feeder bar front ends: what each hands the graph display and the export
// stand-in, as a table; then their captions and names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "def_registry.h"
#include "graph_prep_bars.h"
#include "graph_prep_fixture.h"
#include "shell_standins.h"

namespace {

const double kPi = std::acos(-1.0);
using FrontEnd = int (*)(short, InfoBuffer *, const uint16_t *);

// Gives n samples holding k periods of amplitude a. With a = 325, k = 8 and n = 1024 a period
// takes 128 samples: sample 0 is 325 and sample 64 is -325. A whole k makes the samples close on
// themselves, so the wave falls on one spectral line.
std::vector<float> cosine(double a, double k, int n, double phase = 0.0) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = static_cast<float>(a * std::cos(2 * kPi * k * i / n + phase));
  return v;
}

}  // namespace

// Each builder sets the times first and then adds its quantities, which land from entry 2 on; the
// selections in the test count on that. The builders and the front ends work on the same buffer_.
class BarPrepTest : public GraphPrepTest {
 protected:
  void TearDown() override {
    // A global that outlives the fixture, so it goes back to 0 for whatever test runs next.
    messystemflag = 0;
    GraphPrepTest::TearDown();
  }
  // Sampled waveforms of a recorder file: 1024 records, entries 2 on from
  // the given names (phases 120 degrees apart).
  void waveforms(const std::vector<const char *> &names) {
    // All 1024 records carry the same second; the builder keeps the samples apart by their
    // position alone.
    times(6, std::vector<uint32_t>(1024, 1u));
    // The phase steps back by a third of a turn and repeats after three names: 0, -120 and -240
    // degrees. Two names give a pair 120 degrees apart, three give a symmetrical system.
    for (size_t p = 0; p < names.size(); p++)
      quantity(names[p], "7900 0.0#[V]#1#", {cosine(325.0, 8, 1024, -2 * kPi / 3 * (p % 3))});
  }
  // Harmonic records: one record of 49 orders in three slots.
  void harmonics() {
    times(3, {1000});
    const std::vector<float> orders(49, 2.0f);
    // Three slots of one record with 49 values each. The evaluation type is set afterwards on the
    // entry that quantity() returns.
    quantity("UH", "7900 0.0#[V]#1#", {orders, orders, orders}, 49, 1).eval_type = 15;
  }
  // Ten-minute TSH records of one day.
  void day() {
    std::vector<uint32_t> t;
    std::vector<float> v;
    // The comma joins both calls into the one loop statement. 144 steps of 600 s make 86400 s, one
    // whole day; the start is a multiple of 86400, so the last record, at 85800 s, still belongs
    // to the same day.
    for (int i = 0; i < 144; i++) t.push_back(3786825600u + 600u * i), v.push_back(static_cast<float>(i));
    times(3, t);
    quantity("URms", "7900 0.0#[V]#1#", {v, v, v});
  }
  void feeders() {
    times(11, {1000, 1600});
    // P0 to P11 take entries 2 to 13, the numbers listed in the selection "twelve" below. Each has
    // one slot with two records.
    for (int f = 0; f < 12; f++) quantity(("P" + std::to_string(f)).c_str(), "7900 0.0#[W]#1#", {{1.0f, 2.0f}});
  }
  void set_switch(int control, int on) { SetCtrlVal(evalPanel_, control, on); }
};

TEST_F(BarPrepTest, SettingsOfEachFrontEnd) {
  enum { kNotSet = -1000 };
  // The expected values go to these places: xType to attr[2], attribute1 to attr[1], and bufferId
  // and displayLast to id and arg_b of each buffer. The zero sequence has kind 12 and the negative
  // one 13, so the rows are not in numeric order.
  struct Case {
    const char *what;
    FrontEnd run;
    // A function and not ready data, since the rows share buffer_: each one fills it only when its
    // turn comes.
    std::function<void()> build;
    std::vector<uint16_t> selection;
    int prepKind, xType, bufferId, displayLast, graphKind, attribute1;
    bool exports;
  };
  const std::vector<uint16_t> twelve = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const Case cases[] = {
      {"spectrum", gr_prepFFTbar, [&] { waveforms({"Kanal1"}); }, {2}, 1, 3, 1, 1, 1, -1, true},
      {"active power", gr_prepFFTLeistung_real, [&] { waveforms({"Kanal1", "Kanal5"}); }, {2, 3}, 9, 3, 9, 0, 1, -1,
       true},
      {"reactive power", gr_prepFFTLeistung_imag, [&] { waveforms({"Kanal1", "Kanal5"}); }, {2, 3}, 10, 3, 10, 0, 1,
       -1, true},
      {"positive sequence", gr_prepSymetrBar_mitsyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); }, {2, 3, 4},
       11, 1, 11, 1, 100, 39, true},
      {"negative sequence", gr_prepSymetrBar_gegensyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); },
       {2, 3, 4}, 13, 1, 13, 1, 100, 39, true},
      {"zero sequence", gr_prepSymetrBar_nullsyst, [&] { waveforms({"Kanal1", "Kanal2", "Kanal3"}); }, {2, 3, 4}, 12,
       1, 12, 1, 100, 39, true},
      {"maximum bars", gr_prepMaxBar, [&] { harmonics(); }, {2}, 8, 1, 8, 1, 100, -1, true},
      {"rms bars", gr_prepRmsBar, [&] { harmonics(); }, {2}, 14, 1, 14, 1, 100, -1, true},
      {"daily bars", gr_prepDAYBar, [&] { day(); }, {2}, 18, 1, 18, 1, 102, -1, false},
      {"feeder bars", gr_prepAbgangBar, [&] { feeders(); }, twelve, 19, 1, 19, 1, 103, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Standins_Reset();
    c.build();
    const int panel = c.run(0, buffer_.get(), c.selection.data());
    ASSERT_GT(panel, 0);
    graph_datastruct *d = last_diagram(panel);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->chansel->prep_kind, c.prepKind);
    EXPECT_EQ(d->attr[2], c.xType);
    EXPECT_EQ(d->attr[3], 3);
    EXPECT_EQ(d->attr[1], c.attribute1);
    // The unit on the diagram comes from the first selected entry, also where several are
    // selected.
    EXPECT_EQ(d->attr[0], buffer_->entries[c.selection[0]].y_unit);
    EXPECT_EQ(record(panel)->graph_kind, c.graphKind);
    ASSERT_GE(d->buffer_count, 2);
    for (int i = 0; i < d->buffer_count; i++) {
      EXPECT_EQ(d->buffers[i].id, c.bufferId) << i;
      EXPECT_EQ(d->buffers[i].value_type, 3) << i;
      EXPECT_EQ(d->buffers[i].arg_b, c.displayLast) << i;
    }
    const std::vector<std::string> calls = export_calls();
    // An ASSERT, because the next check reads calls[0]. The daily and feeder bars must not export
    // at all.
    ASSERT_EQ(calls.size(), c.exports ? 1u : 0u);
    if (c.exports) {
      // rfind with position 0 tests for a prefix. For the spectrum the call has to begin with
      // "add_to_protocol_ini 0 1 ["; what follows the bracket is left open.
      EXPECT_EQ(calls[0].rfind("add_to_protocol_ini 0 " + std::to_string(c.prepKind) + " [", 0), 0u);
    }
    // The next front end opens a panel of its own (the fixture frees them all).
    graph_state.icon_graphpanel[1] = 0;
  }
}
