// Variable-list rows and loaded variables of any shape (counts, masks,
// element sizes, names the quantities look for) through the common step and
// the unbalance ratios, the harmonics wiring and the long-term flicker: no
// slot may be read or written past what it holds, and every buffer ends
// owned exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definition/def_registry.h"
#include "evaluation/flicker_prep.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/prep_frame.h"
#include "evaluation/sym_prep.h"
#include "shell/custom_memory.h"

namespace {

struct Reader {
  // An exhausted input yields zeros instead of ending the run, so the rows and variables are
  // always built to the end.
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

const char *const kNames[] = {
    "Time",         "timelo",           "rotsyst1",        "rotsyst2",        "nullsyst",       "Irotsyst1",
    "Irotsyst2",    "Gegen/Mitsyst",    "Null/Mitsyst",    "IGegen/Mitsyst",  "Status_rotsyst1", "Status_rotsyst2",
    "Status_Gegen/Mitsyst", "URmsDCCOMP", "URmsFUND",      "URmsValues",      "Status_URmsDCCOMP", "Status_URmsFUND",
    "Status_URmsValues", "URmsIntHarm",  "Status_URmsIntHarm", "PRmsDCCOMP",  "PRmsFUND",       "PRmsValues",
    "Status_PRmsFUND", "QRmsFUND",      "CosPhiFUND",      "URmsD",           "URmsD_REL",      "URmsValues_REL",
    "Pst",          "Plt",              "Status_Pst",      "Status_Plt",      "IPst",           "IPlt",
    ""};
const char *const kEvalTypes[] = {"SKALAR", "QUADRAT_SKALAR", "WEKTOR_MIT_XAXISEXPAND",
                                   "WEKTOR_MIT_QUADRAT_MIT_XAXISEXPAND"};
// Taken from the table itself, so a type added there is picked without changing the modulus below.
const size_t kEvalTypeCount = sizeof kEvalTypes / sizeof *kEvalTypes;
const char *const kDataTypes[] = {"VAL_FLOAT", "VAL_UNSIGNED_INTEGER", "VAL_DOUBLE"};
const int kSizes[] = {1, 4, 8, 16};
enum { kMaxRows = 40, kMaxVector = 4, kMaxSize = 16, kBlock = 51 };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  // This is a global of the program; it is set for each input, so a run does not depend on the one
  // before.
  messystemflag = in.byte() % 6;
  const int records = in.byte() % 6;
  const int rowCount = in.byte() % kMaxRows;
  VarListEntry *rows = static_cast<VarListEntry *>(callocmy(kMaxRows, sizeof(VarListEntry)));
  int names = 0;
  for (int r = 0; r < rowCount; r++) {
    VarListEntry &row = rows[r];
    // Passes run from 1 to 3 here; 0 does not occur.
    row.pass = 1 + in.byte() % 3;
    row.channel_mask = static_cast<int8_t>(in.byte());
    row.channels = in.byte() % 6;
    const bool fromFile = in.byte() % 3 != 0;
    if (fromFile) std::snprintf(row.var_name, sizeof row.var_name, "v%d", r);
    std::snprintf(row.eval_name, sizeof row.eval_name, "%s", kNames[in.byte() % (sizeof kNames / sizeof *kNames)]);
    std::snprintf(row.value_texts, sizeof row.value_texts, "%d.%03d", in.byte() % 60, in.byte());
    std::snprintf(row.units, sizeof row.units, "%s", "V");
    // Between 1 and 4 values, so with the largest element size a row covers up to 64 bytes per
    // group.
    row.group_size = 1 + in.byte() % kMaxVector;
    std::snprintf(row.data_type_name, sizeof row.data_type_name, "%s", kDataTypes[in.byte() % 3]);
    std::snprintf(row.y_unit_names, sizeof row.y_unit_names, "%s", "VOLTAGE");
    std::snprintf(row.eval_type_name, sizeof row.eval_type_name, "%s", kEvalTypes[in.byte() % kEvalTypeCount]);
    row.element_size = kSizes[in.byte() % 4];
    row.system_mask = in.byte();
    // The index is taken before names grows, so it points at the first slot of this row's own run.
    // With 4 channels only three slots are claimed, and the next file row starts three further on.
    row.name_index = fromFile ? names : -1;
    if (fromFile) names += row.channels < 3 ? row.channels : 3;
  }
  // One slot more than there are names: rows without channels can carry an index equal to names,
  // and the count may be 0.
  void **loaded = static_cast<void **>(callocmy(static_cast<unsigned>(names + 1), sizeof(void *)));
  int *sizes = static_cast<int *>(callocmy(static_cast<unsigned>(names + 1), sizeof(int)));
  // The loader allocates whole records of a variable (harmonic blocks of 51
  // values at most 8 bytes each) as wide as the file's layout says, some
  // narrower than their row reads; some are absent.
  const int widest = kBlock * 8 * kMaxVector;
  // The widest record is 51 * 8 * 4 = 1632 bytes, enough for a full group of harmonic blocks.
  for (int i = 0; i < names; i++) {
    const uint8_t shape = in.byte();
    if (shape % 5 == 0) continue;
    // Narrow widths are multiples of 8: a shape of 36 gives 7 * 8 = 56 bytes, and the largest,
    // 251, gives 400. A shape of 1 gives 0, which still gets a one-byte buffer below.
    sizes[i] = shape % 5 == 1 ? shape / 5 * 8 % widest : widest;
    const unsigned bytes = static_cast<unsigned>((records > 0 ? records : 1) * sizes[i]);
    uint8_t *values = static_cast<uint8_t *>(callocmy(bytes ? bytes : 1, 1));
    // Variables share what is left of the input in order; once it runs out, the later ones keep
    // the contents they were allocated with.
    for (unsigned b = 0; b < bytes && in.at < in.size; b++) values[b] = in.byte();
    loaded[i] = values;
  }

  InfoBuffer *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  // Kept in a variable because the buffer and Symmetr_Derive must be told the same kind.
  const int kind = 1 + in.byte() % 6;
  buffer->file_type_kind = static_cast<int16_t>(kind);
  PrepareDataAccordingDataPreparation(buffer, rows, loaded, rowCount, in.byte() % 2, records, 0, 0, names, sizes);
  // The frame holds pointers to the same arrays and is filled after the preparation, so
  // Harmonics_Wire sees the slots as that step left them.
  PrepFrame frame = {};
  frame.rows = rows;
  frame.rowCount = rowCount;
  frame.loaded = loaded;
  frame.sizes = sizes;
  frame.nameCount = names;
  frame.records = records;
  // Each input runs one of the three quantities on the prepared buffer. The flicker call gets 0,
  // 600 or 1200 as its last argument, so zero is covered as well.
  switch (in.byte() % 3) {
    case 0: Symmetr_Derive(buffer, kind, records, in.byte() % 2); break;
    case 1: Harmonics_Wire(buffer, &frame, in.byte() % 2); break;
    default: Flicker_LongTerm(buffer, 0, in.byte() % 4, 600u * (in.byte() % 3)); break;
  }

  // Memory a step moves from loaded into the buffer must have its slot cleared, since both sides
  // are freed here.
  dealloc_data_buf(buffer);
  std::free(buffer);
  for (int i = 0; i < names; i++) std::free(loaded[i]);
  std::free(loaded);
  std::free(sizes);
  std::free(rows);
  return 0;
}
