// The variable lists the program installs for its preparations: every
// variable they read is a field of its kind's record layout in the installed
// "format2k.dat" (read by the evaluation's own layout reader), with one
// repetition per phase and the size a record of the row holds; the names the
// front ends look for are there; and each list, run through its real
// preparation with a stand-in loader holding records of its kind's fields,
// gives the quantities written (230 V and 10 A lagging by 30 degrees, a 5 %
// fifth harmonic, 2 % unbalance, 50 Hz, Plt of known Pst values).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "evaluation/eval_loading.h"
#include "evaluation/flicker_prep.h"
#include "evaluation/fre_prep.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/record_layout.h"
#include "evaluation/rms_prep.h"
#include "evaluation/sym_prep.h"
#include "evaluation/var_list.h"
#include "measurement_test.h"
#include "prep_list_fixture.h"
#include "shell/vlm695.h"

using prepfix::put;

namespace {

// The lists are checked in two ways. check_list() compares the rows of a list with the layout of
// its kind, held in the global defdat_vect, which has to be built from the definition file first.
// The preparation tests copy a list into the test's own directory, hand records to the loader with
// put(), run the preparation and read the slots of buffer_. Expected values follow from the chosen
// voltages and currents, which are mostly given as squares because that is how the records hold
// them.
const std::string kConfig = std::string(VELMORA_SOURCE_DIR) + "/config";

std::string read_text(const std::string &path) {
  // Binary mode keeps the bytes unchanged when the text is written out again. A file that does not
  // open gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Kind {
  // The number also indexes defdat_vect and the two offset arrays.
  int kind;
  const char *list;
  int recordBytes;  // of the recorder's entity table, time words included
  // These names must be in the list; further rows are allowed.
  std::vector<std::string> names;
  // Rows without a variable may also be left empty, for the program to
  // compute when they are drawn (relative values, distortions, cos phi).
  bool onDemand = false;
};

const std::vector<std::string> kIntervalNames = {
    "Time",   "timelo",  "Urms",    "Irms",    "Urms1V",  "Urms2V",   "Ump",     "Imp",    "P",
    "Q",      "S",       "Lambda",  "CosPhi",  "Arbeit",  "ArbeitQ",  "ArbeitS", "Hz",     "maxUrms",
    "minUrms", "maxIrms", "minIrms", "maxP",   "minP",    "maxQ",     "minQ",    "maxS",   "minS",
    "maxHz",  "minHz",   "Status_Urms", "Status_P", "Status_S", "Status_Lambda", "Status_CosPhi"};

// A kind's record size is repeated with each list of that kind, here and in kEvaluationKinds, so a
// changed layout has to be followed in all of those rows.
const Kind kKinds[] = {
    {1, "VarList_TD.csv", 13352, kIntervalNames},
    {2, "VarList_TL.csv", 10551, kIntervalNames},
    {3, "VarList_TSH.csv", 11486, kIntervalNames},
    {6, "VarList_MW.csv", 426,
     {"Time", "timelo", "Urms", "Irms", "Urms1V", "Ump", "Imp", "P", "Q", "S", "Lambda", "CosPhi", "Arbeit",
      "ArbeitQ", "ArbeitS", "Hz", "Status_Urms", "Status_P"}},
    {9, "VarList_RND.csv", 100,
     {"Time", "timelo", "tmp_RuMittfreq", "Urms", "Irms", "Ump", "Imp", "P", "Lambda", "Status_Urms", "Status_P",
      "Status_Lambda"}},
};

const std::vector<std::string> kSequenceNames = {
    "Time",      "timelo",    "rotsyst1",      "rotsyst2",     "nullsyst",       "Irotsyst1",
    "Irotsyst2", "Inullsyst", "Gegen/Mitsyst", "Null/Mitsyst", "IGegen/Mitsyst", "INull/Mitsyst"};

// The first list is taken by value, so the shared constant it comes from is not changed.
std::vector<std::string> with(std::vector<std::string> names, const std::vector<std::string> &more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// The stored sequences keep their status words, and so do the ratios.
const std::vector<std::string> kSequenceStatus = {
    "Status_rotsyst1",  "Status_rotsyst2",  "Status_nullsyst",      "Status_Irotsyst1",
    "Status_Irotsyst2", "Status_Inullsyst", "Status_Gegen/Mitsyst", "Status_INull/Mitsyst"};

// The entries the harmonics front end builds its names from, for a quantity
// prefix (with the RMS infix).
std::vector<std::string> harmonic_names(const std::vector<std::string> &prefixes, bool values = true) {
  std::vector<std::string> names = {"Time", "timelo"};
  for (const std::string &p : prefixes) {
    // The prefix URms gives URmsDCCOMP and URmsFUND, plus URmsValues if values is set, and the
    // Status_ name of each. That makes six names per prefix, or four without the values.
    for (const char *part : {"DCCOMP", "FUND"}) names.insert(names.end(), {p + part, "Status_" + p + part});
    if (values) names.insert(names.end(), {p + "Values", "Status_" + p + "Values"});
  }
  return names;
}
// This list has to stand above the lists that use it, because constants of one source file are
// initialised from top to bottom.
const std::vector<std::string> kDistortions = {
    "URmsD", "URmsD_REL", "URmsDind", "URmsDind_REL", "URmsDcap", "URmsDcap_REL", "URmsDih", "URmsDih_REL",
    "IRmsD", "IRmsD_REL", "IRmsDind", "IRmsDind_REL", "IRmsDcap", "IRmsDcap_REL", "IRmsDih", "IRmsDih_REL"};
const std::vector<std::string> kHarmonicNames =
    with(with(harmonic_names({"URms", "IRms", "PRms", "QRms", "UNRms", "INRms"}), kDistortions),
         {"URmsValues_REL", "IRmsValues_REL", "PRmsValues_REL", "QRmsValues_REL", "CosPhiDCCOMP", "CosPhiFUND",
          "CosPhiValues"});
const std::vector<std::string> kInterharmonicNames =
    with(with(harmonic_names({"URms", "IRms"}), kDistortions),
         {"URmsIntHarm", "IRmsIntHarm", "URmsValues_REL", "IRmsValues_REL"});
const std::vector<std::string> kFrequencyNames = {"Time",        "timelo",      "minf",        "maxf",
                                                  "fmean",       "Status_minf", "Status_maxf", "Status_fmean"};

// VarList_FR.csv appears three times since one list serves three kinds, and its variables must fit
// the layout of each of them.
const Kind kEvaluationKinds[] = {
    {1, "VarList_SymTD.csv", 13352, kSequenceNames},
    {2, "VarList_SymTL.csv", 10551, with(kSequenceNames, kSequenceStatus)},
    {3, "VarList_SymTSH.csv", 11486, with(kSequenceNames, kSequenceStatus)},
    {5, "VarList_SymTVS.csv", 9670, with(kSequenceNames, kSequenceStatus)},
    {1, "VarList_HarmTD.csv", 13352, kHarmonicNames, true},
    {2, "VarList_HarmTL.csv", 10551, kHarmonicNames, true},
    {3, "VarList_HarmTSH.csv", 11486, kHarmonicNames, true},
    {5, "VarList_HarmTVS.csv", 9670, kHarmonicNames, true},
    // The day records hold no interharmonics.
    {1, "VarList_IntHarmTD.csv", 13352, with(harmonic_names({"URms", "IRms"}, false), kDistortions), true},
    {2, "VarList_IntHarmTL.csv", 10551, kInterharmonicNames, true},
    {3, "VarList_IntHarmTSH.csv", 11486, kInterharmonicNames, true},
    {5, "VarList_IntHarmTVS.csv", 9670, kInterharmonicNames, true},
    {1, "VarList_FR.csv", 13352, kFrequencyNames},
    {2, "VarList_FR.csv", 10551, kFrequencyNames},
    {3, "VarList_FR.csv", 11486, kFrequencyNames},
    {1, "VarList_FlickerTD.csv", 13352, {"Time", "timelo", "Plt", "IPlt"}},
    {3, "VarList_FlickerTSH.csv", 11486,
     {"Time", "timelo", "Pst", "IPst", "Plt", "IPlt", "Status_Pst", "Status_IPst", "Status_Plt", "Status_IPlt"}},
    {6, "VarList_FlickerMW.csv", 426, {"Time", "timelo", "flinst", "Iflinst", "Status_flinst", "Status_Iflinst"}},
};

// The bytes a record of the row holds per sub-value: a harmonic block
// (column 2 negative: the harmonics wiring reads it) 51 values with one
// status word, a vector row its vector length, any other its element size.
int row_bytes(const VarListEntry &row) {
  // A float block is 51 * 4 = 204 bytes. Status rows are left out by name, because a negative mask
  // on them does not mean a block of orders.
  if (row.channel_mask < 0 && std::strncmp(row.eval_name, "Status_", 7) != 0) return 51 * row.element_size;
  // A vector of 144 floats would have to be a field of 576 bytes.
  if (EvalTypeSpreadsOverDay(GetEvalTypFromEvalTypName(row.eval_type_name))) return row.group_size * row.element_size;
  return row.element_size;
}

class InstalledListsTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    // The layouts come from the installed appendix file as the measurement's
    // definition.
    writeFile(defPath(), read_text(kConfig + "/format2k.dat"));
    // The lists are looked up below the project directory, so this makes the installed ones the
    // lists under test.
    cvi_set_project_dir(kConfig.c_str());
  }
  void TearDown() override {
    // The project directory and the layouts are global and would otherwise reach the tests that
    // follow.
    cvi_set_project_dir(nullptr);
    defdat_vect_deinit_all();
    MeasurementTest::TearDown();
  }
  static bool has_field(int kind, const char *name, int repetition) { return field_size(kind, name, repetition) >= 0; }
  // The field's size in bytes, -1 when the layout has no such field.
  static int field_size(int kind, const char *name, int repetition) {
    const DefdatVect &v = defdat_vect[kind];
    // Repetitions count from 0 in the layout but from 1 in the channels a list returns, hence the
    // channels[i] - 1 in the callers.
    for (int i = 0; i < v.count; ++i)
      if (v.names[i] && std::strcmp(v.names[i], name) == 0 && v.repetition[i] == repetition) return v.size[i];
    return -1;
  }
  // An ASSERT inside returns from this function alone, so after a failed list the loops in the
  // tests go on with the next one.
  static void check_list(const Kind &k);
};

