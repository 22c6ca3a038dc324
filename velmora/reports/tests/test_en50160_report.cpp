// The EN 50160 report document: its table cells from given kernel results
// against the limits of the shipped definition, the header texts, and the
// report files written from the shipped templates (read back as text, and
// the rich-text one converted by LibreOffice).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "reports/en50160_report.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"

namespace {

// The shipped definition's entries (key line, then its values up to the next key).
DefEntries shippedDefinition() {
  // Opened in binary so the "\r" of each "\r\n" survives on any platform and is taken off by hand
  // below. If the file can't be opened, the first getline fails and the list comes back empty.
  std::ifstream in(pq_joined_path(VELMORA_CONFIG_DIR, "/ini7140.def"), std::ios::binary);
  DefEntries entries;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and section lines are passed over without closing the current entry: a value that
    // follows one still belongs to the last key read.
    if (line.empty() || line[0] == '[') continue;
    // The first character decides: a letter or underscore starts a key, anything else (digit,
    // sign, quote) is a value. A text value therefore has to stand in quotes, or it would be read
    // as a key. The cast is needed because isalpha is undefined for a negative char.
    bool key = std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_';
    if (key) {
      entries.push_back({line, {}});
    } else if (!entries.empty()) {
      // Quotes come off only as a pair, so "" becomes an empty value and a single quote character
      // stays as it is. Values ahead of the first key have no entry to go to and are dropped.
      std::string v = line;
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      entries.back().second.push_back(v);
    }
  }
  return entries;
}

// Replaces the values of the first entry with this key, or appends a new entry at the end. This
// changes the list alone; the report sees the change after useDefinition().
void setEntry(DefEntries *entries, const std::string &key, const std::vector<std::string> &values) {
  for (auto &e : *entries)
    if (e.first == key) {
      e.second = values;
      return;
    }
  entries->push_back({key, values});
}

// Returns straight after the erase, because erasing from the vector invalidates the iterator the
// loop would go on with. A key that is not in the list is no error.
void dropEntry(DefEntries *entries, const std::string &key) {
  for (auto it = entries->begin(); it != entries->end(); ++it)
    if (it->first == key) {
      entries->erase(it);
      return;
    }
}

// Holds the cells of one table writing, keyed like "T5,2,1" (table, row, column) or by a name such
// as "Note3" or "opt95". The handle is made in the constructor and freed in the destructor. A copy
// would hold the same handle and free it again, so a Cells is passed by pointer, as in write().
struct Cells {
  KeyedCollection c = nullptr;
  Cells() { Collection_New(&c); }
  ~Cells() { std::free(c); }
  std::string operator[](const char *key) { return Collection_ReadItem(&c, key); }
  // Looks through the keys themselves, so that a test can tell a cell that was not written from
  // one written with an empty text. The collection counts from 1, hence the loop up to and
  // including the count.
  bool hasKey(const std::string &key) {
    for (int i = 1; i <= Collection_Counts(&c); ++i)
      if (key == Collection_ReadKey(&c, i)) return true;
    return false;
  }
  bool anyOfTable(int table) {
    // The comma belongs to the prefix: with "T1" alone, a cell such as "T11,2,1" would count as
    // one of table 1.
    std::string prefix = "T" + std::to_string(table) + ",";
    for (int i = 1; i <= Collection_Counts(&c); ++i)
      if (std::strncmp(Collection_ReadKey(&c, i), prefix.c_str(), prefix.size()) == 0) return true;
    return false;
  }
};

// In the order of the channel index of the results: 0 to 2 are the phases, 3 is N. The table cells
// carry them as column or row heads, for instance "T1,1,2" for L1 and "T14,0,4" for N.
const char kCaptions[4][kEn50160CaptionSize] = {"L1", "L2", "L3", "N"};

// Every result computed and well inside its limits.
En50160TableResults compliant() {
  En50160TableResults r;
  // Clearing comes first so that a field not set below has the cleared state and no leftover
  // memory. The event fields are among those; the event test switches them on itself.
  EN50160_ClearTableResults(&r);
  r.harmonics = true;
  for (int p = 0; p < 3; ++p) {
    r.thdShare[p] = 100.0f;
    for (int h = 0; h < 25; ++h) r.harmonicShare[p][h] = 100.0f, r.p95[p][h] = 0.5f, r.maximum[p][h] = 0.8f;
    r.flickerShare[p] = 100.0f, r.plt95[p] = 0.4f, r.pltMax[p] = 0.6f;
    r.slow95[p] = r.slow100[p] = 100.0f;
    // Index 0 is the upper value and index 1 the lower one. At 230 V the 95 % pair 235 / 226 lies
    // inside 207 to 253 V, and the extremes 240 / 220 lie inside 195.5 to 253 V, so neither pair
    // is marked.
    r.slowValues95[p][0] = 235.0f, r.slowValues95[p][1] = 226.0f, r.slowExtremes[p][0] = 240.0f;
    r.slowExtremes[p][1] = 220.0f;
    r.rapid[p] = 100.0f;
  }
  r.unbalance = 100.0f, r.unbalance95 = 0.5f, r.unbalanceMax = 0.9f;
  r.freq95Share = r.freq100Share = 100.0f;
  r.freqMax = 50.1f, r.freqMin = 49.9f, r.freqUp = 50.05f, r.freqLow = 49.95f;
  return r;
}

