// The capability table and its lookups.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/client/capability/TCapability.h"

namespace {

// Checks the table's own consistency. The sets serve twice: a failed insert reveals a duplicate,
// and the collected codes are then compared with the expected numbering.
TEST(CapabilityTable, RowsKnowTheirIndexAndNamesAndCodesAreUnique)
{
    std::set<std::string> names;
    std::set<int> codes;
    int reserved = 0;
    for (int i = 0; i < TCapability::RowCount; ++i) {
        const TCapability::TRow &row = TCapability::Table[i];
        EXPECT_EQ(row.index, i);
        if (row.name.empty()) {
            ++reserved;
            // Reserved rows are only counted, so their empty names and their codes never enter the
            // sets.
            continue;
        }
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(row.name.rfind("CAP_", 0), 0u) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    }
    EXPECT_EQ(reserved, 3);
    // The daemon numbers 0..180 except 18 and 51..55, plus four negative codes.
    for (int code = 0; code <= 180; ++code) {
        bool gap = code == 18 || (code >= 51 && code <= 55);
        EXPECT_EQ(codes.count(code), gap ? 0u : 1u) << code;
    }
    for (int code : {-999, -998, -2, -1})
        EXPECT_EQ(codes.count(code), 1u) << code;
    // The range 0 to 180 has 181 numbers, less 6 gaps is 175. With the 4 negative codes and the 3
    // reserved rows this accounts for all 182 rows, so an extra code outside the checked ranges
    // would show up here.
    EXPECT_EQ(codes.size(), 175u + 4u);
}

// The neighbour, row 5, is checked too, so that the reserved block cannot grow unnoticed.
TEST(CapabilityTable, ReservedRowsAreTwoToFour)
{
    for (int i : {2, 3, 4}) {
        EXPECT_TRUE(TCapability::IsReserved(i)) << i;
        EXPECT_STREQ(TCapability::GetNameByIndex(i), "") << i;
    }
    EXPECT_FALSE(TCapability::IsReserved(5));
}

// Codes 18 and 55 are gaps in the numbering: the index falls back to 0 while the name is null. The
// other cases pin rows whose position differs from their code, such as code 0 at row 5.
TEST(CapabilityTable, LookupsByCode)
{
    const struct {
        int code;
        int index;
        const char *name;
    } cases[] = {
        {114, 165, "CAP_SENSOR"},   {-998, 1, "CAP_CODE_WILDCARD"}, {18, 0, nullptr},
        {-999, 0, "CAP_CODE_INVALID"}, {-1, 167, "CAP_NONE"},       {55, 0, nullptr},
        {0, 5, "CAP_SCALED_DATA"},  {1, 6, "CAP_RMS_HCYCLE2"},      {2, 7, "CAP_RMS_HCYCLE"},
        {104, 30, "CAP_P_TRUE_HCYCLE"}, {105, 31, "CAP_P_TRUE_HCYCLE2"}, {50, 108, "CAP_TRANSIENT"},
        {166, 119, "CAP_TIDS_ABS_200MS"}, {-2, 166, "CAP_PLL"},
    };
    TCapability capability;
    for (const auto &c : cases) {
        EXPECT_EQ(TCapability::GetIndexByCode(c.code), c.index) << c.code;
        if (c.name == nullptr)
            EXPECT_EQ(capability.GetNameByCode(c.code), nullptr) << c.code;
        else
            EXPECT_STREQ(capability.GetNameByCode(c.code), c.name) << c.code;
    }
}

// Names must match in full: a change of case or a trailing space is enough to end at row 0 and
// code -999.
TEST(CapabilityTable, LookupsByNameAreExact)
{
    const struct {
        const char *name;
        int index;
        int code;
    } cases[] = {
        {"CAP_SENSOR", 165, 114}, {"cap_sensor", 0, -999}, {"", 0, -999},
        {"CAP_SENSOR ", 0, -999}, {"CAP_NONE", 167, -1},   {"CAP_UNKNOWN", 0, -999},
        {"CAP_FLICKER_LT", 29, 17},
    };
    TCapability capability;
    for (const auto &c : cases) {
        EXPECT_EQ(TCapability::GetIndexByName(c.name), c.index) << c.name;
        EXPECT_EQ(capability.GetCodeByName(c.name), c.code) << c.name;
    }
    EXPECT_STREQ(TCapability::GetNameByIndex(1), "CAP_CODE_WILDCARD");
    EXPECT_STREQ(TCapability::GetNameByIndex(167), "CAP_NONE");
}

// Going from row to code or name and back must give the same row. As the searches return the first
// match, a duplicate further up the table would break this.
TEST(CapabilityTable, CodeOfEveryRowLeadsBackToItsIndex)
{
    TCapability capability;
    for (int i = 0; i < TCapability::RowCount; ++i) {
        if (TCapability::IsReserved(i))
            continue;
        EXPECT_EQ(TCapability::GetIndexByCode(capability.GetCodeByIndex(i)), i) << i;
        EXPECT_EQ(TCapability::GetIndexByName(TCapability::GetNameByIndex(i)), i) << i;
    }
}

}  // namespace
