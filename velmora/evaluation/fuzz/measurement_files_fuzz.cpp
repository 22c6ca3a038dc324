// Random measurement files through their readers. The first byte picks the
// file: 0 an appendix section (the layout from the definition file), 1 an
// index file (both layouts), 2 a versioned index and a data file split at
// the first "|||" (the layout from the data file, then every read mode over
// the whole span), 3 a column file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "definition/def_file.h"
#include "evaluation/column_file.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"
#include "evaluation/record_layout.h"
#include "evaluation/var_reader.h"
#include "fuzz_scratch.h"
#include "shell/velmora_main.h"

namespace {
std::string g_dir;
// Both tag tables are indexed by the same kind number: 6 pairs MW with MWI and 3 pairs TSH with
// TSI, matching the file names written below.
char g_dataTags[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN", "RND",
                                                      "",   "M4", "RTO", "RTT", "",   "RTC", "",  "RT4"};
char g_indexTags[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                       "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
IndexDat g_index{};

// Opening with "wb" empties an existing file, so a size of 0 leaves an empty file and nothing of
// the previous input.
void write(const std::string &path, const uint8_t *data, size_t size) {
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

void prepare() {
  g_dir = fuzz_scratch::folder();
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s/meas.def", g_dir.c_str());
  FileTypeChooser_SetCurrent(g_dataTags, &g_index, g_DefFileName);
}

void read_all_modes(int kind) {
  // Names, channels and results run in step, seven of each; Sensor_Id appears twice to ask for its
  // channels 1 and 2.
  const char *names = "Sensor_Id Sensor_Id time timelo value trigdata nosuch";
  unsigned short channels[7] = {1, 2, 1, 1, 1, 1, 1};
  for (int mode : {0, 1, -2, -1}) {
    // Fresh null slots for each mode let the loop below free whatever was loaded, and slots left
    // null cost nothing.
    void *results[7] = {};
    int records = 0;
    char version[kVersionTextSize];
    fgetvarname(&g_index, names, channels, results, 0.0, 4294967295.0, kind, &records, mode, version);
    for (void *&r : results) std::free(r);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_dir.empty()) prepare();
  if (size < 1) return 0;
  int what = data[0] % 4;
  ++data;
  --size;
  // Set again for each input, together with the emptied index, so that neither carries over from
  // the previous run.
  ini_defdat_flag = 2;
  free_index_dat(&g_index);
  std::string base = g_dir + "/meas.";
  if (what == 0) {
    write(g_DefFileName, data, size);
    defdat_vect_init(6, &defdat_vect[6], &sync_record_offsets[6], &sync_header_offsets[6], 0);
  } else if (what == 1) {
    write(base + "MWI", data, size);
    GetTimeInfo(&g_index, g_DefFileName, 0, g_indexTags, 6, 1);
  } else if (what == 2) {
    // For "ab|||cd" the split is at 2: two bytes go to the index and 7 - 2 - 3 = 2 to the data
    // file. Without a separator the index takes everything and the data file is empty.
    const uint8_t *split = static_cast<const uint8_t *>(memmem(data, size, "|||", 3));
    size_t indexSize = split ? static_cast<size_t>(split - data) : size;
    write(base + "MWI", data, indexSize);
    write(base + "MW", split ? split + 3 : data, split ? size - indexSize - 3 : 0);
    // Must come before the reads, which look up their records through g_index.
    GetTimeInfo(&g_index, g_DefFileName, 0, g_indexTags, 6, 1);
    read_all_modes(6);
  } else {
    write(base + "TSH.NFS", data, size);
    write(base + "TSI", reinterpret_cast<const uint8_t *>("x"), 1);
    void *out = nullptr;
    int count = 0;
    if (get_collection_data_from_local_disk((base + "TSH.NFS").c_str(), 0, -1, "time", 1, &out, &count) == 1)
      std::free(out);
    // Nothing parses an index in this case, so a zeroed entry is put in for kind 3 before the read
    // that names that kind.
    g_index.kind[3] = static_cast<IndexDatKind *>(std::calloc(1, sizeof(IndexDatKind)));
    void *results[3] = {};
    unsigned short channels[3] = {1, 2, 1};
    int records = 0;
    char version[kVersionTextSize];
    ReadDataFromFile(&g_index, "time Urms Sensor_Id", channels, results, 1.0, 4294967295.0, 3, &records, -2, version);
    for (void *&r : results) std::free(r);
  }
  free_index_dat(&g_index);
  return 0;
}