class En50160ReportTest : public En50160Test {
 protected:
  // Prepares a report that can be written from start to end: the shipped definition in buffer 0,
  // the folders for the output, and the shipped templates as source. The base class goes first
  // here and last in TearDown, so this part works within what the base has set up.
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    // Read again for each test, as googletest makes a new fixture object for each; a test may
    // change definition_ without touching the next one.
    definition_ = shippedDefinition();
    useDefinition();
    messystemflag = 0;
    mkdir(file("temp").c_str(), 0755);
    mkdir(file("archive").c_str(), 0755);
    // The Word report and its instruction file go to the temp folder, the ASCII and Excel reports
    // to the archive folder. The third path is where the templates are looked for; the fallback
    // test points it at an empty folder.
    WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_ArchivePath", file("archive").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
    // A Windows path with a blank in it, so the header has to part folder and file name at the
    // last backslash, and the rich-text report has backslashes to escape.
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", "C:\\Mess daten\\week\\ini7140.def");
  }
  void TearDown() override {
    // The name is a global that outlives the fixture, so it is emptied for whatever test runs
    // next.
    g_DefFileName[0] = '\0';
    En50160Test::TearDown();
  }
  // Has to be called after each change of definition_: the report reads its limits from the
  // current definition buffer, not from this list.
  void useDefinition() {
    install(0, definition_);
    SetDefDataCurrentBuffer(0);
  }
  // Goes straight from results to cells, without a record, a panel or a template, so a table test
  // can set a single result and look at a single cell.
  void write(const En50160TableResults &r, Cells *cells, int kind) {
    EN50160_WriteTables(r, kCaptions, &cells->c, kind);
  }
  // A record of n ten-minute stamps from `first` on (seconds, or ticks
  // when fileId is empty), optionally without one.
  en50160_datastruct *stampRecord(int n, std::uint32_t first, bool seconds, int missing = -1) {
    en50160_datastruct *record = EN50160_NewRecord();
    // Kept in the fixture's list from the start; no test releases a record itself.
    records_.push_back(record);
    if (seconds) std::strcpy(record->fileId, "EN50160");
    std::vector<std::uint32_t> stamps;
    for (int i = 0; i < n; ++i) {
      // Leaving out a stamp in the middle makes a gap within the span. Leaving out the first or
      // the last would shorten the span instead, and the coverage would still be full.
      if (i == missing) continue;
      // Computed in double, then brought to 32 bits. In ticks, 600 s becomes 10923.89 and is
      // rounded to 10924. A start in seconds since 1900 would not fit 32 bits once turned into
      // ticks, so the tick records start at 600.
      double t = first + 600.0 * i;
      stamps.push_back(seconds ? static_cast<std::uint32_t>(t)
                               : static_cast<std::uint32_t>(std::llround(t * 18.20648193)));
    }
    // The vector's memory ends with this function, so the stamps go into a block of their own for
    // the record. Slot 0 is the time slot; its count is the number of stamps present, and 4 is the
    // size of one element in bytes.
    auto *data = static_cast<std::uint32_t *>(std::malloc(stamps.size() * 4));
    std::memcpy(data, stamps.data(), stamps.size() * 4);
    record->slotCount = 1;
    EN50160_SetDataSlot(record, 0, static_cast<int>(stamps.size()), 4, data);
    return record;
  }
  // "label: value" lines of the ASCII report.
  std::map<std::string, std::string> asciiFields(const std::string &path) {
    std::map<std::string, std::string> fields;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Splits at the first colon, so a value may hold further ones: "Folder: C:\Mess daten\week\"
      // gives the key "Folder" and keeps the drive's colon. Leading blanks go on both sides,
      // trailing ones stay, and a label that occurs twice keeps its last value.
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string key = line.substr(0, colon), value = line.substr(colon + 1);
      key.erase(0, key.find_first_not_of(' '));
      value.erase(0, value.find_first_not_of(' '));
      fields[key] = value;
    }
    return fields;
  }

  DefEntries definition_;
};

// ---- Cells.

TEST_F(En50160ReportTest, LimitCellsFollowTheShippedDefinition) {
  Cells cells;
  // The limits are the definition's percentages applied to the nominal values: 90 % and 110 % of
  // 230 V give 207.00 and 253.00, 85 % gives 195.50, and 99 % of 50 Hz gives 49.500. Voltages show
  // two decimals, frequencies three.
  write(compliant(), &cells, kReportAscii);
  const std::pair<const char *, const char *> expected[] = {
      {"T5,2,1", "207.00 - 253.00"}, {"T5,3,1", "195.50 - 253.00"}, {"T10,2,1", "49.500 - 50.500"},
      {"T10,3,1", "47.000 - 52.000"}, {"T15,2,1", "50.500"},         {"T15,5,1", "47.000"},
      {"T3,2,1", "0.00 - 1.00"},     {"T8,2,1", "0.00 - 2.00"},     {"T1,3,1", "0.00 - 8.00"},
      {"T1,7,1", "0.00 - 2.00"},     {"T1,10,1", "0.00 - 6.00"},    {"T7,2,1", "11.50"},
      {"T6,4,1", "195.50"},          {"T2,9,1", "0.00 - 2.00"},     {"T1,1,2", "L1"},
      {"T2,7,7", "L3"},
  };
  for (const auto &e : expected) EXPECT_EQ(cells[e.first], e.second) << e.first;
}

TEST_F(En50160ReportTest, SharesBelowTheirRequirementAreRedInTheKindsForm) {
  // One spoiled result and the one cell it should show in. The lambdas capture nothing, so they
  // convert to plain function pointers and the table can stay a constant array.
  struct Case {
    const char *what;
    void (*change)(En50160TableResults *);
    const char *key;
    const char *word, *text;  // kind 2 and kind 0
  };
  // A requirement is met at its exact value: a share of 95.00 is unmarked, 94.99 is marked. A 95 %
  // value is also marked through its share: 3.00 is below the THD limit of 8 but turns red because
  // the share is 90. The arrays differ in their start: p95[p][0] is the THD and p95[p][1] order 2,
  // while harmonicShare[p][0] is order 2 already. As a float, 1.005 lies just below that value and
  // so prints as 1.00.
  const Case cases[] = {
      {"THD share 94.99", [](En50160TableResults *r) { r->thdShare[1] = 94.99f; }, "T1,3,3", "{\\cf6 94.99}",
       "94.99*"},
      {"THD share 95.00", [](En50160TableResults *r) { r->thdShare[1] = 95.0f; }, "T1,3,3", "95.00", "95.00"},
      {"100 % share 99.99", [](En50160TableResults *r) { r->slow100[1] = 99.99f; }, "T5,3,3", "{\\cf6 99.99}",
       "99.99*"},
      {"95 % value under a THD share of 90",
       [](En50160TableResults *r) { r->thdShare[0] = 90.0f, r->p95[0][0] = 3.0f; }, "T2,4,2", "{\\cf6 3.00}",
       "3.00*"},
      {"order 2 share 80 marks its 95 % value",
       [](En50160TableResults *r) { r->harmonicShare[2][0] = 80.0f, r->p95[2][1] = 2.5f; }, "T2,9,4",
       "{\\cf6 2.50}", "2.50*"},
      {"Plt 95 % above the limit", [](En50160TableResults *r) { r->plt95[0] = 1.2f; }, "T4,1,2", "{\\cf6 1.20}",
       "1.20*"},
      {"upper 95 % voltage above 253 V", [](En50160TableResults *r) { r->slowValues95[2][0] = 254.0f; }, "T6,5,4",
       "{\\cf6 254.00}", "254.00*"},
      {"minimum below 195.5 V", [](En50160TableResults *r) { r->slowExtremes[0][1] = 195.0f; }, "T6,3,5",
       "{\\cf6 195.00}", "195.00*"},
      {"maximum rounded to two decimals", [](En50160TableResults *r) { r->maximum[0][0] = 1.005f; }, "T2,4,5",
       "1.00", "1.00"},
      {"frequency above 52 Hz", [](En50160TableResults *r) { r->freqMax = 52.1f; }, "T15,3,3", "{\\cf6 52.100}",
       "52.100*"},
      {"unbalance 95 % above 2", [](En50160TableResults *r) { r->unbalance95 = 2.5f; }, "T9,2,2", "{\\cf6 2.50}",
       "2.50*"},
  };
  for (const Case &c : cases) {
    // Fresh results for each case, so one change can't hide or cause another. Both kinds are
    // written from the same results; they differ in how a mark looks: a colour group in rich text,
    // a trailing asterisk in plain text.
    En50160TableResults r = compliant();
    c.change(&r);
    Cells word, text;
    write(r, &word, kReportWord);
    write(r, &text, kReportAscii);
    EXPECT_EQ(word[c.key], c.word) << c.what;
    EXPECT_EQ(text[c.key], c.text) << c.what;
  }
}

