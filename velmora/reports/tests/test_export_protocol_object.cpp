// The protocol object: one instance with its items, the column count rule,
// text limits, the 100-item limit and ownership (run under AddressSanitizer
// to see every array freed); InsertTime's formats against calendar times
// worked out by hand.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "definition/tests/definition_fixture.h"
#include "reports/export_protocol_object.h"
#include "shell/program_type.h"

namespace {
// Exercises the protocol object and the time text of its cells. An item is constructed with a last
// column index, its columns are given value arrays, and adding it hands the item and those arrays
// to the object, which frees them when deleted. Until then, or after a refusal, the caller has to
// free them. There is one object at a time, so the fixtures delete it after each test. The arrays
// come from calloc because they are released with free.
double *values(int n) {
  double *v = static_cast<double *>(std::calloc(static_cast<size_t>(n), sizeof(double)));
  for (int i = 0; i < n; i++) v[i] = i;
  return v;
}

// An item with columns 0 .. lastIndex (at least 1: index 0 means no
// columns, and an array put there would be nobody's), each owning a value array.
prot_datastruct *item_with_columns(int lastIndex) {
  prot_datastruct *item = ConstructorProtDatastruct(lastIndex, 1, 0);
  // The index is inclusive, so lastIndex 2 fills three columns; the count 4 must match the length
  // of the array from values().
  for (int i = 0; i <= lastIndex; i++) ConstructorProtBufstruct(item, i, 4, values(4), kProtElementFloat);
  return item;
}

class ProtocolObjectTest : public DefinitionTest {
 protected:
  void TearDown() override {
    // The call returns the object a test left behind, or a new empty one; deleting it either way
    // gives the next test a fresh start.
    if (ProtocolObject *left = NewProtocolObject()) DelProtocolObject(left);
    // The conversion options are shared as well, and one test below changes them.
    set_excel_convertstate(0, 0, 0);
    DefinitionTest::TearDown();
  }
};
}  // namespace

TEST_F(ProtocolObjectTest, OneInstanceUntilDeleted) {
  ProtocolObject *first = NewProtocolObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->item_count, 0);
  ASSERT_EQ(AddDatastructToProtObject(item_with_columns(2), first, "U1", "t", "x", "y", 1.0, 2.0), 0);
  ProtocolObject *second = NewProtocolObject();
  EXPECT_EQ(second, first);
  ASSERT_EQ(second->item_count, 1);
  EXPECT_STREQ(second->items[0]->name, "U1");
  EXPECT_EQ(second->items[0]->buffer_count, 3);

  EXPECT_EQ(DelProtocolObject(first), 0);
  ProtocolObject *fresh = NewProtocolObject();
  ASSERT_NE(fresh, nullptr);
  // The fresh object is judged by its content, not its address, since the allocator may hand out
  // the same memory again.
  EXPECT_EQ(fresh->item_count, 0);
  EXPECT_EQ(fresh->processed_items, 0);
  EXPECT_EQ(fresh->items[0], nullptr);
  EXPECT_STREQ(fresh->macro_file, "");
}

TEST_F(ProtocolObjectTest, LastBufferIndexGivesTheColumnCount) {
  struct Case {
    int lastIndex, columns;
  };
  // Index 0 is the special case and means no columns; from 1 on the count is the index plus one,
  // as in 4 giving 5.
  const Case cases[] = {{0, 0}, {1, 2}, {2, 3}, {4, 5}};
  for (const auto &c : cases) {
    prot_datastruct *item = ConstructorProtDatastruct(c.lastIndex, 13, 17);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->buffer_count, c.columns) << c.lastIndex;
    EXPECT_EQ(item->file_type, 13);
    EXPECT_EQ(item->kind, 17);
    EXPECT_EQ(item->begin_time, 0.0);
    EXPECT_EQ(item->end_time, 0.0);
    EXPECT_STREQ(item->name, "");
    // The item was never added to the object, so the test still owns it.
    std::free(item);
  }
}