TEST_F(InstalledListsTest, EveryListedVariableIsAFieldOfItsKindPerPhase) {
  for (const Kind &k : kKinds) check_list(k);
}

TEST_F(InstalledListsTest, EvaluationListsReadFieldsOfTheirKindsOfTheRecordedSize) {
  for (const Kind &k : kEvaluationKinds) check_list(k);
}

void InstalledListsTest::check_list(const Kind &k) {
  // The layout is built anew for each list, also when the kind is the same as before.
  ASSERT_EQ(0, defdat_vect_init(k.kind, &defdat_vect[k.kind], &sync_record_offsets[k.kind],
                                &sync_header_offsets[k.kind], 0))
      << k.list;
  EXPECT_EQ(k.recordBytes, defdat_vect[k.kind].record_size) << k.list << ": the recorder's record";

  char names[8000] = "";
  unsigned short channels[kVarListRows] = {};
  int nameCount = 0, entryCount = 0;
  VarListEntry *entries = nullptr;
  ASSERT_EQ(0, GetVarListForDataPreparation(k.list, names, sizeof names, &nameCount, &entries, nullptr,
                                            &entryCount, channels, kVarListRows, 0))
      << k.list;
  std::istringstream words(names);
  std::string name;
  // names is one text of words separated by blanks, and channels[i] belongs to the i-th word, so i
  // must advance with the words.
  for (int i = 0; words >> name; i++)
    EXPECT_TRUE(has_field(k.kind, name.c_str(), channels[i] - 1)) << k.list << ": " << name << " " << channels[i];
  for (int e = 0; e < entryCount; e++) {
    const VarListEntry &row = entries[e];
    // Three sub-values are checked at most, one per phase; a fourth one is a total and has no
    // field of its own.
    for (int s = 0; row.var_name[0] && s < row.channels && s < 3; s++)
      if (row.channel_mask < 0 || !(row.channel_mask & (1 << s))) {
        // A field that does not exist has size -1 and fails here as well.
        EXPECT_EQ(row_bytes(row), field_size(k.kind, row.var_name, s))
            << k.list << ": " << row.eval_name << " reads " << row.var_name << " sub-value " << s;
      }
  }

  ASSERT_GE(entryCount, 2);
  // The energies find the stamps by position.
  EXPECT_STREQ("Time", entries[0].eval_name) << k.list;
  EXPECT_STREQ("timelo", entries[1].eval_name) << k.list;
  std::set<std::string> listed;
  for (int e = 0; e < entryCount; e++) {
    const VarListEntry &row = entries[e];
    listed.insert(row.eval_name);
    // A row reads at most three sub-values; the others are computed.
    const bool drawnOnly = k.onDemand && !row.var_name[0] && row.channel_mask == 0;
    // The start decides what is checked. A row with a variable starts at 3, one without starts at
    // 0, so three channels need mask 7; a row computed when drawn starts at its end and is
    // skipped.
    for (int s = drawnOnly ? row.channels : row.var_name[0] ? 3 : 0; s < row.channels; s++)
      EXPECT_TRUE(row.channel_mask & (1 << s)) << k.list << ": " << row.eval_name << " sub-value " << s;
    // A type name that is not known gives a negative number.
    EXPECT_GE(GetDatTypeFromDataTypName(row.data_type_name), 0) << row.eval_name;
    EXPECT_GE(GetEvalTypFromEvalTypName(row.eval_type_name), 0) << row.eval_name;
  }
  for (const std::string &wanted : k.names) EXPECT_TRUE(listed.count(wanted)) << k.list << ": " << wanted;
  // The call that read the list allocated the entries, and the caller has to free them.
  std::free(entries);
}

class InstalledTshPrepTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    // The list is copied into the test's own directory, where the preparation finds it in place of
    // the installed path.
    writeFile(file("VarListDef/VarList_TSH.csv"), read_text(kConfig + "/VarListDef/VarList_TSH.csv"));
  }
  void TearDown() override {
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", 0);
    PrepListTest::TearDown();
  }
  std::vector<float> values(const char *name, int slot, size_t n) const {
    int e = find(name);
    EXPECT_GE(e, 0) << name;
    // A method with a return value cannot use ASSERT, so a missing entry is reported and gives an
    // empty vector.
    return e < 0 ? std::vector<float>{} : evalfix::slot_values<float>(buffer_.get(), e, slot, n);
  }
};

TEST_F(InstalledTshPrepTest, TenMinuteRecordsGiveThePowersOfALaggingCurrent) {
  // 230 V and 10 A, the current 30 degrees behind: P = 2300 cos 30, Q = 2300 sin 30.
  const float p = 2300.0f * std::cos(3.14159265f / 6), q = 1150.0f;
  const int n = 7;
  std::vector<uint32_t> stamps;
  // The stamps lie above 2^31 and need the unsigned type. They are 600 s apart, which sets the
  // energy steps below.
  for (int r = 0; r < n; r++) stamps.push_back(3900000000u + 600u * r);
  put<uint32_t>("time", 1, stamps);
  put<uint32_t>("timelo", 1, std::vector<uint32_t>(n, 0));
  // The number of records has to match the length of the vectors put in.
  prepfix::loader().records = n;
  for (int k = 1; k <= 3; k++) {
    // 52900 is 230 squared and 100 is 10 squared, while P and Q go in as plain values. put()
    // counts the phases from 1, the slots below count from 0.
    put<float>("Urms", k, std::vector<float>(n, 52900.0f));
    put<float>("Irms", k, std::vector<float>(n, 100.0f));
    put<float>("P", k, std::vector<float>(n, p));
    put<float>("Q", k, std::vector<float>(n, q));
  }
  // The span from 0 to 1e10 covers the stamps, so all seven records are prepared.
  ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 1e10, 0));
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(2300.0 * 2300.0, values("S", k, 1)[0], 1.0) << "S stored squared, phase " << k;
    // P / S is 1991.86 / 2300 = 0.866. Q is the only reactive part, so CosPhi has the same value.
    EXPECT_NEAR(0.8660254, values("Lambda", k, 1)[0], 1e-5) << k;
    EXPECT_NEAR(0.8660254, values("CosPhi", k, 1)[0], 1e-5) << k;
    const std::vector<float> energy = values("Arbeit", k, n);
    // The energy starts at 0 and each step adds ten minutes, a sixth of an hour; the last record
    // holds 6 * p / 6 = p. The added 1e-3 gives record 0 a tolerance, as its expected value is 0.
    for (int r = 0; r < n; r++) EXPECT_NEAR(r * p / 6, energy[r], 1e-3 * r * p / 6 + 1e-3) << "record " << r;
  }
  EXPECT_NEAR(3 * p, values("P", 3, 1)[0], 1e-2) << "the total of the three phases";
  EXPECT_NEAR(3 * q, values("Q", 3, 1)[0], 1e-2);
  // Three equal phases leave the factor of the total the same as that of one phase.
  EXPECT_NEAR(0.8660254, values("Lambda", 3, 1)[0], 1e-5);
}

