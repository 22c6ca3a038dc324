/*
 * Fills derived entries of an RMS buffer in place: power totals, apparent power, power factors and
 * energies. Each derivation looks its entries up by name, computes slot by slot from the phases
 * and, except for the energies, writes status words as the OR of its sources. An apparent power,
 * factor or energy entry whose value inputs are missing is hidden instead of computed.
 * Rms_ApparentPower has to run before Rms_Energies, because the energy of S integrates what it
 * wrote; it stores the mean S as a square, so that integration takes the root. Totals weight the
 * phases with d->f.
 */
#include "rms_derivations.h"

#include <cmath>
#include <cstdint>

#include "prep_frame.h"

namespace {
enum { kMW = 6 };
const double kHalfTurn = 3.1415927;  // the value the cos phi of a negative Q has always added

// Values of one slot as T, bounded by the bytes the slot holds.
template <typename T>
struct Values {
  T *v = nullptr;
  long size = 0;  // values of T in the buffer
  int records = 0;
  bool has(long at) const { return v && at >= 0 && at < size; }
};

// A view into the buffer's own memory, not a copy: writes through v change the buffer although b
// is const. A negative entry or unusable slot gives an empty view, on which has is false; other
// entry indices must be valid. Ten records of 8 bytes read as float give size 20 and records 10.
template <typename T>
Values<T> values(const InfoBuffer *b, int e, int k) {
  Values<T> out;
  if (e < 0 || k < 0 || k >= b->entries[e].slot_count || k >= kInfoBufferSlots) return out;
  const InfoBufferSlot &slot = b->entries[e].slots[k];
  if (!slot.data || slot.count <= 0 || slot.element_size <= 0) return out;
  out.v = static_cast<T *>(slot.data);
  out.size = static_cast<long>(slot.count) * slot.element_size / static_cast<long>(sizeof(T));
  out.records = slot.count;
  return out;
}

int find(const InfoBuffer *b, const char *name) { return GetInfoBufferFromEvaluationName(b, name); }
int status_of(const InfoBuffer *b, const char *name) { return GetInfoBufferStatusFromEvaluationName(b, name); }
void hide(InfoBuffer *b, int e) {
  if (e >= 0) update_auswertname(b->entries[e].text, 1);
}
int slots_of(const InfoBuffer *b, int e) {
  if (e < 0) return 0;
  const int slots = b->entries[e].slot_count;
  return slots > static_cast<int>(kInfoBufferSlots) ? static_cast<int>(kInfoBufferSlots) : slots;
}

// Status words of a derived entry: slot k < 3 the OR of the inputs' slot k;
// with the drop-fourth flag slot 2 the OR of slots 0 and 1; slot 3 the OR
// of slots 0 to 2. A missing status entry hides the derived one.
void status_or(InfoBuffer *b, int target, const int *inputs, int inputCount, bool dropFourth) {
  if (target < 0) return;
  for (int i = 0; i < inputCount; i++)
    if (inputs[i] < 0) {
      hide(b, target);
      return;
    }
  const int slots = slots_of(b, target);
  // Slots must go upward: the combined slots 2 and 3 read the target's own lower slots, written in
  // earlier rounds.
  for (int k = 0; k < slots && k < 4; k++) {
    Values<uint32_t> out = values<uint32_t>(b, target, k);
    for (long n = 0; n < out.records && n < out.size; n++) {
      uint32_t word = 0;
      if (k == 3 || (k == 2 && dropFourth)) {
        for (int j = 0; j < k; j++) {
          Values<uint32_t> own = values<uint32_t>(b, target, j);
          if (own.has(n)) word |= own.v[n];
        }
      } else {
        for (int i = 0; i < inputCount; i++) {
          Values<uint32_t> in = values<uint32_t>(b, inputs[i], k);
          if (in.has(n)) word |= in.v[n];
        }
      }
      out.v[n] = word;
    }
  }
}

// The phases a slot of a derived power quantity stands for: itself, or
// phases 0 and 1 (slot 2 with the drop-fourth flag), or 0 to 2 (slot 3).
int phases_of(int k, bool dropFourth, int *phases) {
  if (k == 3) {
    phases[0] = 0, phases[1] = 1, phases[2] = 2;
    return 3;
  }
  if (k == 2 && dropFourth) {
    phases[0] = 0, phases[1] = 1;
    return 2;
  }
  phases[0] = k;
  return 1;
}

struct Powers {
  double p = 0, q = 0, a = 0;
  bool ok = true;
};

// f-weighted active, reactive and apparent power of slot k at record n.
Powers powers_at(const RmsDerivation *d, int eU, int eI, int eP, int eQ, int k, long n, bool withApparent) {
  Powers out;
  int phases[3];
  const int count = phases_of(k, d->dropFourth != 0, phases);
  for (int i = 0; i < count; i++) {
    const int j = phases[i];
    Values<float> P = values<float>(d->buffer, eP, j), Q = values<float>(d->buffer, eQ, j);
    if (!P.has(n) || !Q.has(n)) {
      out.ok = false;
      return out;
    }
    out.p += d->f[j] * P.v[n];
    out.q += d->f[j] * Q.v[n];
    if (withApparent) {
      Values<float> U = values<float>(d->buffer, eU, j), I = values<float>(d->buffer, eI, j);
      if (!U.has(n) || !I.has(n)) {
        out.ok = false;
        return out;
      }
      const double product = static_cast<double>(U.v[n]) * I.v[n];
      out.a += d->f[j] * std::sqrt(product > 0 ? product : 0.0);
    }
  }
  return out;
}

void integrate(const RmsDerivation *d, int energy, int power, bool rootOfSquare) {
  InfoBuffer *b = d->buffer;
  // Entry 0 holds the record times in seconds and entry 1 their fractions in units of 2^-32
  // second.
  Values<uint32_t> stamps = values<uint32_t>(b, 0, 0), fractions = values<uint32_t>(b, 1, 0);
  const int slots = slots_of(b, energy);
  for (int k = 0; k < slots && k < 3; k++) {
    Values<float> E = values<float>(b, energy, k), P = values<float>(b, power, k);
    if (!E.v) continue;
    double sum = 0;
    for (long n = 0; n < E.records && n < E.size; n++) {
      // The power of record n covers the time since record n - 1, so the first energy is 0. A
      // record without power or stamp adds nothing and repeats the running sum.
      if (n > 0 && P.has(n) && stamps.has(n)) {
        double hours;
        if (d->kind == kMW && fractions.has(n)) {
          // A fraction word of 2147483648 is half a second, so stamps of 100.5 and 103 are 2.5 s
          // apart.
          const double now = stamps.v[n] + fractions.v[n] * std::ldexp(1.0, -32);
          const double before = stamps.v[n - 1] + fractions.v[n - 1] * std::ldexp(1.0, -32);
          hours = (now - before) / 3600.0;
        } else {
          // Unsigned subtraction keeps the distance right when the seconds wrap past 2^32. At 600
          // s and a power of 1200 the step adds 200.
          hours = static_cast<uint32_t>(stamps.v[n] - stamps.v[n - 1]) / 3600.0;
        }
        double power = P.v[n];
        if (rootOfSquare) power = std::sqrt(power > 0 ? power : 0.0);
        sum += power * hours;
      }
      E.v[n] = static_cast<float>(sum);
    }
  }
  // Totals, record by record, from the phases' energies.
  for (int k = 2; k < slots && k < 4; k++) {
    // Without the flag slot 2 is a phase of its own and keeps its integral; with it, the total
    // replaces what the loop above wrote there.
    if (k == 2 && !d->dropFourth) continue;
    Values<float> E = values<float>(b, energy, k);
    for (long n = 0; n < E.records && n < E.size; n++) {
      double total = 0;
      for (int j = 0; j < k; j++) {
        Values<float> phase = values<float>(b, energy, j);
        if (phase.has(n)) total += d->f[j] * phase.v[n];
      }
      E.v[n] = static_cast<float>(total);
    }
  }
}
}  // namespace