TEST_F(En50160ReportTest, FrequencyOptionChoosesTheRequiredShare) {
  struct Case {
    const char *option;  // null: key missing
    const char *opt95, *cell;
  };
  // The share of 99.40 lies between the two possible requirements, so its mark shows which one was
  // applied. Only "1" asks for 99.5 %; "0", the unknown "2" and a missing key all mean 95 %.
  const Case cases[] = {{"1", "99.5%", "99.40*"}, {"0", "95%", "99.40"}, {"2", "95%", "99.40"}, {nullptr, "95%", "99.40"}};
  for (const Case &c : cases) {
    // The cases edit the same definition one after another. Setting replaces the value of the case
    // before, and the null case drops the key.
    if (c.option) {
      setEntry(&definition_, "FreqOption95", {c.option});
    } else {
      dropEntry(&definition_, "FreqOption95");
    }
    useDefinition();
    En50160TableResults r = compliant();
    r.freq95Share = 99.4f;
    Cells cells;
    write(r, &cells, kReportAscii);
    const char *shown = c.option ? c.option : "missing";
    EXPECT_EQ(cells["opt95"], c.opt95) << shown;
    EXPECT_EQ(cells["T10,2,2"], c.cell) << shown;
  }
}

TEST_F(En50160ReportTest, VoltageTableSharesOneResolution) {
  En50160TableResults r = compliant();
  Cells at230;
  write(r, &at230, kReportAscii);
  // Table 6 has a row for each phase, starting at row 3. Column 2 is the lower 95 % value, 4 the
  // upper one, 5 the minimum and 7 the maximum.
  EXPECT_EQ(at230["T6,3,2"], "226.00");
  EXPECT_EQ(at230["T6,5,7"], "240.00");
  // With 57.7 V the largest voltage of the table falls below 100, and the cells gain a decimal:
  // 56.5 becomes "56.500" where 226 was "226.00". The lower 100 % limit is now 85 % of 57.7, about
  // 49.05 V, so the minimum of 5.5 V carries a mark.
  setEntry(&definition_, "nominalVoltage", {"57.7"});
  useDefinition();
  for (int p = 0; p < 3; ++p) {
    r.slowValues95[p][0] = 58.9f, r.slowValues95[p][1] = 56.5f, r.slowExtremes[p][0] = 60.25f;
    r.slowExtremes[p][1] = 5.5f;
  }
  Cells at57;
  write(r, &at57, kReportAscii);
  EXPECT_EQ(at57["T6,3,2"], "56.500");
  EXPECT_EQ(at57["T6,5,5"], "60.250");
  // 5.5 V alone would take four decimals: the table's largest value decides.
  EXPECT_EQ(at57["T6,3,5"], "5.500*");
}