TEST_F(ProtocolObjectTest, TextsAreCutToTheirFields) {
  ProtocolObject *object = NewProtocolObject();
  const std::string name40(40, 'n'), title100(100, 't'), axis60(60, 'a');
  prot_datastruct *item = ConstructorProtDatastruct(0, 1, 0);
  ASSERT_EQ(AddDatastructToProtObject(item, object, name40.c_str(), title100.c_str(), axis60.c_str(),
                                      axis60.c_str(), 3913056000.0, 3913059600.0),
            0);
  // The 40 characters are cut to 29, the title to 79 and both axis texts to 32.
  EXPECT_EQ(std::string(item->name), name40.substr(0, 29));
  EXPECT_EQ(std::string(item->title), title100.substr(0, 79));
  EXPECT_EQ(std::string(item->x_axis_text), axis60.substr(0, 32));
  EXPECT_EQ(std::string(item->y_axis_text), axis60.substr(0, 32));
  EXPECT_EQ(item->begin_time, 3913056000.0);
  EXPECT_EQ(item->end_time, 3913059600.0);

  ConstructorProtBufstruct1(item, 1, "L1-L2-L3-N-PE", 0, nullptr, 7, nullptr, kProtElementInt32);
  // The column name has 13 characters, of which 11 are kept.
  EXPECT_STREQ(item->buffers[1].name, "L1-L2-L3-N-");
  EXPECT_EQ(item->buffers[1].aux1, 7);
  // An item has room for the column indexes 0 to 4, so 5 is refused with -1.
  EXPECT_EQ(ConstructorProtBufstruct(item, 5, 1, nullptr, kProtElementFloat), -1) << "a sixth column";
}

TEST_F(ProtocolObjectTest, TheHundredAndFirstItemIsRefused) {
  ProtocolObject *object = NewProtocolObject();
  // The last index runs through 1 to 4, so the full object holds items of two to five columns when
  // it is freed at teardown.
  for (int i = 0; i < kProtMaxItems; i++)
    ASSERT_EQ(AddDatastructToProtObject(item_with_columns(1 + i % 4), object, "x", "", "", "", 0, 0), 0) << i;
  prot_datastruct *extra = item_with_columns(1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AddDatastructToProtObject(extra, object, "extra", "", "", "", 0, 0), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("extra"), std::string::npos);
  EXPECT_EQ(object->item_count, kProtMaxItems);
  EXPECT_STREQ(extra->name, "") << "a refused item is left as it was";
  // The caller keeps a refused item.
  for (int i = 1; i >= 0; i--) std::free(extra->buffers[i].values);
  std::free(extra);
}

TEST_F(ProtocolObjectTest, PlaceholdersAndFilledItemsAreFreedTogether) {
  ProtocolObject *object = NewProtocolObject();
  // The placeholder is put into the array directly and the count raised by hand; it has no
  // columns, so deletion must cope with items that own no arrays.
  object->items[object->item_count++] = ConstructorProtDatastruct(0, 0, 0);
  AddDatastructToProtObject(item_with_columns(4), object, "P", "", "", "", 0, 0);
  object->items[object->item_count++] = ConstructorProtDatastruct(0, 0, 0);
  EXPECT_EQ(DelProtocolObject(object), 0);
  EXPECT_EQ(NewProtocolObject()->item_count, 0);
}

