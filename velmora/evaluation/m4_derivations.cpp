// The feeder preparation's derived entries, appended after the measured
// ones. Voltages and currents are squares (U2, I2); products are rounded to
// single precision as the recorded values are. Energies integrate from 0 at
// the first record: W over the nominal interval, Wq over the real distance
// of the time stamps, so a gap in the records adds to Wq only.
#include "m4_derivations.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
enum { kSkalar = 10, kIntegral = 16, kOnlineLambda = 30 };
enum { kNone = 0, kCurrent = 200, kPower = 300, kWattSec = 600, kGrad = 800 };
enum { kKindRT4 = 17 };
// One step of a 32-bit binary fraction of a second, 1 / 2^32: a fraction word of 2147483648 counts
// as 0.5 s.
const double kFractionUnit = 2.328306437e-10;

const float *src(const M4Build *b, int at) { return static_cast<const float *>(b->rec[at]); }
const float *current(const M4Build *b, int run, int f, int p) { return src(b, run + m4_current_offset(f, p)); }
const float *power(const M4Build *b, int run, int f, int p) { return src(b, run + m4_power_offset(f, p)); }
// Null stands both for a family that was not built and for a slot left empty by a missing source,
// so a gap carries on into the totals that read it.
const float *slot(const M4Build *b, int entry, int s) {
  return entry < 0 ? nullptr : static_cast<const float *>(b->info->entries[entry].slots[s].data);
}

// Entry positions the totals need; -1 while not built.
struct Positions {
  // Each field is the index of a family's entry for feeder 0; feeder f follows at that index + f,
  // because the families add one entry per feeder in order.
  int s = -1, w = -1, wq = -1, p3 = -1, q3 = -1, s3 = -1;
};

// One per-phase family: `compute` fills the values of feeder f, phase p and
// returns false when a source is missing (the slot then stays empty).
template <typename Compute>
void per_phase(M4Build *b, const M4Names &names, int evalType, int yUnit, bool hide, bool withValues,
               Compute compute) {
  for (int f = 0; f < kM4Feeders; f++) {
    InfoBufferEntry *entry =
        m4_begin_entry(b, m4_format(names, f), f, m4_message(names, f), evalType, yUnit, "   ", 3);
    if (!entry) return;
    int missing = 0;
    for (int p = 1; p <= 3; p++) {
      float *out = m4_new_values(b);
      // compute also runs when no values are kept, because its return value is what tells whether
      // the sources exist. The buffer arrives zeroed, and the energy families count on that for
      // their first record.
      if (out && compute(f, p, out, withValues)) {
        entry->slots[p - 1].data = out;
        if (!withValues) {
          // The sources exist, but this family keeps no values in an
          // availability pass.
          std::free(out);
          entry->slots[p - 1].data = nullptr;
        }
      } else {
        std::free(out);
        missing = 1;
      }
    }
    // Without hide an entry keeps its name even if phases are missing; only their slots stay null.
    m4_end_entry(b, entry, hide ? missing : 0);
  }
}

// One three-phase family: one slot per feeder.
template <typename Compute>
void total(M4Build *b, const M4Names &names, int evalType, int yUnit, Compute compute) {
  for (int f = 0; f < kM4Feeders; f++) {
    InfoBufferEntry *entry =
        m4_begin_entry(b, m4_format(names, f), f, m4_message(names, f), evalType, yUnit, "   ", 1);
    if (!entry) return;
    float *out = m4_new_values(b);
    // A missing source leaves the slot null but not the name hidden, so readers of a total must
    // test the pointer.
    if (out && compute(f, out))
      entry->slots[0].data = out;
    else
      std::free(out);
    m4_end_entry(b, entry, 0);
  }
}

void apparent(M4Build *b, const M4Names &names, int u, int i) {
  per_phase(b, names, kSkalar, kPower, false, true, [&](int f, int p, float *out, bool) {
    const float *u2 = src(b, u + p - 1), *i2 = current(b, i, f, p);
    // Active power is required though it does not enter the result: a phase without it gets no S.
    // As both inputs are squares, one root is enough: 230 V and 10 A give sqrt(52900 * 100) = 2300
    // VA.
    if (!power(b, kM4P, f, p) || !u2 || !i2) return false;
    for (int k = 0; k < b->records; k++) out[k] = std::sqrt(static_cast<float>(u2[k] * i2[k]));
    return true;
  });
}