// The evaluation lists as installed, each over records of its kind's fields
// as the stand-in loader hands them out (the variable names of the layout,
// one sub-value per phase).
class InstalledEvaluationTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    // LoadPanel in the harmonics tests finds its resource file through this directory.
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
  }
  void TearDown() override {
    // 0 stands for no panel, as in the tests that open none.
    if (panel_ > 0) DiscardPanel(panel_);
    // The flicker tests set this option to 0; it is stored outside the fixture, so it is written
    // back.
    WriteAppIniFile_Integer("Option", "PltAveraging", 2);
    PrepListTest::TearDown();
  }
  void install(const std::string &list) {
    writeFile(file("VarListDef/" + list), read_text(kConfig + "/VarListDef/" + list));
  }
  // Sets the stamps and the number of records together. The values a test puts in afterwards must
  // hold n records, times the values per record.
  void records(int n, uint32_t step = 600) {
    std::vector<uint32_t> stamps;
    for (int r = 0; r < n; r++) stamps.push_back(kFirst + step * static_cast<uint32_t>(r));
    put<uint32_t>("time", 1, stamps);
    put<uint32_t>("timelo", 1, std::vector<uint32_t>(n, 0));
    prepfix::loader().records = n;
  }
  // All values of a slot, which must hold `count` records of `perRecord`.
  template <typename T = float>
  std::vector<T> slot(const char *name, int s, int count, int perRecord = 1) const {
    const int e = find(name);
    EXPECT_GE(e, 0) << name;
    if (e < 0) return {};
    EXPECT_EQ(count, buffer_->entries[e].slots[s].count) << name << " slot " << s;
    // Returning early keeps the copy below from reading more than the slot holds. The test then
    // sees an empty vector, which is why the callers check the size before they use an index.
    if (buffer_->entries[e].slots[s].count != count) return {};
    return evalfix::slot_values<T>(buffer_.get(), e, s, static_cast<size_t>(count * perRecord));
  }
  std::vector<uint32_t> status(const char *name, int s, int count) const {
    const int e = GetInfoBufferStatusFromEvaluationName(buffer_.get(), name);
    EXPECT_GE(e, 0) << "Status_" << name;
    // Unlike slot(), a longer array is accepted here, as just the first count words are read.
    if (e < 0 || buffer_->entries[e].slots[s].count < count) return {};
    return evalfix::slot_values<uint32_t>(buffer_.get(), e, s, static_cast<size_t>(count));
  }
  // The relative, distortion and cos phi entries are computed when drawn.
  void derive(const char *name) {
    const int e = find(name);
    ASSERT_GE(e, 0) << name;
    // Has to run after the preparation and before slot() reads the entry, because the preparation
    // leaves these entries to be computed.
    ASSERT_EQ(0, CalculationOfRelAndAbsValues(buffer_.get(), e)) << name;
  }
  static constexpr uint32_t kFirst = 3900000000u;
  int panel_ = 0;
};

TEST_F(InstalledEvaluationTest, UnbalanceRatiosOfTheStoredSequences) {
  const struct {
    int kind;
    const char *list;
  } kinds[] = {{2, "VarList_SymTL.csv"}, {3, "VarList_SymTSH.csv"}, {5, "VarList_SymTVS.csv"}};
  panel_ = NewPanel(0, "sym", 0, 0, 300, 300);
  // Controls are added until one has the number 14 or higher, so that the plain panel has controls
  // with the numbers a loaded one would have. NewCtrl returns the number that ends the loop.
  for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 14;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
  buffer_->eval_panel = panel_;
  for (const auto &k : kinds) {
    install(k.list);
    records(2);
    // 2 % and 1 % of the positive sequence, then equal sequences; stored as
    // the recorder stores them, mean squares.
    put<float>("rotsyst1", 1, {52900.0f, 52900.0f});
    // 2 % of 230 V is 4.6 V, squared 21.16; 1 % is 2.3 V, squared 5.29. The currents are 0.5 A and
    // 0.2 A against 10 A, which is 5 % and 2 %.
    put<float>("rotsyst2", 1, {21.16f, 52900.0f});
    put<float>("nullsyst", 1, {5.29f, 0.0f});
    put<float>("Irotsyst1", 1, {100.0f, 100.0f});
    put<float>("Irotsyst2", 1, {0.25f, 100.0f});
    put<float>("Inullsyst", 1, {0.04f, 0.0f});
    put<uint32_t>("Status_rotsyst1_32", 1, {1u, 0u});
    put<uint32_t>("Status_rotsyst2_32", 1, {0u, 4u});
    put<uint32_t>("Status_nullsyst_32", 1, {8u, 0u});
    for (const char *name : {"Status_Irotsyst1_32", "Status_Irotsyst2_32", "Status_Inullsyst_32"})
      put<uint32_t>(name, 1, {0u, 0u});
    ASSERT_EQ(0, symmetr_prep(buffer_.get(), k.kind, 0, 1e10, 0)) << k.list;
    const struct {
      const char *name;
      float first, second;
    } ratios[] = {{"Gegen/Mitsyst", 200.0f, 10000.0f},
                  {"Null/Mitsyst", 100.0f, 0.0f},
                  {"IGegen/Mitsyst", 500.0f, 10000.0f},
                  {"INull/Mitsyst", 200.0f, 0.0f}};
    for (const auto &r : ratios) {
      const std::vector<float> v = slot(r.name, 0, 2);
      ASSERT_EQ(2u, v.size()) << k.list << " " << r.name;
      EXPECT_NEAR(r.first, v[0], 1e-2) << k.list << " " << r.name;
      EXPECT_NEAR(r.second, v[1], 1e-2) << k.list << " " << r.name;
    }
    EXPECT_FLOAT_EQ(52900.0f, slot("rotsyst1", 0, 2)[0]) << "kept as stored, " << k.list;
    // A ratio carries the status of both its sequences joined by OR: 1 | 0 and 0 | 4 here, 1 | 8 =
    // 9 for the zero sequence.
    EXPECT_EQ((std::vector<uint32_t>{1u, 4u}), status("Gegen/Mitsyst", 0, 2)) << k.list;
    EXPECT_EQ((std::vector<uint32_t>{9u, 0u}), status("Null/Mitsyst", 0, 2)) << k.list;
  }
}

