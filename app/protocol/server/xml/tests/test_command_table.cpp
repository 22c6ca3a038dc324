// The command table: ids, type names and the name lookup.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TCommand.h"

namespace {

// Walks the command table row by row, then checks both directions of its use: an id yields a type
// name, and a type name yields a command instance or null. The ids run from 0 to 51 with 32 and 43
// left out, which gives 52 - 2 = 50 rows, so from row 32 on an id is no longer the index of its
// row.
TEST(CommandTable, HasFiftyRowsInAscendingIdOrderWithoutIds32And43)
{
    std::set<std::string> names;
    int previous = -1;
    for (const auto &row : TCommand::CommandTable) {
        EXPECT_GT(row.id, previous);
        previous = row.id;
        EXPECT_NE(row.id, 32);
        EXPECT_NE(row.id, 43);
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
    EXPECT_EQ(TCommand::CommandTable[0].id, 0);
    EXPECT_EQ(TCommand::CommandTable[TCommand::RowCount - 1].id, 51);
    EXPECT_EQ(names.size(), 50u);
}

TEST(CommandTable, NamesOfIds)
{
    const struct {
        int id;
        const char *name;
    } cases[] = {
        {0, "invalid"},         {1, "wildcard"},         {2, "register_interconnection_table"},
        {7, "get_status"},      {15, "get_time"},        {18, "security_database_command"},
        {30, "get_user_list"},  {31, "get_rights"},      {33, "get_measurement"},
        {42, "get_capability_record_data"},              {44, "reset_database"},
        {47, "administer"},     {51, "manual_trigger"},
    };
    TCommand command;
    for (const auto &c : cases) {
        EXPECT_STREQ(command.GetCommandName(c.id), c.name) << c.id;
        EXPECT_STREQ(TCommand::CommandName(c.id), c.name) << c.id;
    }
}

TEST(CommandTable, LookupByNameIsExactAndNeverYieldsTheTwoSpecialRows)
{
    TCommand command;
    // Wrong case, a trailing space and an empty name all miss, and the names of rows 0 and 1 are
    // refused although the table holds them.
    const char *unknown[] = {"GET_STATUS", "get_status ", "", "invalid", "wildcard", "get_baud_rate", "boot"};
    for (const char *name : unknown)
        EXPECT_EQ(command.GetNewInstance(name), nullptr) << name;
}

}  // namespace
