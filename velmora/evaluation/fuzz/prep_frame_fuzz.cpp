// Variable-list rows and loaded variables of any shape (counts, masks,
// element sizes, passes, names the derivations look for) through the
// common preparation step and the RMS derivations: no slot may be read or
// written past what it holds, and every buffer ends owned exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definition/def_registry.h"
#include "evaluation/prep_frame.h"
#include "evaluation/rms_derivations.h"
#include "evaluation/signal_frequency.h"
#include "shell/custom_memory.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  // Past the end of the input each byte reads as 0, so a short input still gives a complete case.
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

const char *const kNames[] = {"Time",          "timelo",         "Urms",        "Irms",          "P",
                              "Q",             "maxP",           "minP",        "maxQ",          "minQ",
                              "S",             "maxS",           "minS",        "maxUrms",       "maxIrms",
                              "minUrms",       "minIrms",        "Lambda",      "CosPhi",        "Arbeit",
                              "ArbeitQ",       "ArbeitS",        "Status_P",    "Status_Q",      "Status_Urms",
                              "Status_Irms",   "Status_S",       "Status_Lambda", "Status_CosPhi", "tmp_RuMittfreq",
                              "tmp_sampletime", "tmp_RuBandBreite", "tmp_NrofRund", "tmp_xtheader",  ""};
const char *const kEvalTypes[] = {"SKALAR", "QUADRAT_SKALAR", "WEKTOR_MIT_XAXISEXPAND", "WERTEPAAR_TIME_UND_SKALAR"};
const int kSizes[] = {1, 2, 4, 8, 16};
// The widest row reads kMaxVector * kMaxSize = 64 bytes per record, which is also the full width
// given to loaded variables below.
enum { kMaxRows = 40, kMaxVector = 4, kMaxSize = 16 };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  // The order of these reads is the input format: moving or adding one changes what existing
  // inputs mean.
  messystemflag = in.byte() % 6;
  const int records = in.byte() % 8;
  // At most 39, so the rows always fit the kMaxRows entries allocated next.
  const int rowCount = in.byte() % kMaxRows;
  VarListEntry *rows = static_cast<VarListEntry *>(callocmy(kMaxRows, sizeof(VarListEntry)));
  int names = 0;
  for (int r = 0; r < rowCount; r++) {
    VarListEntry &row = rows[r];
    row.pass = in.byte() % 4;
    // Bytes from 128 up turn negative here, for example 200 into -56, so masks with the sign bit
    // set are covered too.
    row.channel_mask = static_cast<int8_t>(in.byte());
    row.channels = in.byte() % 6;
    // Rows not taken from the file get no variable name and a name_index of -1.
    const bool fromFile = in.byte() % 3 != 0;
    if (fromFile) std::snprintf(row.var_name, sizeof row.var_name, "v%d", r);
    std::snprintf(row.eval_name, sizeof row.eval_name, "%s", kNames[in.byte() % (sizeof kNames / sizeof *kNames)]);
    std::snprintf(row.value_texts, sizeof row.value_texts, "%d.%03d,%d", in.byte() % 60, in.byte(), in.byte());
    std::snprintf(row.units, sizeof row.units, "%s", in.byte() % 2 ? "V" : "V,A");
    row.group_size = 1 + in.byte() % kMaxVector;
    std::snprintf(row.data_type_name, sizeof row.data_type_name, "%s", "VAL_FLOAT");
    std::snprintf(row.y_unit_names, sizeof row.y_unit_names, "%s", "VOLTAGE");
    std::snprintf(row.eval_type_name, sizeof row.eval_type_name, "%s", kEvalTypes[in.byte() % 4]);
    row.element_size = kSizes[in.byte() % 5];
    row.system_mask = in.byte();
    // The list reader appends a file variable at most three times.
    row.name_index = fromFile ? names : -1;
    // Each file row claims a run of slots in loaded. A row of 5 channels followed by one of 2 gets
    // name_index 0 and 3, and names ends at 5. A row with no channels claims none and shares its
    // index with the next file row.
    if (fromFile) names += row.channels < 3 ? row.channels : 3;
  }
  // The extra slot keeps the array non-empty when there are no names, and keeps the index of a
  // last row without channels inside it.
  void **loaded = static_cast<void **>(callocmy(static_cast<unsigned>(names + 1), sizeof(void *)));
  int *sizes = static_cast<int *>(callocmy(static_cast<unsigned>(names + 1), sizeof(int)));
  // The loader allocates whole records of a variable, as wide as the file's
  // layout says (some narrower than their row reads); some are absent.
  for (int i = 0; i < names; i++) {
    const uint8_t shape = in.byte();
    if (shape % 5 == 0) continue;
    // A shape of 36 has remainder 1 and gives 36 / 5 = 7 bytes per record; 251 gives the largest
    // odd width, 50, and 1 gives width 0. The other remainders use the full 64.
    sizes[i] = shape % 5 == 1 ? shape / 5 % (kMaxVector * kMaxSize) : kMaxVector * kMaxSize;
    // With no records one record is still allocated, and a width of 0 still gets one byte, so a
    // present variable has a real buffer.
    const unsigned bytes = static_cast<unsigned>((records > 0 ? records : 1) * sizes[i]);
    uint8_t *values = static_cast<uint8_t *>(callocmy(bytes ? bytes : 1, 1));
    for (unsigned b = 0; b < bytes && in.at < in.size; b++) values[b] = in.byte();
    loaded[i] = values;
  }

  InfoBuffer *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  buffer->file_type_kind = static_cast<int16_t>(in.byte() % 12);
  if (in.byte() % 2) std::snprintf(buffer->file_version, sizeof buffer->file_version, "%s", "20100101");
  // Read once, because the preparation and the derivations must be given the same setting.
  const int dropFourth = in.byte() % 2;
  PrepareDataAccordingDataPreparation(buffer, rows, loaded, rowCount, dropFourth, records, in.byte() % 2,
                                      in.byte() % 2, names, sizes);
  // The derivations work on the buffer the preparation has just filled, so they belong after it
  // and before dealloc_data_buf.
  RmsDerivation d = {buffer, {1.0f, 2.0f, 0.5f, 1.0f}, dropFourth, in.byte() % 2, buffer->file_type_kind};
  Rms_PowerTotals(&d);
  Rms_ApparentPower(&d);
  Rms_Lambda(&d);
  Rms_CosPhi(&d);
  Rms_Energies(&d);
  char text[16];
  SignallingVoltageFrequency(buffer, text);

  // The buffer's contents go first, then the buffer itself. The loop then frees whatever is still
  // in loaded, so a step that hands a variable's memory to the buffer must clear its slot there,
  // or it would be freed twice.
  dealloc_data_buf(buffer);
  std::free(buffer);
  for (int i = 0; i < names; i++) std::free(loaded[i]);
  std::free(loaded);
  std::free(sizes);
  std::free(rows);
  return 0;
}