TEST_F(En50160ReportTest, EventTablesShowValuesAtTheirOwnMagnitude) {
  En50160TableResults r = compliant();
  // The first index of count and duration is the kind, the second the channel: kind 0 fills table
  // 11, kind 1 table 12, then 13 and 14. The extremes have arrays of their own, as just the first
  // two kinds have one.
  r.events = true;
  r.largestU[0] = 253.4f, r.largestU[1] = 0.05f, r.largestU[2] = 0.0f, r.largestU[3] = 0.0f;
  r.smallestE[0] = 180.0f;
  for (int i = 1; i < 4; ++i) r.smallestE[i] = 0.0f;
  r.count[0][0] = 3, r.count[1][0] = 2;
  r.duration[0][0] = 75.0;
  Cells cells;
  write(r, &cells, kReportAscii);
  EXPECT_EQ(cells["T11,2,1"], "253.40");
  EXPECT_EQ(cells["T11,1,1"], "3");
  EXPECT_EQ(cells["T12,2,1"], "180.00");
  EXPECT_EQ(cells["T14,0,4"], "N");
  EXPECT_FALSE(cells["T11,3,1"].empty());
  // Tables 13 and 14 have no row for an extreme, so the duration moves up to row 2 and a row 3
  // must not exist.
  EXPECT_TRUE(cells.hasKey("T13,2,3"));
  EXPECT_FALSE(cells.hasKey("T13,3,1"));
  // A channel without events of the kind has no extreme and no duration:
  // "---", not a value of 0 V nor "0.000us", and each table says why once.
  r.count[0][1] = 1, r.duration[0][1] = 0.5;
  // Channel 2 now has an event, so its extreme of 0.05 V is shown, scaled to its own size as
  // "50.000e-3" although 253.40 stands beside it in the same row.
  Cells some;
  write(r, &some, kReportAscii);
  EXPECT_EQ(some["T11,2,2"], "50.000e-3");
  // The reason stands on a line of its own, with its own line end.
  const std::string why = std::string("  ---: ") + LRST(13.161f) + "\r\n";
  // The cells of a channel without events, one such channel for each table. A null extreme marks
  // the tables without that row; its expected text is null too and is not compared.
  struct Case {
    const char *count, *extreme, *duration, *note;
    const char *want[4];
  } cases[] = {
      {"T11,1,4", "T11,2,4", "T11,3,4", "Note11", {"0", "---", "---", why.c_str()}},
      {"T12,1,2", "T12,2,2", "T12,3,2", "Note12", {"0", "---", "---", why.c_str()}},
      {"T13,1,1", nullptr, "T13,2,1", "Note13", {"0", nullptr, "---", why.c_str()}},
      {"T14,1,3", nullptr, "T14,2,3", "Note14", {"0", nullptr, "---", why.c_str()}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(some[c.count], c.want[0]) << c.count;
    if (c.extreme) {
      EXPECT_EQ(some[c.extreme], c.want[1]) << c.extreme;
    }
    EXPECT_EQ(some[c.duration], c.want[2]) << c.duration;
    EXPECT_EQ(some[c.note], c.want[3]) << c.note;
  }
  // Every channel with events: no note.
  for (int kind = 0; kind < 4; ++kind)
    for (int c = 0; c < 4; ++c) r.count[kind][c] = 1, r.duration[kind][c] = 1.0;
  Cells all;
  write(r, &all, kReportAscii);
  // Checked by key, not by an empty text: with nothing to explain, the note must not be written at
  // all.
  for (const char *note : {"Note11", "Note12", "Note13", "Note14"}) EXPECT_FALSE(all.hasKey(note)) << note;

  // The counts and durations are still in r; switching events off alone has to keep all four
  // tables empty.
  r.events = false;
  Cells none;
  write(r, &none, kReportAscii);
  for (int t = 11; t <= 14; ++t) EXPECT_FALSE(none.anyOfTable(t)) << t;
}

// Long-term flicker needs two hours: a phase without a Plt value reads
// "---" in both flicker tables, with the reason once below each, on a line
// of its own as each kind writes one; the workbook keeps mark and reason in
// cells of their own.
TEST_F(En50160ReportTest, FlickerWithoutPltReadsDashesWithTheReason) {
  En50160TableResults r = compliant();
  // The value -999.99 stands for "no result". Set for the second phase in all three flicker
  // fields, it shows in columns 3 and 6. The first phase's cells in columns 2 and 5 are checked as
  // well, so that the dashes don't spread to a neighbour.
  r.flickerShare[1] = r.plt95[1] = r.pltMax[1] = -999.99f;
  // Taken from the program's messages, so rewording the reason does not break this test; what is
  // fixed here is the frame each kind puts around it.
  const std::string why = LRST(13.160f);
  for (int kind : {kReportAscii, kReportExcel, kReportWord}) {
    Cells cells;
    write(r, &cells, kind);
    for (const char *key : {"T3,2,3", "T4,1,3", "T4,1,6"}) EXPECT_EQ(cells[key], "---") << kind << " " << key;
    EXPECT_NE(cells["T3,2,2"], "---") << kind;
    EXPECT_NE(cells["T4,1,5"], "---") << kind;
    const std::string note = kind == kReportExcel  ? "---;" + why + "\r\n"
                             : kind == kReportWord ? "\\pard ---: " + why + "\\par\r\n"
                                                   : "  ---: " + why + "\r\n";
    EXPECT_EQ(cells["Note3"], note) << kind;
    EXPECT_EQ(cells["Note4"], note) << kind;
  }
  Cells whole;
  write(compliant(), &whole, kReportAscii);
  // Here too the notes must be missing by key: compliant() gives a flicker value to each phase.
  EXPECT_FALSE(whole.hasKey("Note3"));
  EXPECT_FALSE(whole.hasKey("Note4"));
}

TEST_F(En50160ReportTest, ResultsNotComputedReadAsDashes) {
  // A record without the frequency groups: the share kernels leave their
  // result alone, which must not show the unbalance step's value.
  en50160_datastruct *record = stampRecord(6, 600, true);
  // The record has its time stamps in slot 0 and no measured values, and goes through the real
  // computation, unlike the other table tests. Nothing is preset in the results, so the dashes
  // below show what the computation leaves for a kernel that had no data.
  record->panel = reportPanel();
  SetCtrlAttribute(record->panel, 8, ATTR_DIMMED, 1);
  En50160TableResults r;
  EN50160_ComputeTableResults(record, &r);
  Cells cells;
  write(r, &cells, kReportAscii);
  EXPECT_EQ(cells["T10,2,2"], "---");
  EXPECT_EQ(cells["T10,3,2"], "---");
  // The voltage kernel cleared its shares and counted nothing: 0, and red.
  EXPECT_EQ(cells["T5,2,2"], "0.00*");
  EXPECT_FALSE(cells.anyOfTable(1));
  EXPECT_FALSE(cells.anyOfTable(2));
  EXPECT_FALSE(cells.anyOfTable(11));

  // A limit the definition lacks: its limit cell is "---", not a neighbour's value.
  dropEntry(&definition_, "Vsymlim");
  useDefinition();
  Cells noLimit;
  write(compliant(), &noLimit, kReportAscii);
  EXPECT_EQ(noLimit["T8,2,1"], "---");
  EXPECT_EQ(noLimit["T9,2,2"], "0.50");
}

TEST_F(En50160ReportTest, RichTextEscapesOutsideText) {
  // Braces and the backslash are control characters in rich text and get a backslash in front; a
  // byte above 127 is written as \' and its two hex digits, so 0xE9 becomes \'e9. The plain-text
  // kind passes the same bytes through unchanged.
  EXPECT_EQ(EN50160_ReportText(kReportWord, "{a}\\b \xe9"), "\\{a\\}\\\\b \\'e9");
  EXPECT_EQ(EN50160_ReportText(kReportAscii, "{a}\\b \xe9"), "{a}\\b \xe9");
  Cells cells;
  // The text is escaped first and the colour group put around it afterwards. The other way round,
  // the group's own braces would be escaped and printed.
  En50160_Tabelle_StringEinfuegen(11, 0, 1, kCellRed, "{x}", &cells.c, kReportWord);
  EXPECT_EQ(cells["T11,0,1"], "{\\cf6 \\{x\\}}");
}

// ---- Header texts.

TEST_F(En50160ReportTest, CoverageCountsPresentIntervalsOfTheSpan) {
  // Above the range of a signed 32-bit number, so the stamps have to stay unsigned throughout.
  const std::uint32_t monday = 3942345600u;  // 2024-12-02 00:00 in seconds since 1900
  EXPECT_EQ(EN50160_CoverageText(stampRecord(1008, monday, true)), "100.00%");
  // The span counts both ends: 1008 stamps lie 1007 steps apart and make 1008 intervals. With one
  // left out in the middle, 1007 of 1008 is 99.90 %.
  EXPECT_EQ(EN50160_CoverageText(stampRecord(1008, monday, true, 500)), "99.90%");
  // Ticks: 18.20648193 per second, each stamp truncated to whole seconds.
  EXPECT_EQ(EN50160_CoverageText(stampRecord(1008, 600, false)), "100.00%");
  // 143 of 144 intervals present give 99.31 %, now with stamps that have been through the rounding
  // to ticks.
  EXPECT_EQ(EN50160_CoverageText(stampRecord(144, 600, false, 10)), "99.31%");
  // Two stamps are the shortest span used here: one step of 600 s makes two intervals, both
  // present.
  EXPECT_EQ(EN50160_CoverageText(stampRecord(2, 600, true)), "100.00%");
}

TEST_F(En50160ReportTest, FirmwareTextFromBothVersionForms) {
  // The fields are separated by semicolons. In the first form the label and the version are fields
  // of their own and the build is left out. In the second the number after "V." and the next field
  // are joined to 2.15, with a blank behind. An empty text gives two blanks, not an empty string.
  const std::pair<const char *, const char *> cases[] = {
      {"CV2;Firmware Version;3.12;build 7", "Firmware Version 3.12"},
      {"CV2;Firmware  V.2;15", "Version 2.15 "},
      {"", "  "},
  };
  for (const auto &c : cases) EXPECT_EQ(EN50160_FirmwareText(c.first), c.second) << c.first;
}

TEST_F(En50160ReportTest, DescriptionLinesSplitIntoLabelAndText) {
  struct Case {
    const char *description;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // The separator between lines is a backslash followed by "n", two characters, not a line feed. A
  // colon stays with its label, an "@" does not, and what follows a second "@" is dropped. A first
  // line without a separator is labelled "description", a later one gets no label. There is room
  // for ten lines, so the eleventh ("k:11") is lost.
  const Case cases[] = {
      {"Customer: Miller \\nSite:  Main street 4", {{"Customer:", "Miller"}, {"Site:", "Main street 4"}}},
      {"Feeder@ North @ ignored", {{"Feeder", "North"}}},
      {"plain text\\nmore text", {{"description", "plain text"}, {"", "more text"}}},
      {"a:1\\nb:2\\nc:3\\nd:4\\ne:5\\nf:6\\ng:7\\nh:8\\ni:9\\nj:10\\nk:11",
       {{"a:", "1"}, {"b:", "2"}, {"c:", "3"}, {"d:", "4"}, {"e:", "5"}, {"f:", "6"}, {"g:", "7"}, {"h:", "8"},
        {"i:", "9"}, {"j:", "10"}}},
  };
  for (const Case &c : cases) {
    std::string labels[10], texts[10];
    EN50160_DescriptionLines(c.description, labels, texts);
    // Goes through all ten places, not just the expected ones: those behind the last line must be
    // empty.
    for (size_t i = 0; i < 10; ++i) {
      std::string label = i < c.lines.size() ? c.lines[i].first : "";
      std::string text = i < c.lines.size() ? c.lines[i].second : "";
      EXPECT_EQ(labels[i], label) << c.description << " line " << i + 1;
      EXPECT_EQ(texts[i], text) << c.description << " line " << i + 1;
    }
  }
}

// ---- Report files.

TEST_F(En50160ReportTest, AsciiReportShowsHeaderAndLimitPlaceholders) {
  // Entries to set, keys to drop and the header lines expected afterwards, looked up by their
  // label in the ASCII template.
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::vector<std::string>>> set;
    std::vector<std::string> drop;
    std::map<std::string, std::string> expect;
  };
  // A value that doesn't apply reads "---": with line-to-line measurement the 400 V move to the
  // line row and the phase row is dashed, and the hysteresis appears with device type 4. Without
  // VFall100 the lower 100 % limit takes over the dip threshold's 90 %, while a missing swell
  // threshold or event count has no substitute and reads "---".
  const Case cases[] = {
      {"shipped",
       {},
       {},
       {{"Nominal voltage (phase)", "230.00V"}, {"Nominal voltage (line)", "---"}, {"Hysteresis", "---"},
        {"Flagging", "---"}, {"Lower limit 100 %", "85.00%"}, {"Frequency 95 % min", "99.00%"},
        {"Events per year", "100"}, {"Folder", "C:\\Mess daten\\week\\"}, {"Definition file", "ini7140.def"},
        {"10-minute intervals present", "100.00%"}}},
      {"line to line",
       {{"FLICKER_HARM_VERKETTET", {"1"}}, {"nominalVoltage", {"400"}}},
       {},
       {{"Nominal voltage (phase)", "---"}, {"Nominal voltage (line)", "400.00V"}}},
      {"second generation",
       {{"DeviceType", {"4"}}, {"Hysteresis", {"2"}}, {"ApplyFlagging", {"1"}}},
       {},
       {{"Hysteresis", "2.00%"}}},
      {"missing keys",
       {},
       {"SwellThreshold", "VFall100", "Eventlim"},
       {{"Swell threshold", "---"}, {"Dip threshold", "90.00%"}, {"Lower limit 100 %", "90.00%"},
        {"Events per year", "---"}}},
  };
  for (const Case &c : cases) {
    // Read anew for each case, since the one before has set or dropped entries in it.
    definition_ = shippedDefinition();
    for (const auto &s : c.set) setEntry(&definition_, s.first, s.second);
    for (const auto &d : c.drop) dropEntry(&definition_, d);
    useDefinition();
    char path[260] = "";
    // A full week of stamps, which gives the 100.00% of intervals present. Each case writes a file
    // of the same name, so it has to be read before the next case runs.
    ASSERT_EQ(EN50160_Protokoll(kReportAscii, 0, path, stampRecord(1008, 600, true)), 0) << c.what;
    EXPECT_EQ(std::string(path), file("archive") + "/EN50160_Protocol.txt");
    auto fields = asciiFields(path);
    // A label missing from the report yields an empty text here, so a match with a non-empty value
    // also shows that the line exists.
    for (const auto &e : c.expect) EXPECT_EQ(fields[e.first], e.second) << c.what << ": " << e.first;
  }
}

TEST_F(En50160ReportTest, FlaggingStateOfTheSecondGeneration) {
  // Two texts that can't be confused, in place of the program's own messages 13.149 and 13.150.
  useMessages({"13.149\tflagged in", "13.150\tflagged out"});
  for (const char *apply : {"0", "1"}) {
    setEntry(&definition_, "DeviceType", {"4"});
    setEntry(&definition_, "ApplyFlagging", {apply});
    useDefinition();
    char path[260] = "";
    ASSERT_EQ(EN50160_Protokoll(kReportAscii, 0, path, stampRecord(6, 600, true)), 0);
    // The expected text follows use_flagged_data(), the function the program itself asks, so the
    // report must say the same as that function for either setting.
    std::string expected = use_flagged_data() == 1 ? "flagged in" : "flagged out";
    EXPECT_EQ(asciiFields(path)["Flagging"], expected) << apply;
  }
}

TEST_F(En50160ReportTest, TemplateFallsBackToEnglishAndFailsWithoutIt) {
  WriteAppIniFile("LANGUAGE", "CurrentLanguageKey", " deu ", 1);
  char path[260] = "";
  // Emptied here so that the popups counted below come from this test alone. The fallback to the
  // English template must not raise one.
  cvi_test_clear_popups();
  EXPECT_EQ(EN50160_Protokoll(kReportWord, 0, path, stampRecord(6, 600, true)), 0);
  EXPECT_TRUE(cvi_test_popups().empty());
  EXPECT_EQ(access(path, R_OK), 0);

  mkdir(file("empty").c_str(), 0755);
  WriteAppIniFile("EXPORT", "Export_CommonMakroPath", file("empty").c_str(), 1);
  // Removed so that the check further down can tell whether the failing call has created the file.
  // It is no matter if there was none.
  std::remove(file("archive/EN50160_Protocol.txt").c_str());
  char untouched[260] = "unchanged";
  // With no template at all the call returns -1, leaves the caller's path buffer as it was, writes
  // no report and tells the user once.
  EXPECT_EQ(EN50160_Protokoll(kReportAscii, 0, untouched, stampRecord(6, 600, true)), -1);
  EXPECT_STREQ(untouched, "unchanged");
  EXPECT_NE(access(file("archive/EN50160_Protocol.txt").c_str(), F_OK), 0);
  EXPECT_EQ(cvi_test_popups().size(), 1u);
}

TEST_F(En50160ReportTest, EmptyRecordGivesTheTemplateWithEmptyFields) {
  // A new record without any stamps. The definition is still loaded, yet the header stays empty
  // rather than showing 230.00V or "---".
  en50160_datastruct *record = EN50160_NewRecord();
  records_.push_back(record);
  char path[260] = "";
  ASSERT_EQ(EN50160_Protokoll(kReportAscii, 0, path, record), 0);
  std::string text = readFile(path);
  // A placeholder stands between two "$", so no "$" left in the file means that each one was
  // replaced, if only by an empty text.
  EXPECT_EQ(text.find('$'), std::string::npos);
  EXPECT_EQ(asciiFields(path)["Nominal voltage (phase)"], "");
}

TEST_F(En50160ReportTest, WordReportWritesItsInstructionFile) {
  char path[260] = "";
  ASSERT_EQ(EN50160_Protokoll(kReportWord, 0, path, stampRecord(6, 600, true)), 0);
  EXPECT_EQ(std::string(path), file("temp") + "/TmpEN50160.rtf");
  // Three lines, each ending in a bare line feed: a marker, the path of the report and the path of
  // the picture that goes with it.
  std::string data = readFile(file("temp/TmpData.txt"));
  EXPECT_EQ(data, "{EN50160Export7200}\n" + file("temp") + "/TmpEN50160.rtf\n" + file("temp") + "/TmpEN50160.bmp\n");
  std::string rtf = readFile(path);
  // The folder from the header, with each backslash doubled by the rich-text escaping.
  EXPECT_NE(rtf.find("C:\\\\Mess daten\\\\week\\\\"), std::string::npos);
}

TEST_F(En50160ReportTest, ExcelReportHasOneCellPerField) {
  char path[260] = "";
  ASSERT_EQ(EN50160_Protokoll(kReportExcel, 0, path, stampRecord(6, 600, true)), 0);
  EXPECT_EQ(std::string(path), file("archive") + "/EN50160_Protocol.csv");
  std::string text = readFile(path);
  // The semicolon parts the cells. A header row ends after its value; the band's row goes on with
  // further cells, hence the semicolon behind 253.00.
  EXPECT_NE(text.find("Nominal voltage (phase);230.00V\r\n"), std::string::npos);
  EXPECT_NE(text.find("95 % band;207.00 - 253.00;"), std::string::npos);
}

// Every placeholder of the templates is one the report fills (or a table cell).
TEST_F(En50160ReportTest, TemplatesUseOnlyKnownPlaceholders) {
  const char *templates[] = {"EN50160_Word_eng.rtf", "EN50160_Excel_eng.txt", "EN50160_Ascii_eng.txt"};
  for (const char *name : templates) {
    std::string text = readFile(std::string(VELMORA_CONFIG_DIR) + "/" + name);
    ASSERT_FALSE(text.empty()) << name;
    size_t count = 0;
    // Placeholders open and close with "$", so an odd count means one of them is not closed and
    // would swallow the text up to the next. The keys looked for afterwards include cells from the
    // far end of several tables, to show that the tables reach that far.
    for (size_t at = 0; (at = text.find('$', at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count % 2, 0u) << name;
    for (const char *key : {"SoftWare", "FirmWare", "CopyRight", "FlaggingState", "CustDataLines", "FileName",
                            "FileDirectory", "StartTime", "EndTime", "DeltaTime", "intervals", "NominalVoltagePP",
                            "RapitVoltageChange", "Flicker", "opt95", "T1,30,4", "T2,32,7", "T6,6,1", "T15,5,3",
                            "T14,2,4", "Note3", "Note4", "Note11", "Note14"})
      EXPECT_NE(text.find(std::string(key) + "$"), std::string::npos) << name << " " << key;
  }
}

// The three templates number their tables 1 to 15 in the order they stand,
// with the same titles: the short interruptions (kind K, up to the
// boundary) before the long ones, as the event page names them.
TEST_F(En50160ReportTest, TemplatesNumberTheirTablesInOrderWithOneTitleEach) {
  // The cells each numbered table shows (the cell keys keep the kernels' numbering).
  const char *const firstCell[] = {"T1,3,1", "T2,4,1", "T3,2,1", "T4,1,1", "T5,2,1", "T6,3,1", "T7,2,1", "T8,2,1",
                                   "T9,2,1", "T10,2,1", "T15,2,1", "T11,1,1", "T12,1,1", "T13,1,1", "T14,1,1"};
  // Title number and cell number part ways after table 10: title 11 shows the cells of T15, and
  // titles 12 to 15 show T11 to T14.
  for (const char *name : {"EN50160_Word_eng.rtf", "EN50160_Excel_eng.txt", "EN50160_Ascii_eng.txt"}) {
    const std::string text = readFile(std::string(VELMORA_CONFIG_DIR) + "/" + name);
    EXPECT_EQ(En50160_TitleFaults(text), "") << name;
    for (int n = 1; n <= 15; ++n) {
      // The dot and blank behind the number keep "Table 1. " from matching "Table 10. ". Behind
      // the last table there is no next title, so next is npos and the rest of the text is
      // searched. A missing cell gives npos as well, which is not less than next, so the check
      // fails as it should.
      const size_t found = text.find("Table " + std::to_string(n) + ". ");
      const size_t next = text.find("Table " + std::to_string(n + 1) + ". ", found);
      EXPECT_LT(text.find(std::string(firstCell[n - 1]) + "$", found), next) << name << ": Table " << n;
    }
  }
}

// The rich-text template lays out what prints well: every table keeps
// together with its title (title and rows keep with the next paragraph, a
// paragraph that does not ends the keeping after the table and its
// reason), its heading rows lead it and repeat on a page it breaks to;
// the section titles keep with their first line, and the panel's picture
// follows on a page of its own below its caption.
TEST_F(En50160ReportTest, TheRichTextTemplateKeepsEachTableWholeWithItsTitleAndHeadings) {
  const std::string text = readFile(std::string(VELMORA_CONFIG_DIR) + "/EN50160_Word_eng.rtf");
  std::vector<std::string> lines;
  // Stepping two characters past each line end also finishes the loop after a last line without
  // one. A text that ends in "\r\n" adds no empty line, so the last entry is the closing brace in
  // either case.
  for (size_t at = 0, end; at < text.size(); at = end + 2) {
    end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  auto keeps = [](const std::string &line) { return line.find("\\keepn") != std::string::npos; };
  int tables = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("\\b Table ") == std::string::npos) continue;
    ++tables;
    // Nine characters hold "Table 12." and are used for the messages alone.
    const std::string title = lines[i].substr(lines[i].find("Table "), 9);
    EXPECT_TRUE(keeps(lines[i])) << title;
    int headings = 0, rows = 0;
    size_t j = i + 1;
    // Each row runs from a line starting with \trowd to a line that is just \row; rfind(..., 0) ==
    // 0 tests for the start of a line. Heading rows carry \trhdr and are allowed only before the
    // first other row.
    while (j < lines.size() && lines[j].rfind("\\trowd", 0) == 0) {
      const bool heading = lines[j].find("\\trhdr") != std::string::npos;
      EXPECT_TRUE(!heading || rows == 0) << title << ": a heading row after the table's rows";
      ++(heading ? headings : rows);
      // Each paragraph inside the row has to keep with the next; a single one that does not would
      // let a page break split the table there. If \row is missing, j runs past the end and the
      // assertion below reports it.
      for (++j; j < lines.size() && lines[j] != "\\row"; ++j) EXPECT_TRUE(keeps(lines[j])) << title << ": " << lines[j];
      ++j;
    }
    EXPECT_GE(headings, 1) << title;
    EXPECT_GE(rows, 1) << title;
    // A table that may need a reason has its note placeholder right behind the last row; the
    // paragraph that ends the keeping comes after it.
    if (j < lines.size() && lines[j].rfind("$Note", 0) == 0) ++j;
    ASSERT_LT(j, lines.size()) << title;
    EXPECT_EQ(lines[j].rfind("\\pard", 0), 0u) << title << ": " << lines[j];
    // If this paragraph kept with the next as well, the table would be tied to the title of the
    // following one, and so on through the document.
    EXPECT_FALSE(keeps(lines[j])) << title << ": " << lines[j];
  }
  EXPECT_EQ(tables, 15);
  for (const char *section : {"\\b Customer data", "\\b Limits"}) {
    const size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    // Looks at the formatting between the last \pard ahead of the title and the title itself,
    // which is what applies to that paragraph.
    EXPECT_TRUE(keeps(text.substr(text.rfind("\\pard", at), at - text.rfind("\\pard", at)))) << section;
  }
  // Checked first because the index below is unsigned and would wrap round with fewer than two
  // lines.
  ASSERT_GE(lines.size(), 3u);
  const std::string &caption = lines[lines.size() - 2];  // before the closing "}"
  EXPECT_NE(caption.find("\\pagebb\\keepn\\b Figure 1. "), std::string::npos) << caption;
  EXPECT_EQ(lines.back(), "}");
}

// The copyright text says what it is: it follows the program's version,
// without a label that says it again. A table without a reason for its
// "---" cells leaves no empty line for one: one empty line before each
// title.
TEST_F(En50160ReportTest, ReportsNameTheCopyrightOnceAndLeaveNoEmptyReasonLine) {
  Get_Version_Informationstring(0);  // the program's texts, made from its messages
  const std::string copyright = Get_Version_Informationstring(5);
  ASSERT_EQ(copyright.rfind("Copyright (c) ", 0), 0u) << copyright;
  for (int kind : {kReportAscii, kReportExcel, kReportWord}) {
    char path[260] = "";
    // Report data of an hour and no statistics: no table has a reason to give.
    ASSERT_EQ(EN50160_Protokoll(kind, 0, path, stampRecord(6, 600, true)), 0) << kind;
    const std::string text = readFile(path);
    size_t count = 0;
    for (size_t at = 0; (at = text.find("Copyright", at)) != std::string::npos; at += 9) ++count;
    EXPECT_EQ(count, 1u) << kind;
    const size_t at = text.find(copyright), line = text.rfind('\n', at) + 1;
    EXPECT_NE(text.substr(line, at - line).find("Software"), std::string::npos)
        << kind << ": " << text.substr(line, text.find('\r', line) - line);
    // Rich text makes its empty lines with paragraphs, so the rule about lines of the file holds
    // for the other two kinds.
    if (kind == kReportWord) continue;
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
      end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
    }
    // (An empty reason line of the text report would hold the blanks of its indent.)
    for (size_t i = 1; i < lines.size(); ++i) {
      // A line of nothing but blanks counts as empty, and so does one without characters:
      // find_first_not_of gives npos for both.
      const bool blank = lines[i].find_first_not_of(' ') == std::string::npos;
      EXPECT_FALSE(blank && lines[i - 1].find_first_not_of(' ') == std::string::npos)
          << kind << ": two empty lines at line " << i + 1;
      if (lines[i].rfind("Table ", 0) == 0) {
        // Exactly one empty line before a title: the line above must hold no character at all, and
        // the one above that must hold some.
        EXPECT_TRUE(lines[i - 1].empty()) << kind << ": " << lines[i];
        EXPECT_FALSE(i >= 2 && lines[i - 2].empty()) << kind << ": " << lines[i];
      }
    }
  }
}

// Customer data: the lines the description holds, no empty rows, in each
// kind's own layout.
TEST_F(En50160ReportTest, CustomerDataShowsTheDescriptionsLinesOnly) {
  // The expected block for each kind. The text report pads the labels so that the texts start in
  // one column, the Excel one puts a semicolon between, and the Word one uses a tab stop. The Word
  // case has an empty line in its description, which must leave no row, and braces that have to
  // come out escaped.
  struct Case {
    const char *description;
    int kind;
    const char *block;  // from the heading to the next
  } cases[] = {
      {"Site: Mill Lane 4\\nCustomer: Brightwater", kReportAscii,
       "Customer data\r\n  Site:                       Mill Lane 4\r\n  Customer:                   Brightwater\r\n\r\nLimits"},
      {"Default", kReportAscii, "Customer data\r\n  description                 Default\r\n\r\nLimits"},
      {"Site: Mill Lane 4\\nCustomer: Brightwater", kReportExcel,
       "Customer data\r\nSite:;Mill Lane 4\r\nCustomer:;Brightwater\r\n\r\nLimits"},
      {"Site: {North}\\n\\nOperator: Grid", kReportWord,
       "Customer data\\b0\\par\r\n\\pard\\tx3400 Site:\\tab \\{North\\}\\par\r\n"
       "\\pard\\tx3400 Operator:\\tab Grid\\par\r\n\\pard\\par\\keepn\\b Limits"},
  };
  for (const Case &c : cases) {
    setEntry(&definition_, "description", {c.description});
    useDefinition();
    char path[260] = "";
    ASSERT_EQ(EN50160_Protokoll(c.kind, 0, path, stampRecord(6, 600, true)), 0);
    const std::string text = readFile(path);
    // Compares everything from the heading through the word "Limits" (six characters), so an extra
    // empty row in between would show. If the heading is missing, the second search starts at
    // npos, finds nothing, and the assertion stops the case.
    const size_t from = text.find("Customer data");
    const size_t to = text.find("Limits", from);
    ASSERT_NE(to, std::string::npos) << c.description;
    EXPECT_EQ(text.substr(from, to + 6 - from), c.block) << c.description << " kind " << c.kind;
  }
}

// LibreOffice reads the rich-text report: escaped outside text comes back as written.
TEST_F(En50160ReportTest, WordReportConvertsWithLibreOffice) {
  // A machine without LibreOffice skips this test instead of failing it.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  // Braces, a backslash and one byte above 127: if the escaping were wrong, LibreOffice would take
  // them as markup or lose them.
  setEntry(&definition_, "description", {"Customer: {a}\\b \xe9"});
  useDefinition();
  char path[260] = "";
  ASSERT_EQ(EN50160_Protokoll(kReportWord, 0, path, stampRecord(1008, 600, true)), 0);
  // The conversion runs with a user profile inside the test's own folder, so it neither touches
  // the user's settings nor gets handed to a LibreOffice that is already open. The paths are
  // quoted for the shell.
  std::string out = file("converted");
  std::string command = "cd " + shell_quote(file("")) + " && soffice -env:UserInstallation=file://" + file("lo") +
                        " --headless --convert-to txt:Text --outdir " + shell_quote(out) + " " + shell_quote(path) +
                        " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = readFile(out + "/TmpEN50160.txt");
  // The byte 0xE9 of the description comes back as the two UTF-8 bytes C3 A9 of the same letter.
  EXPECT_NE(text.find("{a}\\b \xc3\xa9"), std::string::npos) << text.substr(0, 1200);
  EXPECT_NE(text.find("207.00 - 253.00"), std::string::npos);
  EXPECT_NE(text.find("C:\\Mess daten\\week\\"), std::string::npos);
  EXPECT_EQ(text.find('$'), std::string::npos);

  // And as a PDF, read back by pdftotext: the same numbers.
  command = "cd " + shell_quote(file("")) + " && soffice -env:UserInstallation=file://" + file("lo") +
            " --headless --convert-to pdf --outdir " + shell_quote(out) + " " + shell_quote(path) +
            " >/dev/null 2>&1 && pdftotext -layout " + shell_quote(out + "/TmpEN50160.pdf") + " " +
            shell_quote(out + "/pdf.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The -layout option keeps the cells of a table row beside each other, so a limit such as
  // "207.00 - 253.00" can be found as one piece.
  std::string pdf = readFile(out + "/pdf.txt");
  EXPECT_NE(pdf.find("207.00 - 253.00"), std::string::npos);
  EXPECT_NE(pdf.find("49.500 - 50.500"), std::string::npos);
  // Stops before the accented letter; that one is covered by the text conversion above.
  EXPECT_NE(pdf.find("{a}\\b"), std::string::npos);
}

}  // namespace