void Rms_PowerTotals(const RmsDerivation *d) {
  static const struct {
    const char *name;
    bool extreme;
  } kTotals[] = {{"P", false}, {"maxP", true}, {"minP", true}, {"Q", false}, {"maxQ", true}, {"minQ", true}};
  InfoBuffer *b = d->buffer;
  for (const auto &row : kTotals) {
    const int e = find(b, row.name);
    const int s = slots_of(b, e);
    if (e < 0 || s < 3) continue;
    // In a three-slot entry slot 2 is the total of two phases, otherwise slot 3 is the total of
    // three. The slot count decides here, not the drop-fourth flag.
    const int target = s == 3 ? 2 : 3;
    Values<float> out = values<float>(b, e, target);
    for (long n = 0; n < out.records; n++) {
      // Extreme entries are read as two floats per record with the value second: record 3 is read
      // and written at index 7.
      const long at = row.extreme ? 2 * n + 1 : n;
      if (!out.has(at)) break;
      double total = 0;
      for (int j = target - 1; j >= 0; j--) {
        Values<float> phase = values<float>(b, e, j);
        if (phase.has(at)) total += d->f[j] * phase.v[at];
      }
      out.v[at] = static_cast<float>(total);
    }
    const int st = status_of(b, row.name);
    if (st < 0) continue;
    Values<uint32_t> words = values<uint32_t>(b, st, target);
    for (long n = 0; n < words.records && n < words.size; n++) {
      uint32_t word = 0;
      for (int j = 0; j < target; j++) {
        Values<uint32_t> phase = values<uint32_t>(b, st, j);
        if (phase.has(n)) word |= phase.v[n];
      }
      words.v[n] = word;
    }
  }
}