TEST_F(InstalledEvaluationTest, DayRecordsHold144UnbalanceValuesEach) {
  panel_ = NewPanel(0, "sym", 0, 0, 300, 300);
  for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 14;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
  buffer_->eval_panel = panel_;
  install("VarList_SymTD.csv");
  records(2, 86400);
  // Two day records with 144 values each, laid one after the other.
  const int n = 288;
  std::vector<float> p(n), q(n), z(n);
  for (int i = 0; i < n; i++) {
    // The divisor runs from 200 to 487 and is not zero anywhere, while the zero sequence is 0 at
    // every fifth value.
    p[i] = 200.0f + static_cast<float>(i);
    q[i] = 1.0f + static_cast<float>(i % 7);
    z[i] = static_cast<float>(i % 5);
  }
  for (const char *prefix : {"", "I"}) {
    put<float>(std::string(prefix) + "rotsyst1", 1, p);
    put<float>(std::string(prefix) + "rotsyst2", 1, q);
    put<float>(std::string(prefix) + "nullsyst", 1, z);
  }
  ASSERT_EQ(0, symmetr_prep(buffer_.get(), 1, 0, 1e10, 0));
  for (const char *prefix : {"", "I"}) {
    const std::string negative = std::string(prefix) + "Gegen/Mitsyst", zero = std::string(prefix) + "Null/Mitsyst";
    const std::vector<float> a = slot(negative.c_str(), 0, n), b = slot(zero.c_str(), 0, n);
    ASSERT_EQ(static_cast<size_t>(n), a.size());
    ASSERT_EQ(static_cast<size_t>(n), b.size());
    // The day vectors hold mean squares, as the recorder stores them.
    for (int i : {0, 1, 143, 144, n - 1}) {
      // Value 1 is 10000 * sqrt(2 / 201), about 997.5.
      EXPECT_NEAR(10000.0 * std::sqrt(q[i] / p[i]), a[i], 1e-2) << negative << " value " << i;
      EXPECT_NEAR(10000.0 * std::sqrt(z[i] / p[i]), b[i], 1e-2) << zero << " value " << i;
    }
  }
}

// Harmonic blocks of 51 values per record (DC, fundamental, orders 2 to
// 50), stored as mean squares like the RMS values.
std::vector<float> harmonic_blocks(int records, std::initializer_list<std::pair<int, float>> orders) {
  // The orders that are not named stay 0, and every record gets the same block. Order 5 of two
  // records lies at 5 and at 51 + 5 = 56.
  std::vector<float> v(static_cast<size_t>(records) * 51, 0.0f);
  for (int r = 0; r < records; r++)
    for (const auto &o : orders) v[static_cast<size_t>(r) * 51 + o.first] = o.second;
  return v;
}

