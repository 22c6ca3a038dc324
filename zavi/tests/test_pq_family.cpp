// The family table against the catalogue: every code of one has its row
// in the other, and the members of a five-member family are the 200 ms,
// 3 s, 10 min, 2 h and free-interval values the catalogue says they are.
#include <gtest/gtest.h>

#include "pq_capability.h"
#include "pq_family.h"

TEST(Families, EveryCatalogueCodeHasAFamilyAndEveryMemberARow)
{
    for (const cap_dep_t *row = cap_dep_list; row->cap != -1; row++) {
        const cap_family_t *f = cap_family(row->cap);
        ASSERT_NE(f, nullptr) << row->cap;
        EXPECT_GE(row->cap, f->first) << f->name;
        EXPECT_LT(row->cap, f->first + f->count) << f->name;
    }
    for (int code = -2; code <= CAP_FLICKER_INST_MAX_3S; code++) {
        const cap_family_t *f = cap_family(code);
        if (f == nullptr)
            continue;
        EXPECT_NE(cap_dep_find(code), nullptr) << f->name << " member " << code << " has no catalogue row";
    }
    EXPECT_EQ(cap_family(18), nullptr);
    EXPECT_EQ(cap_family(181), nullptr);
    EXPECT_EQ(cap_family(-3), nullptr);
}

TEST(Families, FiveMemberFamiliesRunFromTwoHundredMillisecondsToTheFreeInterval)
{
    const double seconds[] = {0.2, 3.0, 600.0, 7200.0};
    int families = 0;
    for (int code = -2; code <= CAP_FLICKER_INST_MAX_3S; code++) {
        const cap_family_t *f = cap_family(code);
        if (f == nullptr || f->first != code || f->count != 5)
            continue;
        families++;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(cap_dep_find(code + k)->timeUnit, seconds[k]) << f->name << " member " << k;
        EXPECT_TRUE(cap_dep_find(code + 4)->needsFree) << f->name;
        EXPECT_EQ(cap_member_of(code + 4, code), 4);
        EXPECT_EQ(cap_member_of(code + 4, code + 1), -1);
    }
    EXPECT_GT(families, 20);
}

TEST(Families, ThinnedCodesAreHalfCycleValues)
{
    for (int code = -2; code <= CAP_FLICKER_INST_MAX_3S; code++) {
        if (cap_has(code, CT_HALF_THIN)) {
            EXPECT_EQ(cap_dep_find(code)->timeUnit, TU_HCYCLE) << code;
        }
    }
}
