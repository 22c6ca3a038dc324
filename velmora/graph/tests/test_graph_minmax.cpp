// Value ranges and the min/max decimation of plotted arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/graph_decimation.h"
#include "graph/graph_minmax.h"

namespace {

// Checks what MinMax, MinMaxFirstLast, Decimation_y and Decimation_x hand back for small literal
// arrays. The element type goes in as a number that has to fit the vector passed: 0 goes with
// int8, 1 with int32, 2 with int16, 3 with float, 4 with double, 6 with uint16, 7 with uint32 and
// 8 with uint8, while 5 is text. range_of and decimate wrap the calls with many output pointers
// and return a struct, so a test compares plain fields.
struct Range {
  double min, max;
  int minAt, maxAt;
};

template <typename T>
Range range_of(const std::vector<T> &v, int type) {
  // The presets are numbers no caller expects, so an output MinMax leaves unwritten fails the
  // comparison.
  Range r{123, 456, 9, 9};
  MinMax(v.data(), type, static_cast<int>(v.size()), &r.min, &r.max, &r.minAt, &r.maxAt, 0);
  return r;
}

TEST(MinMax, RangesPositionsAndFlatRanges) {
  Range zeros = range_of(std::vector<double>{0, 0, 0}, 4);
  EXPECT_DOUBLE_EQ(zeros.min, -0.0001);
  EXPECT_DOUBLE_EQ(zeros.max, 0.0001);
  // A flat range is widened on both sides by a ten-thousandth of its value, here 5 × 0.0001 =
  // 0.0005. For zeros that product would be 0, so the margin there is 0.0001 itself.
  Range fives = range_of(std::vector<float>{5, 5}, 3);
  EXPECT_DOUBLE_EQ(fives.min, 4.9995);
  EXPECT_DOUBLE_EQ(fives.max, 5.0005);
  // Ties keep the first position: 7 at 1, not at 2.
  Range mixed = range_of(std::vector<int32_t>{3, 7, 7, 1}, 1);
  EXPECT_EQ(mixed.min, 1);
  EXPECT_EQ(mixed.minAt, 3);
  EXPECT_EQ(mixed.max, 7);
  EXPECT_EQ(mixed.maxAt, 1);
  // Read as signed, 0xFFFFFFFF would be -1 and come out as the minimum at 0 instead of the
  // maximum.
  Range big = range_of(std::vector<uint32_t>{0xFFFFFFFFu, 1}, 7);
  EXPECT_EQ(big.max, 4294967295.0);
  EXPECT_EQ(big.min, 1);
  EXPECT_EQ(big.maxAt, 0);
  Range bytes = range_of(std::vector<int8_t>{-5, 100, -128}, 0);
  EXPECT_EQ(bytes.min, -128);
  EXPECT_EQ(bytes.max, 100);
  Range words = range_of(std::vector<uint16_t>{65535, 2}, 6);
  EXPECT_EQ(words.max, 65535);
}

// A count of 0 still writes the outputs: the presets give way to the range of an all-zero array
// and to position 0.
TEST(MinMax, EmptyArrayIsNotRead) {
  Range r{1, 2, 5, 5};
  MinMax(nullptr, 4, 0, &r.min, &r.max, &r.minAt, &r.maxAt, 0);
  EXPECT_DOUBLE_EQ(r.min, -0.0001);
  EXPECT_DOUBLE_EQ(r.max, 0.0001);
  EXPECT_EQ(r.minAt, 0);
}

TEST(MinMax, TextTypeOnlyWidensWhatWasPassed) {
  const char text[] = "abc";
  // The character codes 97 to 99 do not enter the range; the 10 passed in stays and is widened by
  // 10 × 0.0001 = 0.001.
  Range r{10, 10, 5, 5};
  MinMax(text, 5, 3, &r.min, &r.max, &r.minAt, &r.maxAt, 0);
  EXPECT_DOUBLE_EQ(r.min, 9.999);
  EXPECT_DOUBLE_EQ(r.max, 10.001);
}

TEST(MinMax, FirstAndLast) {
  std::vector<int16_t> v{-4, 9, 12};
  double first = 0, last = 0;
  MinMaxFirstLast(v.data(), 2, 3, &first, &last);
  EXPECT_EQ(first, -4);
  EXPECT_EQ(last, 12);
}

struct Decimated {
  // Starting at -1 tells a written count of 0 from an untouched one.
  int points = -1;
  std::vector<double> values = std::vector<double>(32);
  std::vector<int> indices = std::vector<int>(32);
};

Decimated decimate(const std::vector<double> &v, int first, int block, int count) {
  Decimated d;
  Decimation_y(v.data(), first, 4, block, count, &d.points, d.values.data(), d.indices.data());
  return d;
}

TEST(Decimation, BlocksKeepTheirExtremesInOrder) {
  const std::vector<double> v{1, 9, 2, 3, 8, 0, 5, 6, 4, 7};
  Decimated ten = decimate(v, 0, 4, 10);
  ASSERT_EQ(ten.points, 6);
  // [1 9 2 3]: min 1 at 0, max 9 at 1; [8 0 5 6]: max first; [4 7].
  const std::vector<int> indices{0, 1, 4, 5, 8, 9};
  const std::vector<double> values{1, 9, 8, 0, 4, 7};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(ten.indices[i], indices[i]) << i;
    EXPECT_EQ(ten.values[i], values[i]) << i;
  }
  // Nine values leave 4 alone in the last block, which then gives one point and not the same one
  // twice.
  Decimated nine = decimate(v, 0, 4, 9);
  ASSERT_EQ(nine.points, 5);
  EXPECT_EQ(nine.indices[4], 8);
  EXPECT_EQ(nine.values[4], 4);
  EXPECT_EQ(decimate(v, 0, 4, 0).points, 0);
  EXPECT_EQ(decimate(v, 0, 0, 10).points, 0);
}

