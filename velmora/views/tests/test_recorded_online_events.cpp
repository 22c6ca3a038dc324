// The online event list of a recorder measuring a lasting dip (see
// recorded_events/README.md): its GETEVENTS reply and online event file as
// the program's emulation gave them while the measurement ran, handed to
// the list through the mailbox stand-in and the recorder's share. The dip
// on phase 1 at 115 V and the three-phase event the merge adds to it are
// listed once each, with the duration the file holds (decoded by Python).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "command_output.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "evaluation/evaluation_forward.h"
#include "event_list_fixture.h"
#include "graph/table_panel_ids.h"
#include "graph/table_window.h"
#include "online/online_panel.h"
#include "shell/tests/service_doubles.h"
#include "shell/vlm695.h"
#include "views/ereign.h"

namespace {

const std::string kKept = std::string(EVALUATION_TEST_DIR) + "/recorded_events/online";
const double kDipVolts = 115.0;

int parsed_online_unc(int, const char *reply) { return get_online_UNC(reply); }

std::string run(const std::string &command) { return pq_test::CommandOutput(command); }

class RecordedOnlineEvents : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    installBuiltMessages();
    std::filesystem::create_directories(file("rec"));
    writeFile(file("rec/00000001.rt"), readFile(kKept + "/00000001.rt"));
    WriteAppIniFile("Shares", "EVREC", file("rec").c_str(), 0);
    connectAs(4, "\\\\EVREC");  // a second-generation recorder: 28-byte records
    static const EvalForwardRow rows[] = {
        {0, "get_online_UNC", nullptr, nullptr, nullptr, nullptr, parsed_online_unc, nullptr},
    };
    EvalForward_Register(rows, 1);
    messystemflag = 2;
    Standins_SetMailboxReply(readFile(kKept + "/getevents_reply.txt").c_str());
  }
  void TearDown() override {
    if (TableForUpdate > 0) {
      DiscardPanel(TableForUpdate);
      TableWindow_ResetForTests();
    }
    Standins_SetMailboxReply("");
    messystemflag = 0;
    EventListTest::TearDown();
  }
  int row_of(const std::string &tag) const {
    const std::vector<std::string> values = rowValues();
    for (size_t i = 0; i < values.size(); i++)
      if (values[i].rfind("event_ID_" + tag + " ", 0) == 0) return static_cast<int>(i);
    return -1;
  }
};

// Kind, channel and duration (end - begin, to the 2^-32 s) of every record
// of the online event file, by Python struct.
struct FileEvent {
  char kind;
  int channel;
  double duration, volts;
};

std::vector<FileEvent> file_events() {
  const std::string out = run(
      "python3 -c 'import struct, sys\nd = open(sys.argv[1], \"rb\").read()\nfor i in range(len(d) // 28):\n"
      "    bs, bf, k, ch, _, _, es, ef, fl, v = struct.unpack_from(\"<IIBBBBIIIf\", d, 28 * i)\n"
      "    print(chr(k), ch, repr((es - bs) + (ef - bf) / 2 ** 32), repr(v ** 0.5))' '" +
      kKept + "/00000001.rt'");
  std::vector<FileEvent> events;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    FileEvent e{};
    if (std::sscanf(out.substr(at, end - at).c_str(), " %c %d %lf %lf", &e.kind, &e.channel, &e.duration, &e.volts) ==
        4)
      events.push_back(e);
    at = end + 1;
  }
  return events;
}

}  // namespace

TEST_F(RecordedOnlineEvents, TheRunningDipIsListedOnPhaseOneAt115Volts) {
  const std::vector<FileEvent> expected = file_events();
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected[0].kind, 'E');
  EXPECT_EQ(expected[0].channel, 1);
  EXPECT_EQ(expected[1].kind, 'F') << "the merge's three-phase dip";
  EXPECT_EQ(expected[1].channel, 33);
  for (const FileEvent &e : expected) EXPECT_NEAR(e.volts, kDipVolts, 0.1);

  ASSERT_EQ(eig_prep(buffer_, 0, 0), 0);
  EXPECT_EQ(buffer_->file_type_kind, 15);
  EXPECT_EQ(messystemflag, 0) << "the reply's measuring system";
  EXPECT_EQ(count("event_ID_E "), 1);
  EXPECT_EQ(count("event_ID_3P_E "), 1);
  EXPECT_EQ(count("event_ID_U "), 0);
  ASSERT_GE(row_of("E"), 0);
  EXPECT_EQ(rows()[row_of("E")].rfind("Dips (E)", 0), 0u) << rows()[row_of("E")];
  EXPECT_EQ(rows()[row_of("E")].substr(29), " 1");

  // The event table of the dip row: phase 1, 115 V, the file's duration.
  CheckListItem(events_, 2, row_of("E"), 1);
  show_events(events_, 0, EVENT_COMMIT, buffer_, 0, 0);
  const int table = TableForUpdate;
  ASSERT_GT(table, 0);
  int n = 0;
  GetNumTableRows(table, kTableControl, &n);
  ASSERT_EQ(n, 1);
  char label[64] = "", duration[64] = "", value[64] = "";
  GetTableCellVal(table, kTableControl, MakePoint(2, 1), label);
  GetTableCellVal(table, kTableControl, MakePoint(4, 1), duration);
  GetTableCellVal(table, kTableControl, MakePoint(5, 1), value);
  EXPECT_NE(std::string(label).find("L1"), std::string::npos) << label;
  for (char *c : {duration, value})
    for (char *p = c; *p; p++)
      if (*p == ',') *p = '.';
  EXPECT_NEAR(std::atof(value), kDipVolts, 0.1) << value;
  char *unit = nullptr;
  const double shown = std::strtod(duration, &unit);
  while (unit && *unit == ' ') unit++;
  ASSERT_STREQ(unit, "s") << duration;
  EXPECT_NEAR(shown, expected[0].duration, 0.01) << duration;
}
