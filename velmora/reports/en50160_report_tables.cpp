// The fifteen result tables of the EN 50160 report: the kernels run in
// table order on the report record, then every cell goes into the report
// collection with its limit and its red mark.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_report.h"
#include "en50160_tally.h"
#include "en50160_weekly.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/messages.h"

namespace {

// Results pass through one En50160TableResults record in two steps. EN50160_ComputeTableResults
// first sets the measured values to NaN and the counts to 0, then lets the kernels overwrite what
// they can compute, so a NaN that is left means "no result". EN50160_WriteTables reads the
// definition limits once into a Limits and hands both to one function per group of tables, which
// send their cells through a Writer. The tests for a red mark are false for NaN, so a value that
// was not computed is never shown as a failed limit.
const float kNotComputed = std::numeric_limits<float>::quiet_NaN();
const float kPercent = 100.0f;      // resolution of shares and per-cent values
const float kHertz = 99.999f;       // three decimals
// Distinct from NaN: NaN means not computed, while this mark means the phase has no long-term
// flicker value and its cell becomes "---" with a note.
const float kFlickerMissing = -999.0f;
const char kNotGiven[] = "---";  // a quantity the period cannot give
// Messages of the notes below the tables.
const float kNoteNoPlt = 13.160f, kNoteNoEvent = 13.161f;

void fill(float *values, int n) {
  for (int i = 0; i < n; ++i) values[i] = kNotComputed;
}

// A kernel that could not read its limit computed nothing.
void dropOnMissingLimit(int rc, float *values, int n) {
  // Other return codes leave the values as the kernel wrote them. Callers pass the kernel call as
  // the first argument, so it has finished before this fill runs.
  if (rc == kEn50160LimitUnreadable) fill(values, n);
}

// One definition value; false when it cannot be read.
bool limit(const char *key, float *value) {
  float v = 0.0f;
  // On failure *value is not touched, so the default of the caller survives.
  if (get_float(key, 1, &v) != 0) return false;
  *value = v;
  return true;
}

// Each flag says whether its value may be used. The values are computed even when a part could not
// be read, so test the flag before comparing with one or printing it. Members ending in V hold a
// percentage already turned into an absolute value through un.
struct Limits {
  bool thd = false, plt = false, vfall = false, over = false, vfall100 = false, over100 = false;
  bool rapid = false, sym = false, f95 = false, f100 = false;
  float harm[25] = {};
  bool harmRead[25] = {};
  float thdLimit = 0, pltLimit = 0, un = 0, vfallV = 0, overV = 0, vfall100V = 0, over100V = 0;
  float rapidV = 0, symLimit = 0, f95min = 0, f95max = 0, f100min = 0, f100max = 0;
  int option95 = 0;
};

Limits readLimits() {
  Limits l;
  // "harmlim" may be shorter than 25 values: those read stay usable.
  float harm[25];
  // NaN marks the entries that get_float leaves alone. Its return code is not looked at; the marks
  // alone decide which limits count as read.
  for (float &h : harm) h = kNotComputed;
  get_float("harmlim", 25, harm);
  for (int i = 0; i < 25; ++i) {
    l.harm[i] = harm[i];
    l.harmRead[i] = !std::isnan(harm[i]);
  }
  l.thd = limit("THDlimit", &l.thdLimit);
  l.plt = limit("Plt", &l.pltLimit);
  float un = 0, vfall = 0, over = 0, vfall100 = 0, over100 = 0, fast = 0;
  bool haveUn = limit("nominalVoltage", &un);
  l.un = un;
  bool haveVfall = limit("VFall", &vfall), haveOver = limit("Overvoltage", &over);
  bool haveVfall100 = limit("VFall100", &vfall100), haveOver100 = limit("Overvoltage100", &over100);
  // Without a 100 % limit of its own, the 95 % limit serves for both, together with its flag. This
  // has to come before the products below, which use the result.
  if (!haveVfall100) haveVfall100 = haveVfall, vfall100 = vfall;
  if (!haveOver100) haveOver100 = haveOver, over100 = over;
  // With a nominal voltage of 230 and VFall at 90 the limit is 90 * 230 / 100 = 207. If either
  // part is missing the product is meaningless and the flag is false.
  l.vfall = haveUn && haveVfall, l.vfallV = vfall * un / 100.0f;
  l.over = haveUn && haveOver, l.overV = over * un / 100.0f;
  l.vfall100 = haveUn && haveVfall100, l.vfall100V = vfall100 * un / 100.0f;
  l.over100 = haveUn && haveOver100, l.over100V = over100 * un / 100.0f;
  // The comma operator makes limit() store fast before rapidV is computed from it. If the nominal
  // voltage is missing, && skips the read and fast stays 0.
  l.rapid = haveUn && limit("FastVtranslim", &fast), l.rapidV = un / 100.0f * fast;
  l.sym = limit("Vsymlim", &l.symLimit);
  float fn = 0, plus = 0, minus = 0, plus95 = 0, minus95 = 0;
  bool haveFn = limit("nominalFreq", &fn);
  l.f100 = haveFn && limit("Freqlimplus", &plus) && limit("Freqlimminus", &minus);
  l.f95 = haveFn && limit("Freqlim95plus", &plus95) && limit("Freqlim95minus", &minus95);
  // Both deviations are positive percentages away from nominal: with 50, minus 1 and plus 1 the
  // band is 49.5 to 50.5.
  l.f100min = fn * (100.0f - minus) / 100.0f, l.f100max = fn * (100.0f + plus) / 100.0f;
  l.f95min = fn * (100.0f - minus95) / 100.0f, l.f95max = fn * (100.0f + plus95) / 100.0f;
  int option = 0;
  if (get_int("FreqOption95", 1, &option) != 0) option = 0;
  // Only 1 asks for the 99.5 % band; every other value is the standard's 95 %.
  l.option95 = option == 1 ? 1 : 0;
  return l;
}

// Carries the target and the report kind so that the table functions need not pass them on for
// each cell. It only points to the collection and does not own it.
struct Writer {
  KeyedCollection *collection;
  int kind;
  void text(int t, int r, int c, const char *s, int colour = kCellPlain) const {
    En50160_Tabelle_StringEinfuegen(t, r, c, colour, s, collection, kind);
  }
  void value(int t, int r, int c, float v, bool red, float resolution = kPercent) const {
    En50160_Tabelle_FloatEinfuegen(t, r, c, red ? kCellRed : kCellPlain, v, resolution, collection, kind);
  }
  // A limit cell from a printf format, "---" when its limit is unknown.
  void limitText(int t, int r, int c, bool known, const char *format, double a, double b = 0.0) const {
    // The preset text stays when the limit is unknown. A format with one conversion ignores b,
    // which is why single limits can leave it at its default.
    char s[80] = "---";
    if (known) std::snprintf(s, sizeof s, format, a, b);
    text(t, r, c, s);
  }
  // Fills columns first to first + n - 1 of one row. Three captions cover the phases; the event
  // tables ask for all four.
  void captions(int t, int r, int first, const char captions[4][kEn50160CaptionSize], int n = 3) const {
    for (int p = 0; p < n; ++p) text(t, r, first + p, captions[p]);
  }
  // The line below a table that says why some of its cells read "---".
  void note(int t, float message) const {
    // Table 11 gives the key "Note11", so a table can have one note per collection key.
    char key[16];
    std::snprintf(key, sizeof key, "Note%d", t);
    // The workbook keeps the mark and the reason in cells of their own.
    const std::string line = std::string(kNotGiven) + (kind == kReportExcel ? ";" : ": ") + LRST(message);
    Collection_AddItem(collection, key, EN50160_ReportLine(kind, EN50160_ReportText(kind, line.c_str())).c_str());
  }
};

// The comparison is strict: a share of exactly 95 meets a requirement of 95 and stays plain.
bool below(float v, float threshold) { return v < threshold; }  // false for NaN
// Two decimals: 3.456 becomes 346 / 100 = 3.46. NaN is passed through first because lround gives
// no defined result for it.
float round2(float v) { return std::isnan(v) ? v : static_cast<float>(std::lround(100.0 * v) / 100.0); }

void harmonicsTables(const En50160TableResults &r, const Limits &l, const Writer &w,
                     const char captions[4][kEn50160CaptionSize]) {
  w.captions(1, 1, 2, captions);
  w.captions(1, 5, 2, captions);
  w.limitText(1, 3, 1, l.thd, "0.00 - %.2f", l.thdLimit);
  for (int p = 0; p < 3; ++p) w.value(1, 3, 2 + p, r.thdShare[p], below(r.thdShare[p], 95.0f));
  // Row 7 is index 0 in both the shares and the limits, row 30 is index 23. The total distortion
  // is not part of these arrays; it has its own thdShare and row 3.
  for (int row = 7; row <= 30; ++row) {
    int h = row - 7;
    w.limitText(1, row, 1, l.harmRead[h], "0.00 - %.2f", l.harm[h]);
    for (int p = 0; p < 3; ++p) w.value(1, row, 2 + p, r.harmonicShare[p][h], below(r.harmonicShare[p][h], 95.0f));
  }
  // The table has two blocks, each with the 95 % values in columns 2 to 4 and the maxima in
  // columns 5 to 7.
  for (int row : {2, 7}) {
    w.captions(2, row, 2, captions);
    w.captions(2, row, 5, captions);
  }
  w.limitText(2, 4, 1, l.thd, "0.00 - %.2f", l.thdLimit);
  for (int p = 0; p < 3; ++p) {
    // The 95 % value is marked by the share of table 1, not by itself.
    w.value(2, 4, 2 + p, r.p95[p][0], below(r.thdShare[p], 95.0f));
    w.value(2, 4, 5 + p, round2(r.maximum[p][0]), false);
  }
  // Here two index bases meet. p95 and maximum keep the total distortion at index 0, so their
  // harmonics start at 1, while the shares and limits start at 0. Row 9 therefore pairs share 0
  // with p95[1], and row 32 pairs share 23 with p95[24].
  for (int row = 9; row <= 32; ++row) {
    int h = row - 9;
    w.limitText(2, row, 1, l.harmRead[h], "0.00 - %.2f", l.harm[h]);
    for (int p = 0; p < 3; ++p) {
      w.value(2, row, 2 + p, r.p95[p][row - 8], below(r.harmonicShare[p][h], 95.0f));
      // Maxima are shown without a red mark, since the requirement is on the share and not on the
      // single highest value.
      w.value(2, row, 5 + p, round2(r.maximum[p][row - 8]), false);
    }
  }
}

// The kernel's mark of a phase without long-term flicker values.
bool noPlt(float v) { return !std::isnan(v) && v <= kFlickerMissing; }

void flickerTables(const En50160TableResults &r, const Limits &l, const Writer &w,
                   const char captions[4][kEn50160CaptionSize]) {
  w.captions(3, 0, 2, captions);
  w.limitText(3, 2, 1, l.plt, "0.00 - %.2f", l.pltLimit);
  bool missing = false;
  // Writes either the value or "---" and remembers through the captured flag that the table needs
  // its note. One missing phase is enough.
  auto cell = [&](int t, int row, int c, float v, bool red) {
    if (noPlt(v)) {
      w.text(t, row, c, kNotGiven);
      missing = true;
    } else {
      w.value(t, row, c, v, red);
    }
  };
  for (int p = 0; p < 3; ++p) cell(3, 2, 2 + p, r.flickerShare[p], below(r.flickerShare[p], 95.0f));
  if (missing) w.note(3, kNoteNoPlt);
  // Table 4 decides on its own note, so what table 3 found must not carry over.
  missing = false;
  w.captions(4, 0, 2, captions);
  w.captions(4, 0, 5, captions);
  w.limitText(4, 1, 1, l.plt, "0.00 - %.2f", l.pltLimit);
  for (int p = 0; p < 3; ++p) {
    // Unlike table 2, this 95 % value is compared with the limit itself. The flag comes first
    // because an unread pltLimit is 0 and would turn nearly any value red.
    cell(4, 1, 2 + p, r.plt95[p], l.plt && r.plt95[p] > l.pltLimit);
    cell(4, 1, 5 + p, r.pltMax[p], false);
  }
  if (missing) w.note(4, kNoteNoPlt);
}

void slowTables(const En50160TableResults &r, const Limits &l, const Writer &w,
                const char captions[4][kEn50160CaptionSize]) {
  w.captions(5, 0, 2, captions);
  // The cell is a range, so one unknown end makes the whole text "---".
  w.limitText(5, 2, 1, l.vfall && l.over, "%.2f - %.2f", l.vfallV, l.overV);
  for (int p = 0; p < 3; ++p) w.value(5, 2, 2 + p, r.slow95[p], below(r.slow95[p], 95.0f));
  w.limitText(5, 3, 1, l.vfall100 && l.over100, "%.2f - %.2f", l.vfall100V, l.over100V);
  // This row demands the full 100 %, so even a share of 99.9 is marked.
  for (int p = 0; p < 3; ++p) w.value(5, 3, 2 + p, r.slow100[p], below(r.slow100[p], 100.0f));

  // One resolution for the whole table, so that its columns line up.
  float largest = -1e32f;
  // NaN loses the comparison and so has no influence on the common resolution.
  for (int p = 0; p < 3; ++p)
    for (float v : {r.slowValues95[p][0], r.slowExtremes[p][0], r.slowValues95[p][1], r.slowExtremes[p][1]})
      if (v > largest) largest = v;
  w.captions(6, 1, 2, captions);
  w.captions(6, 1, 5, captions);
  // Rows 3 and 4 carry the lower limits for 95 % and 100 %, rows 5 and 6 the upper ones. Measured
  // values stand only in rows 3 and 5.
  w.limitText(6, 3, 1, l.vfall, "%.2f", l.vfallV);
  w.limitText(6, 4, 1, l.vfall100, "%.2f", l.vfall100V);
  w.limitText(6, 5, 1, l.over, "%.2f", l.overV);
  w.limitText(6, 6, 1, l.over100, "%.2f", l.over100V);
  for (int p = 0; p < 3; ++p) {
    // In both arrays index 1 is the low side and index 0 the high side. Columns 2 to 4 are judged
    // against the 95 % limit and columns 5 to 7, the extremes, against the 100 % limit.
    w.value(6, 3, 2 + p, r.slowValues95[p][1], l.vfall && r.slowValues95[p][1] < l.vfallV, largest);
    w.value(6, 3, 5 + p, r.slowExtremes[p][1], l.vfall100 && r.slowExtremes[p][1] < l.vfall100V, largest);
    w.value(6, 5, 2 + p, r.slowValues95[p][0], l.over && r.slowValues95[p][0] > l.overV, largest);
    w.value(6, 5, 5 + p, r.slowExtremes[p][0], l.over100 && r.slowExtremes[p][0] > l.over100V, largest);
  }
}

void rapidAndUnbalanceTables(const En50160TableResults &r, const Limits &l, const Writer &w,
                             const char captions[4][kEn50160CaptionSize]) {
  w.captions(7, 0, 2, captions);
  w.limitText(7, 2, 1, l.rapid, "%.2f", l.rapidV);
  for (int p = 0; p < 3; ++p) w.value(7, 2, 2 + p, r.rapid[p], below(r.rapid[p], 95.0f));
  w.limitText(8, 2, 1, l.sym, "0.00 - %.2f", l.symLimit);
  // Unbalance is one value for the whole system, so there is a single column and no phase
  // captions.
  w.value(8, 2, 2, r.unbalance, below(r.unbalance, 95.0f));
  w.limitText(9, 2, 1, l.sym, "0.00 - %.2f", l.symLimit);
  w.value(9, 2, 2, r.unbalance95, l.sym && r.unbalance95 > l.symLimit);
  w.value(9, 2, 3, r.unbalanceMax, false);
}

void frequencyTables(const En50160TableResults &r, const Limits &l, const Writer &w) {
  // The label and the threshold t95 below both come from option95; change them together or the
  // report names another share than the one it judges.
  Collection_AddItem(w.collection, "opt95", l.option95 ? "99.5%" : "95%");
  const float t95 = l.option95 ? 99.5f : 95.0f;
  w.limitText(10, 2, 1, l.f95, "%.3f - %.3f", l.f95min, l.f95max);
  w.value(10, 2, 2, r.freq95Share, below(r.freq95Share, t95));
  w.limitText(10, 3, 1, l.f100, "%.3f - %.3f", l.f100min, l.f100max);
  w.value(10, 3, 2, r.freq100Share, below(r.freq100Share, 100.0f));
  w.limitText(15, 2, 1, l.f95, "%.3f", l.f95max);
  w.limitText(15, 3, 1, l.f100, "%.3f", l.f100max);
  w.limitText(15, 4, 1, l.f95, "%.3f", l.f95min);
  w.limitText(15, 5, 1, l.f100, "%.3f", l.f100min);
  // Row 3 holds the high side and row 5 the low side. Column 2 is compared with the 95 % band and
  // column 3 with the 100 % band.
  w.value(15, 3, 2, r.freqUp, l.f95 && r.freqUp > l.f95max, kHertz);
  w.value(15, 3, 3, r.freqMax, l.f100 && r.freqMax > l.f100max, kHertz);
  w.value(15, 5, 2, r.freqLow, l.f95 && r.freqLow < l.f95min, kHertz);
  w.value(15, 5, 3, r.freqMin, l.f100 && r.freqMin < l.f100min, kHertz);
}

void durationCell(const Writer &w, int t, int row, int c, double seconds) {
  char text[64] = "";
  time_to_string(seconds, text);
  Trim(text);
  w.text(t, row, c, text);
}

// A kind without events on a channel has no extreme and no duration: "---"
// and, once per table, the note that says so.
void eventTables(const En50160TableResults &r, const Writer &w, const char captions[4][kEn50160CaptionSize]) {
  // Without event results the four tables get no cells at all, not even captions, so they cannot
  // be mistaken for tables that counted zero events.
  if (!r.events) return;
  char number[16];
  for (int t = 11; t <= 14; ++t) {
    const int kindIndex = t - 11;
    // Tables 11 and 12 have a row for the extreme value before the duration; tables 13 and 14 have
    // none, so their duration moves up to row 2.
    const int durationRow = t <= 12 ? 3 : 2;
    bool missing = false;
    w.captions(t, 0, 1, captions, 4);
    for (int c = 0; c < 4; ++c) {
      const int count = r.count[kindIndex][c];
      std::snprintf(number, sizeof number, "%d", count);
      w.text(t, 1, c + 1, number);
      if (count == 0) {
        if (t <= 12) w.text(t, 2, c + 1, kNotGiven);
        w.text(t, durationRow, c + 1, kNotGiven);
        missing = true;
        continue;
      }
      // Each extreme serves as its own resolution, so these cells are formatted one by one and not
      // to a common size as in table 6.
      if (t == 11) w.value(t, 2, c + 1, r.largestU[c], false, r.largestU[c]);
      if (t == 12) w.value(t, 2, c + 1, r.smallestE[c], false, r.smallestE[c]);
      durationCell(w, t, durationRow, c + 1, r.duration[kindIndex][c]);
    }
    if (missing) w.note(t, kNoteNoEvent);
  }
}

}  // namespace