void line_entries(M4Build *b) {
  struct Line {
    const char *name;
    float message;
    int evalType;
    int yUnit;
    int onlineYUnit;
  };
  static const Line lines[] = {
      {"I rms Line NoName        %d#[A]#1#", 38.058f, kSkalar, kCurrent, kNone},
      {"P rms Line NoName        %d#[W]#1#", 38.059f, kSkalar, kPower, kNone},
      {"Q rms Line NoName        %d#[VAr]#1#", 38.060f, kSkalar, kPower, kNone},
      {"S rms Line NoName        %d#[VA]#1#", 38.061f, kSkalar, kPower, kNone},
      {"Lambda rms Line NoName        %d#[1]#", 38.062f, kSkalar, kGrad, kNone},
      {"CosPhi rms Line NoName        %d#[1]#", 38.063f, kSkalar, kGrad, kNone},
      {"W rms Line NoName        %d#[Wh]#1#", 38.064f, kIntegral, kWattSec, kWattSec},
      {"Wq rms Line NoName       %d#[VArh]#1#", 38.065f, kIntegral, kWattSec, kWattSec},
  };
  // These entries get three zeroed arrays each and no values are computed for them here. For kind
  // RT4 the first six lose their y unit code, while the two energies keep it.
  for (const Line &line : lines) {
    InfoBufferEntry *entry = m4_begin_entry(b, line.name, 0, line.message, line.evalType,
                                            b->kind == kKindRT4 ? line.onlineYUnit : line.yUnit, "   ", 3);
    if (!entry) return;
    for (int p = 0; p < 3; p++) entry->slots[p].data = m4_new_values(b);
    m4_end_entry(b, entry, 0);
  }
}
}  // namespace

float m4_lambda(float p, float q, float s, int formula) {
  // Written as a negated comparison so that a NaN in s also ends in 0 and not in the division.
  if (!(s > 0.0f)) return 0.0f;
  const float lambda = std::fabs(p) / s;
  // Only formula 0 carries the sign of q: p = 800, q = -600 and s = 1000 give -0.8, and 0.8 under
  // any other formula. The sign of p is dropped in both cases.
  return formula == 0 && q < 0.0f ? -lambda : lambda;
}

float m4_cosphi(float p, float q) {
  if (p == 0.0f) return 0.0f;
  double phi = std::atan(static_cast<double>(q) / std::fabs(static_cast<double>(p)));
  // A negative q moves the angle by half a turn and so makes the cosine negative: p = 100 and q =
  // 100 give 0.707, q = -100 gives cos(135 degrees) = -0.707. The sign of p has no effect.
  if (q < 0.0f) phi += 3.1415927;
  return static_cast<float>(std::cos(phi));
}