void Rms_ApparentPower(const RmsDerivation *d) {
  static const char *const kTriples[][3] = {
      {"Urms", "Irms", "S"}, {"maxUrms", "maxIrms", "maxS"}, {"minUrms", "minIrms", "minS"}};
  InfoBuffer *b = d->buffer;
  const bool drop = d->dropFourth != 0;
  for (int t = 0; t < 3; t++) {
    const int eS = find(b, kTriples[t][2]);
    if (eS < 0) continue;
    const int eU = find(b, kTriples[t][0]), eI = find(b, kTriples[t][1]);
    const bool mean = t == 0;
    if (eU < 0 || eI < 0) {
      hide(b, eS);
    } else {
      const int slots = slots_of(b, eS);
      // Upward order matters, since the totals in slots 2 and 3 read the phases of S stored just
      // before.
      for (int k = 0; k < slots && k < 4; k++) {
        Values<float> S = values<float>(b, eS, k);
        for (long n = 0; n < S.records && n < S.size; n++) {
          if (k == 3 || (k == 2 && drop)) {
            double total = 0;
            for (int j = 0; j < k; j++) {
              Values<float> phase = values<float>(b, eS, j);
              if (!phase.has(n)) continue;
              // Mean phases are stored as squares, so their roots are weighted and added and the
              // sum is squared again: 9 and 16 with weights 1 give 49. Extreme phases are plain
              // values and add directly.
              total += mean ? d->f[j] * std::sqrt(phase.v[n] > 0 ? phase.v[n] : 0.0f) : d->f[j] * phase.v[n];
            }
            S.v[n] = static_cast<float>(mean ? total * total : total);
            continue;
          }
          Values<float> U = values<float>(b, eU, k), I = values<float>(b, eI, k);
          const long at = mean ? n : 2 * n + 1;
          if (!U.has(at) || !I.has(at)) continue;
          const double product = static_cast<double>(U.v[at]) * I.v[at];
          S.v[n] = static_cast<float>(mean ? product : std::sqrt(product > 0 ? product : 0.0));
        }
      }
    }
    const int inputs[] = {status_of(b, kTriples[t][0]), status_of(b, kTriples[t][1]), status_of(b, kTriples[t][2])};
    status_or(b, inputs[2], inputs, 2, drop);
  }
}

