// The report record: slot layout after a load, the header blocks as another
// reader sees them, the name lookup, ownership and the time stamp shift.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "en50160_fixture.h"
#include "reports/en50160_record.h"
#include "reports/en50160_timestamps.h"

namespace {

// Builds records in memory in the order a load fills them, so the checks need no input files for
// the slots. Tests call loaded() for a complete, ten-minute-only or event-only record, then look
// up headers, shift stamps or free it. Order matters: value arrays go in first and the headers
// behind them, and each later group starts at the slot count left by the one before. Records stay
// listed in records_ unless a test takes one out to free it itself.
class RecordTest : public En50160Test {
 protected:
  // Value arrays as a load leaves them: 83 of the 10-minute file (the stamps
  // first), then the 32 headers; the event file's 20 arrays and its 2 headers.
  en50160_datastruct *loaded(bool tenMinutes, bool events, const std::uint32_t *stamps = nullptr, int n = 0) {
    en50160_datastruct *r = EN50160_NewRecord();
    records_.push_back(r);
    if (tenMinutes) {
      for (int i = 0; i < kEn50160TenMinuteValueSlots; ++i) {
        if (i == 0 && stamps) {
          // The stamps are copied to the heap because the shift changes slot data in place; the
          // caller's array keeps the original values to compare with.
          auto *copy = static_cast<std::uint32_t *>(std::malloc(4 * n));
          std::memcpy(copy, stamps, 4 * n);
          EN50160_SetDataSlot(r, 0, n, 4, copy);
        } else {
          EN50160_SetDataSlot(r, i, 1, 4, std::calloc(1, 4));
        }
      }
      // The count must cover the value arrays before the headers are appended: with 83 arrays the
      // first header lands in slot 83.
      r->slotCount = kEn50160TenMinuteValueSlots;
      EXPECT_TRUE(EN50160_AppendTenMinuteHeaders(r));
    }
    if (events) {
      // Base is 115 after a ten-minute part (83 arrays and 32 headers) and 0 without one, so the
      // event headers land at 135 and 136, or at 20 and 21.
      int base = r->slotCount;
      for (int i = 0; i < kEn50160EventValueSlots; ++i) EN50160_SetDataSlot(r, base + i, 1, 4, std::calloc(1, 4));
      r->slotCount = base + kEn50160EventValueSlots;
      EXPECT_TRUE(EN50160_AppendEventHeaders(r, base));
    }
    return r;
  }