TEST_F(InstalledEvaluationTest, HarmonicsOfEveryKindGiveTheRelativeFifth) {
  const struct {
    int kind;
    uint32_t step;
    const char *name;
  } kinds[] = {{1, 86400, "TD"}, {2, 600, "TL"}, {3, 600, "TSH"}, {5, 3, "TVS"}};
  panel_ = LoadPanel(0, "EvalSet_.uir", 10);
  // Without the panel the preparation has nothing to work with, so the test stops here.
  ASSERT_GT(panel_, 0);
  buffer_->eval_panel = panel_;
  // 30 degrees between the phase voltage and current.
  const float p = 2300.0f * std::cos(3.14159265f / 6), q = 1150.0f;
  for (const auto &k : kinds) {
    install(std::string("VarList_Harm") + k.name + ".csv");
    const int n = 2;
    records(n, k.step);
    for (int c = 1; c <= 3; c++) {
      // 230 V with 11.5 V (5 %) at the fifth and 0.5 V DC; 10 A with 1 A (10 %) at the fifth.
      put<float>("UHarm", c, harmonic_blocks(n, {{0, 0.25f}, {1, 52900.0f}, {5, 132.25f}}));
      put<float>("IHarm", c, harmonic_blocks(n, {{1, 100.0f}, {5, 1.0f}}));
      put<float>("PHarm", c, harmonic_blocks(n, {{1, p}}));
      put<float>("QHarm", c, harmonic_blocks(n, {{1, q}}));
      put<float>("Thd", c, std::vector<float>(n, 25.0f));  // 5 %, squared
      // Phase 1 has status 1, phase 2 has 2 and phase 3 has 4, so the total can be told from a
      // single phase.
      for (const char *v : {"UHarm", "IHarm", "PHarm", "QHarm", "Thd"})
        put<uint32_t>(std::string("Status_") + v + "_32", c, std::vector<uint32_t>(n, 1u << (c - 1)));
    }
    // The neutral voltage has one sub-value and is put in once, outside the phase loop.
    put<float>("UNHarm", 1, harmonic_blocks(n, {{1, 4.0f}}));
    put<uint32_t>("Status_UNHarm_32", 1, std::vector<uint32_t>(n, 0u));
    // The last argument selects harmonics with 0; the interharmonics test passes 1.
    ASSERT_EQ(0, ob_prep(buffer_.get(), k.kind, 0, 1e10, 0, 0)) << k.kind;
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ((std::vector<float>{0.25f, 0.25f}), slot("URmsDCCOMP", c, n)) << k.kind;
      EXPECT_EQ((std::vector<float>{52900.0f, 52900.0f}), slot("URmsFUND", c, n)) << k.kind;
      const std::vector<float> orders = slot("URmsValues", c, n, 49);
      ASSERT_EQ(98u, orders.size()) << k.kind;
      EXPECT_EQ(0.0f, orders[0]) << "order 2";
      // DC and fundamental have entries of their own, so the values start with order 2 and order 5
      // is at index 3.
      EXPECT_EQ(132.25f, orders[3]) << "order 5";
      EXPECT_EQ(132.25f, orders[49 + 3]) << "order 5 of the second record";
      EXPECT_EQ(1u << c, status("URmsFUND", c, n)[1]) << k.kind;
    }
    // These entries are computed from the prepared ones and so can be derived only now.
    derive("URmsValues_REL");
    derive("IRmsValues_REL");
    derive("URmsD");
    derive("CosPhiFUND");
    for (int c = 0; c < 3; c++) {
      const std::vector<float> relative = slot("URmsValues_REL", c, n, 49);
      ASSERT_EQ(98u, relative.size());
      // Relative values are squares of percentages: 132.25 / 52900 * 10000 = 25, and the root is
      // 5. The current gives 1 / 100 * 10000 = 100, thus 10.
      EXPECT_NEAR(5.0, std::sqrt(relative[3]), 1e-4) << "the fifth reads 5 %, kind " << k.kind;
      EXPECT_NEAR(10.0, std::sqrt(slot("IRmsValues_REL", c, n, 49)[3]), 1e-4) << k.kind;
      // The distortion is a plain value in volts, not a square: 5 % of 230 V is 11.5 V.
      EXPECT_NEAR(11.5, slot("URmsD", c, n)[0], 1e-3) << "5 % of 230 V, kind " << k.kind;
      EXPECT_NEAR(0.8660254, slot("CosPhiFUND", c, n)[0], 1e-5) << k.kind;
    }
    // Slot 3 is the sum of the three phases, and its status is 1 | 2 | 4 = 7.
    EXPECT_NEAR(3 * p, slot("PRmsFUND", 3, n)[0], 1e-2) << "the total of the phases, kind " << k.kind;
    EXPECT_EQ(7u, status("PRmsFUND", 3, n)[0]) << k.kind;
    EXPECT_EQ(4.0f, slot("UNRmsFUND", 0, n)[1]) << k.kind;
  }
}

TEST_F(InstalledEvaluationTest, InterharmonicsFillTheValuesWithAll51Orders) {
  const struct {
    int kind;
    uint32_t step;
    const char *name;
  } kinds[] = {{2, 600, "TL"}, {3, 600, "TSH"}, {5, 3, "TVS"}};
  panel_ = LoadPanel(0, "EvalSet_.uir", 10);
  ASSERT_GT(panel_, 0);
  buffer_->eval_panel = panel_;
  for (const auto &k : kinds) {
    install(std::string("VarList_IntHarm") + k.name + ".csv");
    const int n = 2;
    records(n, k.step);
    for (int c = 1; c <= 3; c++) {
      put<float>("UHarm", c, harmonic_blocks(n, {{1, 52900.0f}}));
      put<float>("IHarm", c, harmonic_blocks(n, {{1, 100.0f}}));
      // 2.0 V at the first interharmonic (75 Hz on a 50 Hz system).
      put<float>("UIntHarm", c, harmonic_blocks(n, {{1, 4.0f}}));
      // The current has its value at index 2 and the voltage at 1, so a mix-up of the two would
      // show.
      put<float>("IIntHarm", c, harmonic_blocks(n, {{2, 0.25f}}));
      for (const char *v : {"UHarm", "IHarm", "UIntHarm", "IIntHarm"})
        put<uint32_t>(std::string("Status_") + v + "_32", c, std::vector<uint32_t>(n, 2u));
    }
    ASSERT_EQ(0, ob_prep(buffer_.get(), k.kind, 0, 1e10, 0, 1)) << k.kind;
    for (int c = 0; c < 3; c++) {
      const std::vector<float> u = slot("URmsValues", c, n, 51), i = slot("IRmsValues", c, n, 51);
      ASSERT_EQ(102u, u.size()) << k.kind;
      ASSERT_EQ(102u, i.size()) << k.kind;
      // Here all 51 values are kept, so the index is the position in the block, without the shift
      // by 2 of the harmonics. The second record starts at 51.
      EXPECT_NEAR(2.0, std::sqrt(u[1]), 1e-6) << k.kind;
      EXPECT_NEAR(2.0, std::sqrt(u[51 + 1]), 1e-6) << k.kind;
      EXPECT_EQ(0.0f, u[2]) << k.kind;
      EXPECT_NEAR(0.5, std::sqrt(i[2]), 1e-6) << k.kind;
      // The fundamental still comes from the harmonic block, although the values entry is filled
      // from the interharmonic one.
      EXPECT_EQ(52900.0f, slot("URmsFUND", c, n)[0]) << k.kind;
      EXPECT_EQ(2u, status("URmsValues", c, n)[0]) << k.kind;
    }
  }
}