// Has to run before the kernels, because a kernel that fails or is skipped relies on these values
// to read as "no result". Durations and counts are zeroed instead, and the events flag tells
// whether they mean anything.
void EN50160_ClearTableResults(En50160TableResults *r) {
  r->harmonics = false;
  // 75 is 3 phases times 25 values: the rows of a two-dimensional array lie back to back, so one
  // fill covers them. The same goes for the 9 of the 3 by 3 arrays below.
  fill(r->thdShare, 3), fill(&r->harmonicShare[0][0], 75), fill(&r->p95[0][0], 75), fill(&r->maximum[0][0], 75);
  fill(r->flickerShare, 3), fill(r->plt95, 3), fill(r->pltMax, 3);
  fill(r->slow95, 3), fill(r->slow100, 3), fill(&r->slowValues95[0][0], 9), fill(&r->slowExtremes[0][0], 9);
  fill(r->rapid, 3);
  r->unbalance = r->unbalance95 = r->unbalanceMax = kNotComputed;
  r->freq95Share = r->freq100Share = r->freqMax = r->freqMin = r->freqUp = r->freqLow = kNotComputed;
  r->events = false;
  std::memset(r->duration, 0, sizeof r->duration);
  std::memset(r->count, 0, sizeof r->count);
  fill(r->largestU, 4), fill(r->smallestE, 4);
}

