/*
 * Computes one Plt per Pst value, so plt and a given pltStatus need room for n elements.
 * LongTermFlicker chooses the path: blocks cuts the series into groups of twelve places and gives
 * every value of a group the same result, while sliding keeps the last twelve cubes in a ring.
 * Each result's status word is the OR of the words of the values behind it.
 */
#include "long_term_flicker.h"

#include <cmath>

#include "definition/interval_rounding.h"

namespace {
const double kCube = 3.0;
const float kRootExponent = 0.33333334f;
const double kSlidingDivisor = 12.0;

float cube_root_of_mean(float sum, int count) {
  const float mean = sum / static_cast<float>(count);
  return static_cast<float>(std::pow(static_cast<double>(mean), static_cast<double>(kRootExponent)));
}

float add_cube(float sum, float value) {
  return static_cast<float>(static_cast<double>(sum) + std::pow(static_cast<double>(value), kCube));
}

// Position of the first value in the first block: the values before the
// first grid line form a short block of their own.
int grid_start(const uint32_t *time) {
  // A stamp marks the end of its interval, so one interval is taken off to get the start. With the
  // grid line g 1800 s after t0 the result is 12 - 3 = 9, leaving three places in the short block.
  // With g equal to t0 it is 12: the first pass stays empty and a full block follows.
  const uint32_t t0 = time[0] - kPstInterval;
  const uint32_t g = static_cast<uint32_t>(FindIntegerMultiple(static_cast<double>(t0), kPltGrid, 1));
  return static_cast<int>(kPltBlock - static_cast<uint32_t>(g + kPstInterval - time[0]) / kPstInterval);
}

void blocks(int mode, const float *pst, const uint32_t *time, const uint32_t *status, int n, uint32_t interval,
            float *plt, uint32_t *pltStatus) {
  int k = 0;
  if (n >= kPltBlock) {
    long p0 = mode == 2 ? grid_start(time) : 0;
    bool gapCheckOff = true;
    while (k + kPltBlock - 1 < n) {
      const int first = k;
      int count = 0;
      float sum = 0.0f;
      uint32_t word = 0;
      long p = p0;
      p0 = 0;
      long pushedTo = -1;
      while (p < kPltBlock) {
        // The check is off for the very first value, which has no predecessor, and after a pushed
        // value, whose gap is already counted in p0.
        if (!gapCheckOff && interval > 0) {
          const uint32_t d = time[k] - time[k - 1];
          // Missing records use up places without adding values: at 600 s a difference of 1800 s
          // skips two places.
          if (d > interval) p += static_cast<long>(d / interval) - 1;
        }
        gapCheckOff = false;
        if (p >= kPltBlock) {
          pushedTo = p;  // the value goes to a later block
          break;
        }
        if (status) word |= status[k];
        sum = add_cube(sum, pst[k]);
        count++;
        k++;
        p++;
      }
      if (pushedTo >= 0) {
        // A value pushed to place 14 opens the next block at place 2; whole blocks inside the gap
        // are dropped.
        p0 = pushedTo % kPltBlock;
        gapCheckOff = true;
      }
      if (count > 0) {
        // The mean is over the values present, not over twelve places.
        const float value = cube_root_of_mean(sum, count);
        for (int i = first; i < k; i++) {
          plt[i] = value;
          if (pltStatus) pltStatus[i] = word;
        }
      }
    }
  }
  const int rest = n - k;
  if (rest <= 0) return;
  // The tail borrows earlier values to reach twelve but writes only its own. For n = 30 without
  // gaps, values 18 to 29 give the result for 24 to 29. Fewer than twelve values in all are
  // averaged as they are.
  const int m = n >= kPltBlock ? kPltBlock : rest;
  float sum = 0.0f;
  uint32_t word = 0;
  for (int i = n - m; i < n; i++) {
    sum = add_cube(sum, pst[i]);
    if (status) word |= status[i];
  }
  const float value = cube_root_of_mean(sum, m);
  for (int i = n - rest; i < n; i++) {
    plt[i] = value;
    if (pltStatus) pltStatus[i] = word;
  }
}

void sliding(const float *pst, const uint32_t *status, int n, float *plt, uint32_t *pltStatus) {
  double ring[kPltBlock] = {};
  uint32_t words[kPltBlock] = {};
  int at = 0;
  // Stamps play no part here, so a gap in the records does not shorten the window.
  for (int k = 0; k < n; k++) {
    const double cube = std::pow(static_cast<double>(pst[k]), kCube);
    const uint32_t word = status ? status[k] : 0;
    if (k == 0) {
      // The ring starts full of the first value.
      for (int i = 0; i < kPltBlock; i++) {
        ring[i] = cube;
        words[i] = word;
      }
    } else {
      ring[at] = cube;
      words[at] = word;
    }
    // After the first value the next one replaces slot 1, so the second result averages eleven
    // copies of the first cube and one new cube.
    at = (at + 1) % kPltBlock;
    float sum = 0.0f;
    uint32_t or_words = 0;
    for (int i = 0; i < kPltBlock; i++) {
      sum = static_cast<float>(static_cast<double>(sum) + ring[i]);
      or_words |= words[i];
    }
    plt[k] = static_cast<float>(
        std::pow(static_cast<double>(sum) / kSlidingDivisor, static_cast<double>(kRootExponent)));
    if (pltStatus) pltStatus[k] = or_words;
  }
}
}  // namespace

void LongTermFlicker(int mode, const float *pst, const uint32_t *time, const uint32_t *status, int n,
                     uint32_t interval, float *plt, uint32_t *pltStatus) {
  if (!pst || !plt || n <= 0) return;
  if (mode == 1) {
    sliding(pst, status, n, plt, pltStatus);
  } else if ((mode == 0 || mode == 2) && (time || n < kPltBlock)) {
    // A null time is let through only below twelve values, where blocks goes straight to the tail
    // and reads no stamps.
    blocks(mode, pst, time, status, n, interval, plt, pltStatus);
  }
}