TEST_F(InstalledEvaluationTest, FrequencyStatisticsAsStored) {
  struct Extreme {
    uint32_t time;
    float value;
  };
  // The pairs are copied as raw bytes into and out of the records, so padding in the struct would
  // shift the values.
  static_assert(sizeof(Extreme) == 8, "a time-value pair of the layout");
  const struct {
    int kind;
    uint32_t step;
  } kinds[] = {{1, 86400}, {2, 600}, {3, 600}};
  for (const auto &k : kinds) {
    install("VarList_FR.csv");
    records(3, k.step);
    put<float>("Hz", 1, {50.0f, 50.0f, 49.8f});
    // The times of the extremes differ from the record stamps, which shows that they come from the
    // pair and not from the record.
    put<Extreme>("minHz", 1, {{kFirst + 10, 49.95f}, {kFirst + 20, 49.9f}, {kFirst + 30, 49.79f}});
    put<Extreme>("maxHz", 1, {{kFirst + 11, 50.05f}, {kFirst + 21, 50.1f}, {kFirst + 31, 50.01f}});
    for (const char *s : {"Status_Hz_32", "Status_minHz_32", "Status_maxHz_32"})
      put<uint32_t>(s, 1, {0u, 0u, 16u});
    ASSERT_EQ(0, frequenz_prep(buffer_.get(), k.kind, 0, 1e10, 0)) << k.kind;
    EXPECT_EQ((std::vector<float>{50.0f, 50.0f, 49.8f}), slot("fmean", 0, 3)) << k.kind;
    const std::vector<Extreme> minima = slot<Extreme>("minf", 0, 3), maxima = slot<Extreme>("maxf", 0, 3);
    ASSERT_EQ(3u, minima.size());
    ASSERT_EQ(3u, maxima.size());
    // The values are only copied, so they are compared exactly.
    EXPECT_EQ(49.79f, minima[2].value) << k.kind;
    EXPECT_EQ(kFirst + 30, minima[2].time) << k.kind;
    EXPECT_EQ(50.1f, maxima[1].value) << k.kind;
    EXPECT_EQ(16u, status("fmean", 0, 3)[2]) << k.kind;
  }
}

TEST_F(InstalledEvaluationTest, TenMinuteFlickerGivesPltOfTwelvePst) {
  install("VarList_FlickerTSH.csv");
  const int n = 12;
  records(n);
  // Eleven 0.0 and one 2.0: the cube root of 8 / 12.
  std::vector<float> pst(n, 0.0f);
  pst[5] = 2.0f;
  for (int c = 1; c <= 3; c++) {
    put<float>("Pst", c, pst);
    put<float>("IPst", c, std::vector<float>(n, 1.0f));
    put<uint32_t>("Status_Pst_32", c, std::vector<uint32_t>(n, static_cast<uint32_t>(c)));
    put<uint32_t>("Status_IPst_32", c, std::vector<uint32_t>(n, 0u));
  }
  // With this setting each of the twelve records is expected to hold the same Plt, the mean over
  // all of them.
  WriteAppIniFile_Integer("Option", "PltAveraging", 0);
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 3, 0, 1e10, 0));
  // The mean is taken over the cubes: 2 cubed is 8, 8 / 12 is 0.667 and its cube root about 0.874.
  // A plain mean would give 0.167. Twelve equal values of 1 must stay 1.
  const double expected = std::cbrt(8.0 / 12.0);
  for (int c = 0; c < 3; c++) {
    for (float v : slot("Plt", c, n)) EXPECT_NEAR(expected, v, 1e-6 * expected) << "phase " << c;
    for (float v : slot("IPlt", c, n)) EXPECT_NEAR(1.0, v, 1e-6) << "phase " << c;
    EXPECT_EQ(pst, slot("Pst", c, n));
    EXPECT_EQ(static_cast<uint32_t>(c + 1), status("Plt", c, n)[11]);
  }
}

TEST_F(InstalledEvaluationTest, DayAndRmsEventFlickerAsStored) {
  install("VarList_FlickerTD.csv");
  records(2, 86400);
  // Twelve two-hour Plt values a day.
  std::vector<float> plt;
  // Two days of twelve values, rising through both, so swapped days or a day read twice would be
  // noticed.
  for (int i = 0; i < 24; i++) plt.push_back(0.1f * static_cast<float>(i));
  for (int c = 1; c <= 3; c++) {
    put<float>("Plt", c, plt);
    put<float>("IPlt", c, std::vector<float>(24, 0.5f));
  }
  WriteAppIniFile_Integer("Option", "PltAveraging", 0);
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 1, 0, 1e10, 0));
  for (int c = 0; c < 3; c++) {
    // The slot counts values, not records: 24 for two day records.
    EXPECT_EQ(plt, slot("Plt", c, 24)) << "phase " << c;
    EXPECT_EQ(std::vector<float>(24, 0.5f), slot("IPlt", c, 24));
  }

  install("VarList_FlickerMW.csv");
  // The same buffer is prepared again with another kind; its three records are one second apart.
  records(3, 1);
  for (int c = 1; c <= 3; c++) {
    put<float>("Pinst", c, {0.5f, 1.5f, 2.5f});
    put<float>("IPinst", c, {0.1f, 0.2f, 0.3f});
    put<uint32_t>("Status_Pinst_32", c, {0u, 2u, 0u});
    put<uint32_t>("Status_IPinst_32", c, {0u, 0u, 0u});
  }
  ASSERT_EQ(0, flicker_prep(buffer_.get(), 6, 0, 1e10, 0));
  for (int c = 0; c < 3; c++) {
    // The variable Pinst of the record ends up under the name flinst, unchanged.
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f, 2.5f}), slot("flinst", c, 3));
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f}), slot("Iflinst", c, 3));
    EXPECT_EQ(2u, status("flinst", c, 3)[1]);
  }
}

}  // namespace