class InsertTimeTest : public ProtocolObjectTest {
 protected:
  void SetUp() override {
    ProtocolObjectTest::SetUp();
    // A zone away from UTC, so that a time broken down as local time shows.
    const char *zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid after setenv.
    if (hadZone_) zone_ = zone;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // With this key in the definition, times of the file type 1 item come out in UTC; the last
    // test shows the same type in local time without it.
    install(0, {{"MeasureVersion", {"1"}}});
    item_ = ConstructorProtDatastruct(0, 1, 0);
    // The value counts from 1900: 1704067200 seconds since 1970 plus 2208988800.
    item_->begin_time = 3913056000.0;  // 2024-01-01 00:00:00 UTC
  }
  void TearDown() override {
    // The item never joins the protocol object, so it is freed here.
    std::free(item_);
    if (hadZone_) setenv("TZ", zone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    ProtocolObjectTest::TearDown();
  }
  std::string format(double x, int mode, int fraction) {
    char out[kProtTimeTextSize];
    // The filler makes a missing terminator or an untouched buffer visible in the returned string.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(InsertTime(item_, x, out, mode, fraction), 0);
    return out;
  }
  prot_datastruct *item_ = nullptr;
  bool hadZone_ = false;
  std::string zone_;
};

TEST_F(InsertTimeTest, ModesAndFractions) {
  struct Case {
    double x;
    int mode, fraction, resolutionOption;
    const char *text;
  };
  // Modes 0 and 1 add x to the item's begin time, mode 3 takes x as a full time and shows the time
  // of day, and mode 2 prints the plain number. Fraction 1 shows six decimals in modes 0 and 1,
  // fraction 0 none, and fraction 2 follows the resolution option. In the leap day case 31 + 29
  // days after 1 January lead to 1 March.
  const Case cases[] = {
      {1.5, 2, 0, 0, "          1.500000"},
      {-2.25, 2, 0, 0, "         -2.250000"},
      {3913056000.0 + 3661, 3, 0, 0, "01:01:01"},
      {3913056000.0 + 3661.75, 3, 1, 0, "01:01:01"},
      {1.25, 0, 1, 0, "01;01;2024 00:00:01,250000"},
      {1.25, 0, 0, 0, "01;01;2024 00:00:01"},
      {1.25, 0, 0, 1, "01;01;2024 00:00:01"},
      {1.25, 0, 2, 0, "01;01;2024 00:00:01"},
      {1.25, 0, 2, 1, "01;01;2024 00:00:01,250000"},
      {86399.0, 1, 1, 0, "01;01;2024 23:59:59,000000"},
      {31.0 * 86400 + 29 * 86400 + 0.5, 0, 1, 0, "01;03;2024 00:00:00,500000"},  // past the leap day
      // The fraction rounds up into the next second, which the seconds then show.
      {59.9999996, 0, 1, 0, "01;01;2024 00:01:00,000000"},
  };
  for (const auto &c : cases) {
    // Set anew for each case, since the option would otherwise carry over from the case before.
    set_excel_convertstate(0, 0, c.resolutionOption);
    EXPECT_EQ(format(c.x, c.mode, c.fraction), c.text)
        << c.x << " mode " << c.mode << " fraction " << c.fraction << " option " << c.resolutionOption;
  }
}

TEST_F(InsertTimeTest, ModeTwoIsEighteenCharactersWide) {
  // "1.500000" takes 8 characters, so ten blanks precede it.
  EXPECT_EQ(format(1.5, 2, 0).size(), 18u);
}

TEST_F(InsertTimeTest, TimesWithoutACalendarDateGiveAnEmptyCell) {
  // Not a number, values far beyond any calendar and infinity must each leave an empty text rather
  // than the filler.
  for (double x : {std::nan(""), 1e300, -1e300, HUGE_VAL}) {
    EXPECT_EQ(format(x, 0, 1), "") << x;
    EXPECT_EQ(format(x, 3, 0), "") << x;
  }
}

TEST_F(InsertTimeTest, TheFileTypeChoosesTheZoneWithoutTheDefinitionKey) {
  // Replaces the definition from SetUp with one that lacks MeasureVersion, so the file type
  // decides the zone.
  install(0, {{"nominalVoltage", {"230"}}});
  item_->file_type = 12;  // always UTC
  EXPECT_EQ(format(0.0, 0, 0), "01;01;2024 00:00:00");
  item_->file_type = 1;  // local time for an older definition: Berlin is one hour ahead in winter
  EXPECT_EQ(format(0.0, 0, 0), "01;01;2024 01:00:00");
}