void Rms_Lambda(const RmsDerivation *d) {
  InfoBuffer *b = d->buffer;
  const int eL = find(b, "Lambda");
  if (eL < 0) return;
  const int eU = find(b, "Urms"), eI = find(b, "Irms"), eP = find(b, "P"), eQ = find(b, "Q");
  if (eU < 0 || eI < 0 || eP < 0 || eQ < 0) {
    hide(b, eL);
  } else {
    const int slots = slots_of(b, eL);
    for (int k = 0; k < slots && k < 4; k++) {
      Values<float> L = values<float>(b, eL, k);
      for (long n = 0; n < L.records && n < L.size; n++) {
        // Powers are summed first and divided after, so a total is not an average of the phases'
        // ratios. For a single phase a positive weight cancels out.
        Powers w = powers_at(d, eU, eI, eP, eQ, k, n, true);
        if (!w.ok) continue;
        // No apparent power, no ratio: 0 rather than a division by zero.
        const double ratio = w.a > 0 ? std::fabs(w.p) / w.a : 0.0;
        // The signed form takes the sign of Q; without Q it stays positive.
        const double lambda = d->formula == 0 && w.q < 0 ? -ratio : ratio;
        // With p = 3, q = -4 and a = 5 the result is -0.6 under formula 0 and 0.6 otherwise.
        L.v[n] = static_cast<float>(lambda);
      }
    }
  }
  const int statusL = status_of(b, "Lambda");
  const int inputs[] = {status_of(b, "Urms"), status_of(b, "Irms"), status_of(b, "P"), status_of(b, "Q")};
  status_or(b, statusL, inputs, 4, d->dropFourth != 0);
}

void Rms_CosPhi(const RmsDerivation *d) {
  InfoBuffer *b = d->buffer;
  const int eC = find(b, "CosPhi");
  if (eC < 0) return;
  const int eP = find(b, "P"), eQ = find(b, "Q");
  if (eP < 0 || eQ < 0) {
    hide(b, eC);
  } else {
    const int slots = slots_of(b, eC);
    for (int k = 0; k < slots && k < 4; k++) {
      Values<float> C = values<float>(b, eC, k);
      for (long n = 0; n < C.records && n < C.size; n++) {
        Powers w = powers_at(d, -1, -1, eP, eQ, k, n, false);
        if (!w.ok) continue;
        // Keeps the division below defined; a zero active power gives 0 whatever Q is.
        if (w.p == 0) {
          C.v[n] = 0.0f;
          continue;
        }
        double phi = std::atan(w.q / std::fabs(w.p));
        // Half a turn flips the sign of the cosine: p = 3 and q = -4 give -0.6, while q = 4 gives
        // 0.6. The sign of p has no influence.
        if (w.q < 0) phi += kHalfTurn;
        C.v[n] = static_cast<float>(std::cos(phi));
      }
    }
  }
  const int inputs[] = {status_of(b, "P"), status_of(b, "Q")};
  status_or(b, status_of(b, "CosPhi"), inputs, 2, d->dropFourth != 0);
}

void Rms_Energies(const RmsDerivation *d) {
  static const char *const kPairs[][2] = {{"P ", "Arbeit "}, {"Q ", "ArbeitQ "}, {"S ", "ArbeitS "}};
  InfoBuffer *b = d->buffer;
  for (int i = 0; i < 3; i++) {
    const int energy = find(b, kPairs[i][1]);
    if (energy < 0) continue;
    const int power = find(b, kPairs[i][0]);
    if (power < 0) {
      hide(b, energy);
      continue;
    }
    // With an empty version text the energies stay as they are, neither computed nor hidden.
    if (!b->file_version[0]) continue;  // the stamps of undated files are not trusted
    integrate(d, energy, power, i == 2);
  }
}