// The trigger list reads the download's record: the channels' headers and
// gains one repetition per channel and the start, fraction, rows and
// time-stamp mode from the group header, the sample rows from the records.
// Only the counter step, the digital configuration and the sample interval
// may be missing (a second-generation recorder stamps every row by GPS).
TEST_F(InstalledListsTest, TheTriggerListReadsTheDownloadedRecordsFields) {
  // Kind 7 is the layout the trigger list is read against.
  ASSERT_EQ(0, defdat_vect_init(7, &defdat_vect[7], &sync_record_offsets[7], &sync_header_offsets[7], 0));
  char names[8000] = "";
  unsigned short channels[kVarListRows] = {};
  int nameCount = 0, entryCount = 0;
  VarListEntry *entries = nullptr;
  ASSERT_EQ(0, GetVarListForDataPreparation("VarList_TRG.csv", names, sizeof names, &nameCount, &entries, nullptr,
                                            &entryCount, channels, kVarListRows, 0));
  const std::set<std::string> optional = {"incrementtime", "diconfig", "Sampletime_Tmp"};
  std::set<std::string> read;
  std::istringstream words(names);
  std::string name;
  for (int i = 0; words >> name; i++) {
    const DefdatVect &v = defdat_vect[7];
    int found = -1;
    for (int f = 0; f < v.count; ++f)
      if (v.names[f] && name == v.names[f] && v.repetition[f] == channels[i] - 1) found = f;
    // A variable without a field has no block to look at, so it is checked against the optional
    // names and left.
    if (found < 0) {
      EXPECT_TRUE(optional.count(name)) << name << " " << channels[i];
      continue;
    }
    // The key joins name and channel, for example gain 3, so that channels can be asked for one by
    // one below.
    read.insert(name + " " + std::to_string(channels[i]));
    // Block 0 is the group header. The sample rows must come from another block, and every other
    // field found from block 0.
    EXPECT_EQ(v.block[found] == 0, name != "trigdata") << name << ": group header or record";
  }
  // The loop above sees just what the list asks for; this one finds a channel that the list leaves
  // out.
  for (int k = 1; k <= 8; k++)
    for (const char *field : {"Sensor_Id", "gain"})
      EXPECT_TRUE(read.count(std::string(field) + " " + std::to_string(k))) << field << " of channel " << k;
  for (const char *field : {"basetime", "timelo", "points", "GPSflag", "trigdata"})
    EXPECT_TRUE(read.count(std::string(field) + " 1")) << field;
  std::free(entries);
}

// The transient list reads the download's record the same way: the four
// board channels' headers and gains one repetition per channel, the start,
// rows and time-stamp mode from the group header, the sample rows from the
// records; only the loaded interval may be missing (every row is stamped).
TEST_F(InstalledListsTest, TheTransientListReadsTheDownloadedRecordsFields) {
  // Kind 8 has its own layout and offsets, so nothing built for the trigger list is used here.
  ASSERT_EQ(0, defdat_vect_init(8, &defdat_vect[8], &sync_record_offsets[8], &sync_header_offsets[8], 0));
  char names[8000] = "";
  unsigned short channels[kVarListRows] = {};
  int nameCount = 0, entryCount = 0;
  VarListEntry *entries = nullptr;
  ASSERT_EQ(0, GetVarListForDataPreparation("VarList_TN.csv", names, sizeof names, &nameCount, &entries, nullptr,
                                            &entryCount, channels, kVarListRows, 0));
  const std::set<std::string> optional = {"Sampletime_Tmp"};
  std::set<std::string> read;
  std::istringstream words(names);
  std::string name;
  for (int i = 0; words >> name; i++) {
    const DefdatVect &v = defdat_vect[8];
    int found = -1;
    for (int f = 0; f < v.count; ++f)
      if (v.names[f] && name == v.names[f] && v.repetition[f] == channels[i] - 1) found = f;
    if (found < 0) {
      // One optional name remains here, so a missing step or digital configuration would be an
      // error in this list.
      EXPECT_TRUE(optional.count(name)) << name << " " << channels[i];
      continue;
    }
    read.insert(name + " " + std::to_string(channels[i]));
    EXPECT_EQ(v.block[found] == 0, name != "trigdata") << name << ": group header or record";
  }
  // Four channels are required instead of eight, and timelo is not among the single fields asked
  // for below.
  for (int k = 1; k <= 4; k++)
    for (const char *field : {"Sensor_Id", "gain"})
      EXPECT_TRUE(read.count(std::string(field) + " " + std::to_string(k))) << field << " of channel " << k;
  for (const char *field : {"basetime", "points", "GPSflag", "trigdata"})
    EXPECT_TRUE(read.count(std::string(field) + " 1")) << field;
  std::free(entries);
}