// The order of the families matters, because the totals read slots of entries built before them:
// S, W and Wq per phase come before their sums, and the P, Q and S totals before Lambda and
// CosPhi. In an availability pass the per-phase energies keep no values, so their totals stay
// empty as well.
void m4_derive(M4Build *b) {
  const int n = b->records;
  const bool values = !b->availability;
  Positions at;

  // Noted before the family is built, while next still points at its first entry. Only the rms
  // family is remembered; the max and min families have no totals.
  at.s = b->next;
  apparent(b, {"S rms 1N Trafo           %d#[VA]#1#", "S rms 1N Abgang %d        %d#[VA]#1#", 38.026f, 38.027f}, kM4U,
           kM4I);
  apparent(b, {"S max 1N Trafo           %d#[VA]#1#", "S max 1N Abgang %d        %d#[VA]#1#", 38.028f, 38.029f},
           kM4Umax, kM4Imax);
  apparent(b, {"S min 1N Trafo           %d#[VA]#1#", "S min 1N Abgang %d        %d#[VA]#1#", 38.030f, 38.031f},
           kM4Umin, kM4Imin);

  per_phase(b, {"Lambda rms 1N Trafo      %d#[1]#", "Lambda rms 1N Abgang %d   %d#[1]#", 38.032f, 38.033f},
            b->kind == kKindRT4 ? kOnlineLambda : kSkalar, kGrad, false, true,
            [&](int f, int p, float *out, bool) {
              const float *u2 = src(b, kM4U + p - 1), *i2 = current(b, kM4I, f, p), *pw = power(b, kM4P, f, p);
              const float *q = power(b, kM4Q, f, p);
              // Reactive power is needed only where its sign counts. Under other formulas a
              // missing q is replaced by 0, which m4_lambda then ignores.
              if (!pw || !u2 || !i2 || (b->formula == 0 && !q)) return false;
              for (int k = 0; k < n; k++) {
                const float x = u2[k] * i2[k];
                out[k] = x > 0.0f ? m4_lambda(pw[k], q ? q[k] : 0.0f, std::sqrt(x), b->formula) : 0.0f;
              }
              return true;
            });

  // The entry's name is hidden as soon as one phase lacks P or Q, unlike the S and Lambda families
  // above.
  per_phase(b, {"CosPhi rms 1N Trafo      %d#[1]#", "CosPhi rms 1N Abgang %d   %d#[1]#", 38.035f, 38.037f}, kSkalar,
            kGrad, true, values, [&](int f, int p, float *out, bool) {
              const float *pw = power(b, kM4P, f, p), *q = power(b, kM4Q, f, p);
              if (!pw || !q) return false;
              for (int k = 0; k < n; k++) out[k] = m4_cosphi(pw[k], q[k]);
              return true;
            });

  const double *sampleTime = static_cast<const double *>(b->rec[kM4SampleTime]);
  const int32_t *meanInterval = static_cast<const int32_t *>(b->rec[kM4MeanInterval]);
  // Without the mean interval the whole family is left out and at.w stays -1, which also drops its
  // total below. A missing sample time still creates the entries but hides them.
  if (meanInterval) {
    at.w = b->next;
    per_phase(b, {"W rms 1N Trafo           %d#[Wh]#1#", "W rms 1N Abgang %d        %d#[Wh]#1#", 38.038f, 38.039f},
              kIntegral, kWattSec, true, values, [&](int f, int p, float *out, bool) {
                const float *pw = power(b, kM4P, f, p);
                if (!pw || !sampleTime) return false;
                // This must come before the next line, which reads element 0 of both arrays.
                if (n <= 0) return true;
                // One interval, taken from the first record, serves the whole series. A mean
                // interval of 2000 and a sample time of 0.0001 s give 2000 * 16 * 0.0001 = 3.2 s,
                // so 3600 W add 3.2 Wh per record.
                const float interval = static_cast<float>(static_cast<float>(meanInterval[0]) * 16 * sampleTime[0]);
                // The sum starts at record 1 and builds on the zero in out[0]; each power counts
                // for the interval that ends at its record.
                for (int k = 1; k < n; k++) out[k] = out[k - 1] + pw[k] * interval / 3600.0f;
                return true;
              });
  }
  const uint32_t *seconds = static_cast<const uint32_t *>(b->rec[kM4Time]);
  const uint32_t *fractions = static_cast<const uint32_t *>(b->rec[kM4TimeLo]);
  at.wq = b->next;
  per_phase(b,
            {"Wq rms 1N Trafo          %d#[VArh]#1#", "Wq rms 1N Abgang %d       %d#[VArh]#1#", 38.040f, 38.041f},
            kIntegral, kWattSec, true, values, [&](int f, int p, float *out, bool) {
              const float *q = power(b, kM4Q, f, p);
              if (!q || !sampleTime || !seconds || !fractions) return false;
              for (int k = 1; k < n; k++) {
                // The stamps are joined in double, since a float cannot hold 32-bit seconds
                // exactly. From 100.5 s to 110 s are 9.5 s, so 7200 VAr add 7200 * 9.5 / 3600 = 19
                // VArh.
                const double t1 = seconds[k] + fractions[k] * kFractionUnit;
                const double t0 = seconds[k - 1] + fractions[k - 1] * kFractionUnit;
                out[k] = static_cast<float>(out[k - 1] + q[k] * ((t1 - t0) / 3600.0));
              }
              return true;
            });

  total(b, {"I rms 3N Trafo           %d#[A]#1#", "I rms 3N Abgang %d        %d#[A]#1#", 38.042f, 38.043f}, kSkalar,
        kCurrent, [&](int f, float *out) {
          const float *i[3] = {current(b, kM4I, f, 1), current(b, kM4I, f, 2), current(b, kM4I, f, 3)};
          if (!i[0] || !i[1] || !i[2]) return false;
          // The roots are taken before adding because the sources are squares: 9, 16 and 25 give 3
          // + 4 + 5 = 12 A, not the root of 50.
          for (int k = 0; k < n; k++) out[k] = std::sqrt(i[0][k]) + std::sqrt(i[1][k]) + std::sqrt(i[2][k]);
          return true;
        });
  auto phase_sum = [&](int run) {
    // run is copied because it is a parameter of the outer lambda and is gone when the inner one
    // is called; the rest refers to variables that live until m4_derive returns.
    return [&, run](int f, float *out) {
      const float *v[3] = {power(b, run, f, 1), power(b, run, f, 2), power(b, run, f, 3)};
      if (!v[0] || !v[1] || !v[2]) return false;
      for (int k = 0; k < n; k++) out[k] = v[0][k] + v[1][k] + v[2][k];
      return true;
    };
  };
  auto entry_sum = [&](const int *family) {
    return [&, family](int f, float *out) {
      // A position of -1 means the family was never built, and adding f to it would point at an
      // unrelated entry.
      if (*family < 0) return false;
      const float *v[3] = {slot(b, *family + f, 0), slot(b, *family + f, 1), slot(b, *family + f, 2)};
      if (!v[0] || !v[1] || !v[2]) return false;
      for (int k = 0; k < n; k++) out[k] = v[0][k] + v[1][k] + v[2][k];
      return true;
    };
  };
  at.p3 = b->next;
  total(b, {"P rms 3N Trafo           %d#[W]#1#", "P rms 3N Abgang %d        %d#[W]#1#", 38.044f, 38.045f}, kSkalar,
        kPower, phase_sum(kM4P));
  at.q3 = b->next;
  total(b, {"Q rms 3N Trafo           %d#[VAr]#1#", "Q rms 3N Abgang %d        %d#[VAr]#1#", 38.046f, 38.047f},
        kSkalar, kPower, phase_sum(kM4Q));
  // The three-phase S is the plain sum of the phase values, not derived from the P and Q totals,
  // so the Lambda total below divides by that sum.
  at.s3 = b->next;
  total(b, {"S rms 3N Trafo           %d#[VA]#1#", "S rms 3N Abgang %d        %d#[VA]#1#", 38.048f, 38.049f}, kSkalar,
        kPower, entry_sum(&at.s));
  total(b, {"Lambda rms 3N Trafo      %d#[1]#", "Lambda rms 3N Abgang %d   %d#[1]#", 38.050f, 38.051f}, kSkalar,
        kGrad, [&](int f, float *out) {
          const float *p3 = slot(b, at.p3 + f, 0), *q3 = slot(b, at.q3 + f, 0), *s3 = slot(b, at.s3 + f, 0);
          // The P, Q and S totals are read back from their slots, so a phase missing there leaves
          // this feeder's Lambda empty too.
          if (!p3 || !s3 || (b->formula == 0 && !q3)) return false;
          for (int k = 0; k < n; k++) out[k] = m4_lambda(p3[k], q3 ? q3[k] : 0.0f, s3[k], b->formula);
          return true;
        });
  total(b, {"CosPhi rms 3N Trafo      %d#[1]#", "CosPhi rms 3N Abgang %d   %d#[1]#", 38.052f, 38.053f}, kSkalar,
        kGrad, [&](int f, float *out) {
          const float *p3 = slot(b, at.p3 + f, 0), *q3 = slot(b, at.q3 + f, 0);
          if (!p3 || !q3) return false;
          for (int k = 0; k < n; k++) out[k] = m4_cosphi(p3[k], q3[k]);
          return true;
        });
  // Without the per-phase energies there are no totals of them either.
  if (at.w >= 0)
    total(b, {"W rms 3N Trafo           %d#[Wh]#1#", "W rms 3N Abgang %d        %d#[Wh]#1#", 38.054f, 38.055f},
          kIntegral, kWattSec, entry_sum(&at.w));
  // Unlike W, this family's position is set on every run, so missing stamps show up as empty slots
  // and not as missing entries.
  total(b, {"Wq rms 3N Trafo          %d#[VArh]#1#", "Wq rms 3N Abgang %d       %d#[VArh]#1#", 38.056f, 38.057f},
        kIntegral, kWattSec, entry_sum(&at.wq));

  line_entries(b);
}