  std::string headerName(const en50160_datastruct *r, int slot) {
    // A missing header gives a readable mismatch, where building a string from a null name would
    // be undefined.
    const en50160_variable_header *h = EN50160_Header(r, slot);
    return h ? std::string(h->name) : std::string("(none)");
  }
};

TEST_F(RecordTest, SlotLayoutOfCompleteAndEventOnlyLoads) {
  en50160_datastruct *full = loaded(true, true);
  EXPECT_EQ(full->slotCount, 137);
  EXPECT_EQ(headerName(full, 83), "TimeEN          ");
  EXPECT_EQ(headerName(full, 114), "TimeloEN        ");
  EXPECT_EQ(headerName(full, 135), "HeaderCUT ");
  EXPECT_EQ(headerName(full, 136), "Ereignisse    ");
  EXPECT_EQ(EN50160_Header(full, 135)->firstSlot, 115);
  EXPECT_EQ(EN50160_Header(full, 136)->firstSlot, 127);

  en50160_datastruct *eventsOnly = loaded(false, true);
  EXPECT_EQ(eventsOnly->slotCount, 22);
  EXPECT_EQ(headerName(eventsOnly, 20), "HeaderCUT ");
  EXPECT_EQ(headerName(eventsOnly, 21), "Ereignisse    ");
  EXPECT_EQ(EN50160_Header(eventsOnly, 21)->firstSlot, 12);
}

TEST_F(RecordTest, HeaderBlocksReadByAnIndependentReader) {
  struct Case {
    bool tenMinutes, events;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const Case &c : cases) {
    en50160_datastruct *r = loaded(c.tenMinutes, c.events);
    std::string path = dir_ + "/dump.rec";
    ASSERT_TRUE(DumpRecordFile(r, path));
    std::string verdict = RunRecordScript("headers " + shell_quote(path));
    EXPECT_EQ(verdict.substr(0, 3), "ok ") << verdict;
  }
}

TEST_F(RecordTest, LookupByNamePrefix) {
  en50160_datastruct *r = loaded(true, true);
  struct Case {
    const char *name;
    int compared;
    int slot;
  } cases[] = {
      {"Header   ", 9, 84},               // "Header" and three blanks: not "HeaderCUT "
      {"HeaderCUT ", 9, 135},
      {"UrmsTsh ", 7, 94},
      {"UrmsTsh ", 8, 94},
      {"D      ", 5, 85},                 // "D" and four blanks, not "Status_D_32 "
      {"Status_Frequenz min-max_32 ", 27, 109},
      {"Frequenz min-max  ", 16, 108},
      {"Freq100  ", 7, 106},              // a literal longer than compared
      {"Ereignisse", 10, 136},
      {"Pst ", 4, 92},
      {"Nothing", 7, -1},
  };
  // The compared length decides, not the literal's: "Freq100  " with 7 ignores its two blanks,
  // while "Header   " with 9 includes three and so differs from "HeaderCUT" at the seventh
  // character.
  for (const Case &c : cases) EXPECT_EQ(EN50160_FindGroup(r, c.name, c.compared), c.slot) << c.name;
  // Slots at or past the slot count are not searched.
  r->slotCount = 135;
  // The header still sits in slot 136, but a count of 135 ends the search at slot 134.
  EXPECT_EQ(EN50160_FindGroup(r, "Ereignisse", 10), -1);
  r->slotCount = 137;
}

TEST_F(RecordTest, GroupSlotsStayInsideTheRecord) {
  en50160_datastruct *r = loaded(false, true);
  int events = EN50160_FindGroup(r, "Ereignisse", 10);
  // The group starts at slot 12, so offset 7 is slot 19, the last value array, and offset 10 is
  // slot 22, equal to the slot count.
  EXPECT_NE(EN50160_GroupSlot(r, events, 7), nullptr);
  EXPECT_EQ(EN50160_GroupSlot(r, events, 10), nullptr);  // past the slot count
  // A failed lookup returns -1, so that index has to give null here too.
  EXPECT_EQ(EN50160_GroupSlot(r, -1, 0), nullptr);
}

TEST_F(RecordTest, TimeStampShiftByDeviceType) {
  const std::uint32_t stamps[] = {600, 1200, 0xFFFFFF00u};
  struct Case {
    const char *deviceType;  // null: key missing
    int calls;
    std::uint32_t added;
  } cases[] = {
      {"1", 1, 600}, {"3", 1, 600}, {"3", 2, 1200}, {"4", 1, 0}, {"0", 1, 0}, {nullptr, 1, 0}, {"x", 1, 0},
  };
  for (const Case &c : cases) {
    DefEntries def;
    if (c.deviceType) def.push_back({"DeviceType", {c.deviceType}});
    install(0, def);
    // A new record per case keeps one case's shift out of the next.
    en50160_datastruct *r = loaded(true, true, stamps, 3);
    // Shifts add up, as nothing marks a record as done: two calls for type 3 turn 600 into 1800.
    // Types without a shift also return 0.
    for (int i = 0; i < c.calls; ++i) EXPECT_EQ(AdjustTimeStampEN50160(r), 0);
    const auto *t = static_cast<const std::uint32_t *>(r->slots[0].data);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(t[j], static_cast<std::uint32_t>(stamps[j] + c.added)) << (c.deviceType ? c.deviceType : "none");
    }
  }
  // The last stamp wrapped past 2^32.
  install(0, {{"DeviceType", {"1"}}});
  en50160_datastruct *r = loaded(true, false, stamps, 3);
  AdjustTimeStampEN50160(r);
  // 0xFFFFFF00 is 256 below 2^32, so adding 600 leaves 344, which is 0x158.
  EXPECT_EQ(static_cast<const std::uint32_t *>(r->slots[0].data)[2], 0x158u);
}

TEST_F(RecordTest, EventOnlyRecordKeepsItsStamps) {
  install(0, {{"DeviceType", {"1"}}});
  en50160_datastruct *r = loaded(false, true);
  EXPECT_EQ(AdjustTimeStampEN50160(r), 0);
  // Slot 0 holds an event array here, not ten-minute stamps, so even a device type that shifts
  // must leave the zeroes.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(*static_cast<const std::uint32_t *>(r->slots[i].data), 0u);
}

TEST_F(RecordTest, FreeingReleasesEverySlot) {
  // Run under the sanitizer build and the leak checker, a lost slot shows.
  en50160_datastruct *r = loaded(true, true);
  // loaded() listed this record last; taking it off the list leaves the test as its only owner
  // before the explicit free.
  records_.pop_back();
  EN50160_FreeRecord(r);
  EN50160_FreeRecord(nullptr);
  en50160_datastruct *fresh = EN50160_NewRecord();
  EXPECT_EQ(fresh->slotCount, 0);
  EXPECT_EQ(fresh->panel, 0);
  EXPECT_EQ(fresh->slots[399].data, nullptr);
  EN50160_FreeRecord(fresh);
}

}  // namespace