void EN50160_ComputeTableResults(en50160_datastruct *record, En50160TableResults *r) {
  EN50160_ClearTableResults(r);
  // dimmed starts at 1, so harmonics stay off if the button's state is not delivered. counted and
  // one only receive kernel output and are not read here.
  int counted[3] = {0, 0, 0}, one = 0, dimmed = 1;
  GetCtrlAttribute(record->panel, kProtokollStatisticsButton, ATTR_DIMMED, &dimmed);
  r->harmonics = dimmed == 0;
  // With the button dimmed both kernels are skipped, and EN50160_WriteTables leaves out tables 1
  // and 2.
  if (r->harmonics) {
    dropOnMissingLimit(oberharm_kern(record, counted, r->harmonicShare, r->thdShare), r->thdShare, 3);
    std::uint32_t times[3][25];
    oberharm_kernTallybox(record, counted, r->p95, r->maximum, times);
  }
  std::uint32_t t3[3], tmin[3];
  int rc = flicker_kernTallybox(record, counted, r->flickerShare, r->plt95, r->pltMax, t3, 1);
  // Only the shares are dropped; plt95 and pltMax are kept and can appear beside a limit that
  // reads "---".
  if (rc == kEn50160LimitUnreadable) fill(r->flickerShare, 3);

  // The factors go through ereign_header_param before the three slow-voltage kernels use them, so
  // this call must stay ahead of them.
  float factors[3] = {1.0f, 1.0f, 1.0f};
  ereign_header_param(record, "   ", factors);
  dropOnMissingLimit(langsame_kern(record, counted, r->slow95, factors), r->slow95, 3);
  dropOnMissingLimit(langsame_kern100(record, counted, r->slow100, factors), r->slow100, 3);
  langsame_kernTallybox(record, counted, factors, r->slowValues95, r->slowExtremes, t3, tmin);

  dropOnMissingLimit(schnelle_kern(record, counted, r->rapid), r->rapid, 3);
  dropOnMissingLimit(symmetr_kern(record, &one, &r->unbalance), &r->unbalance, 1);
  std::uint32_t tmax = 0;
  symmetr_kernTallybox(record, &one, &r->unbalance95, &r->unbalanceMax, &tmax);

  dropOnMissingLimit(freq99_5_kern(record, &one, &r->freq95Share), &r->freq95Share, 1);
  // The upper values arrive in local arrays and are copied only on success. The lower ones are
  // written straight into the record, which is why only they must be reset to NaN on failure.
  float r100[2] = {0, 0}, r95[2] = {0, 0};
  std::int32_t fmaxTime = 0, fminTime = 0;
  if (freq100_kernTallybox(record, &one, r100, &r->freqMin, r95, &r->freqLow, &fmaxTime, &fminTime) == 0) {
    r->freqMax = r100[0];
    r->freqUp = r95[0];
  } else {
    r->freqMin = r->freqLow = kNotComputed;
  }
  dropOnMissingLimit(freq100_kern(record, &one, &r->freq100Share), &r->freq100Share, 1);

  float largestU[4] = {0, 0, 0, 0}, smallestE[4] = {0, 0, 0, 0};
  // Indices 0 to 3 are the four kinds of tables 11 to 14. A negative return leaves events false,
  // and the local extremes are then discarded.
  if (ereign_kern(record, r->duration[0], r->duration[1], r->duration[2], r->duration[3], largestU, smallestE,
                  r->count[0], r->count[1], r->count[2], r->count[3]) >= 0) {
    r->events = true;
    std::memcpy(r->largestU, largestU, sizeof largestU);
    std::memcpy(r->smallestE, smallestE, sizeof smallestE);
  }
}

// Works from finished results only and runs no kernel. Tables 3 to 10 and 15 are written even when
// their values are NaN; only the harmonics and event groups can be left out.
void EN50160_WriteTables(const En50160TableResults &r, const char captions[4][kEn50160CaptionSize],
                         KeyedCollection *collection, int kind) {
  const Limits l = readLimits();
  const Writer w{collection, kind};
  if (r.harmonics) harmonicsTables(r, l, w, captions);
  flickerTables(r, l, w, captions);
  slowTables(r, l, w, captions);
  rapidAndUnbalanceTables(r, l, w, captions);
  frequencyTables(r, l, w);
  eventTables(r, w, captions);
}

void EN50160_ReportTables(en50160_datastruct *record, const char captions[4][kEn50160CaptionSize],
                          KeyedCollection *collection, int kind) {
  En50160TableResults results;
  EN50160_ComputeTableResults(record, &results);
  EN50160_WriteTables(results, captions, collection, kind);
}