TEST(Decimation, FirstIndexShiftsTheBlocks) {
  // The blocks are [1 9 2 3] and [8 0 5 6]; the indices returned count from the start of the
  // array, not from the first index.
  const std::vector<double> v{50, 50, 1, 9, 2, 3, 8, 0, 5, 6};
  Decimated d = decimate(v, 2, 4, 8);
  ASSERT_EQ(d.points, 4);
  EXPECT_EQ(d.indices[0], 2);
  EXPECT_EQ(d.indices[1], 3);
  EXPECT_EQ(d.indices[2], 6);  // max 8 before min 0
  EXPECT_EQ(d.indices[3], 7);
}

TEST(Decimation, TypesAndXValues) {
  std::vector<uint8_t> bytes{1, 2, 3};
  int points = -1;
  double values[4];
  int indices[4];
  Decimation_y(bytes.data(), 0, 8, 2, 3, &points, values, indices);
  // Type 8 gives no points, and the count is set to 0 rather than left at -1.
  EXPECT_EQ(points, 0);
  std::vector<int8_t> small{-3, 4, 2};
  Decimation_y(small.data(), 0, 0, 3, 3, &points, values, indices);
  ASSERT_EQ(points, 2);
  EXPECT_EQ(values[0], -3);
  EXPECT_EQ(values[1], 4);
  std::vector<float> x{0.5f, 1.5f, 2.5f};
  std::vector<int16_t> xs{10, 20, 30};
  // The values come out in the order of this index list, so the last x precedes the first.
  const int picked[2] = {2, 0};
  double out[2];
  Decimation_x(x.data(), 3, 0, 2, out, picked);
  EXPECT_EQ(out[0], 2.5);
  EXPECT_EQ(out[1], 0.5);
  Decimation_x(xs.data(), 2, 0, 2, out, picked);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[1], 10);
}

}  // namespace
