// The variable lists the program installs for the RMS and ripple-control
// preparations: every variable they read is a field of its kind's record
// layout in the installed "format2k.dat" (read by the evaluation's own
// layout reader), with one repetition per phase; the names the front ends
// look for are there; and the TSH list, run through the RMS preparation with
// a stand-in loader, gives the power quantities of 230 V and 10 A lagging
// by 30 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_utility.h"
#include "def_registry.h"
#include "measurement_test.h"
#include "prep_list_fixture.h"
#include "record_layout.h"
#include "rms_prep.h"
#include "var_list.h"
#include "vlm695.h"

using prepfix::put;

namespace {

const std::string kConfig = std::string(VELMORA_SOURCE_DIR) + "/config";

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Kind {
  int kind;
  const char *list;
  int recordBytes;  // of the recorder's entity table, time words included
  std::vector<std::string> names;
};

const std::vector<std::string> kIntervalNames = {
    "Time",   "timelo",  "Urms",    "Irms",    "Urms1V",  "Urms2V",   "Ump",     "Imp",    "P",
    "Q",      "S",       "Lambda",  "CosPhi",  "Arbeit",  "ArbeitQ",  "ArbeitS", "Hz",     "maxUrms",
    "minUrms", "maxIrms", "minIrms", "maxP",   "minP",    "maxQ",     "minQ",    "maxS",   "minS",
    "maxHz",  "minHz",   "Status_Urms", "Status_P", "Status_S", "Status_Lambda", "Status_CosPhi"};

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

class InstalledListsTest : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    // The layouts come from the installed appendix file as the measurement's
    // definition.
    writeFile(defPath(), read_text(kConfig + "/format2k.dat"));
    cvi_set_project_dir(kConfig.c_str());
  }
  void TearDown() override {
    cvi_set_project_dir(nullptr);
    defdat_vect_deinit_all();
    MeasurementTest::TearDown();
  }
  static bool has_field(int kind, const char *name, int repetition) {
    const DefdatVect &v = defdat_vect[kind];
    for (int i = 0; i < v.count; ++i)
      if (v.names[i] && std::strcmp(v.names[i], name) == 0 && v.repetition[i] == repetition) return true;
    return false;
  }
};

TEST_F(InstalledListsTest, EveryListedVariableIsAFieldOfItsKindPerPhase) {
  for (const Kind &k : kKinds) {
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
    for (int i = 0; words >> name; i++)
      EXPECT_TRUE(has_field(k.kind, name.c_str(), channels[i] - 1)) << k.list << ": " << name << " " << channels[i];

    ASSERT_GE(entryCount, 2);
    // The energies find the stamps by position.
    EXPECT_STREQ("Time", entries[0].eval_name) << k.list;
    EXPECT_STREQ("timelo", entries[1].eval_name) << k.list;
    std::set<std::string> listed;
    for (int e = 0; e < entryCount; e++) {
      const VarListEntry &row = entries[e];
      listed.insert(row.eval_name);
      // A row reads at most three sub-values; the others are computed.
      for (int s = row.var_name[0] ? 3 : 0; s < row.channels; s++)
        EXPECT_TRUE(row.channel_mask & (1 << s)) << k.list << ": " << row.eval_name << " sub-value " << s;
      EXPECT_GE(GetDatTypeFromDataTypName(row.data_type_name), 0) << row.eval_name;
      EXPECT_GE(GetEvalTypFromEvalTypName(row.eval_type_name), 0) << row.eval_name;
    }
    for (const std::string &wanted : k.names) EXPECT_TRUE(listed.count(wanted)) << k.list << ": " << wanted;
    std::free(entries);
  }
}

class InstalledTshPrepTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    writeFile(file("VarListDef/VarList_TSH.csv"), read_text(kConfig + "/VarListDef/VarList_TSH.csv"));
  }
  void TearDown() override {
    WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", 0);
    PrepListTest::TearDown();
  }
  std::vector<float> values(const char *name, int slot, size_t n) const {
    int e = find(name);
    EXPECT_GE(e, 0) << name;
    return e < 0 ? std::vector<float>{} : evalfix::slot_values<float>(buffer_.get(), e, slot, n);
  }
};

TEST_F(InstalledTshPrepTest, TenMinuteRecordsGiveThePowersOfALaggingCurrent) {
  // 230 V and 10 A, the current 30 degrees behind: P = 2300 cos 30, Q = 2300 sin 30.
  const float p = 2300.0f * std::cos(3.14159265f / 6), q = 1150.0f;
  const int n = 7;
  std::vector<uint32_t> stamps;
  for (int r = 0; r < n; r++) stamps.push_back(3900000000u + 600u * r);
  put<uint32_t>("time", 1, stamps);
  put<uint32_t>("timelo", 1, std::vector<uint32_t>(n, 0));
  prepfix::loader().records = n;
  for (int k = 1; k <= 3; k++) {
    put<float>("Urms", k, std::vector<float>(n, 52900.0f));
    put<float>("Irms", k, std::vector<float>(n, 100.0f));
    put<float>("P", k, std::vector<float>(n, p));
    put<float>("Q", k, std::vector<float>(n, q));
  }
  ASSERT_EQ(0, rms_prep(buffer_.get(), 3, 0, 1e10, 0));
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(2300.0 * 2300.0, values("S", k, 1)[0], 1.0) << "S stored squared, phase " << k;
    EXPECT_NEAR(0.8660254, values("Lambda", k, 1)[0], 1e-5) << k;
    EXPECT_NEAR(0.8660254, values("CosPhi", k, 1)[0], 1e-5) << k;
    const std::vector<float> energy = values("Arbeit", k, n);
    for (int r = 0; r < n; r++) EXPECT_NEAR(r * p / 6, energy[r], 1e-3 * r * p / 6 + 1e-3) << "record " << r;
  }
  EXPECT_NEAR(3 * p, values("P", 3, 1)[0], 1e-2) << "the total of the three phases";
  EXPECT_NEAR(3 * q, values("Q", 3, 1)[0], 1e-2);
  EXPECT_NEAR(0.8660254, values("Lambda", 3, 1)[0], 1e-5);
}

}  // namespace
