// The fill of an event table. Begin times come in three bases: online
// records count from the online event origin, old recordings in PC clock
// ticks from the definition's period start, current ones in seconds from the
// data files' origin; all end as seconds from 1900 shown with six fraction
// digits. Cells are written with "." as the decimal mark and ";" where a
// literal "." must stay, then converted for the user's decimal option.
#include "table_fill.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/eig_prep.h"
#include "evaluation/time_base_offset.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_time.h"
#include "shell/shell_standins.h"
#include "shell/value_range.h"
#include "table_panel_ids.h"

namespace {

constexpr double kTicksPerSecond = 18.20648193;
constexpr int kOnlineFileTypes = 12;
// Cell sizes of the six columns, terminator included.
constexpr int kCellSize[kTableColumns] = {50, 20, 30, 20, 30, 2};

uint32_t tick_origin() {
  uint32_t periodStart = 0;  // a definition without it starts at the data origin
  if (get_uint("MeasPeriodStart", 1, &periodStart) != 0) periodStart = 0;
  return periodStart + static_cast<uint32_t>(UNC_TIME_OFFS);
}

double row_time(const table_datastruct *td, int row, uint32_t tickOrigin) {
  const double begin = td->begin[row];
  if (td->filetype >= kOnlineFileTypes) return static_cast<uint32_t>(ereig_MeasPeriodStart) + begin;
  if (td->version[0] == '\0') return tickOrigin + begin / kTicksPerSecond;
  return static_cast<uint32_t>(UNC_TIME_OFFS) + begin;
}

// "dd;mm;YYYY HH:MM:SS,ffffff". The time is rounded to whole microseconds
// before it is split, so that a fraction rounding up to a full second
// advances the second instead of showing ",000000" of the one before.
void format_begin(int fileType, double t, char *text, size_t size) {
  if (t < 0.0) t = 0.0;
  if (!ValueInRange(t, 0.0, kLatestTimeValue, "event begin (s since 1900)")) {
    std::snprintf(text, size, "%s", "");
    return;
  }
  const double micro = std::floor(t * 1e6 + 0.5);
  const double whole = std::floor(micro / 1e6);
  const auto seconds = static_cast<cvi_time_t>(static_cast<unsigned long long>(whole));
  const auto digits = static_cast<long>(micro - whole * 1e6);
  char date[32] = "";
  if (struct tm *tm = get_local_or_gmt(fileType, seconds)) std::strftime(date, sizeof date, "%d;%m;%Y %H:%M:%S", tm);
  std::snprintf(text, size, "%s,%06ld", date, digits);
}

void format_duration(const table_datastruct *td, int row, char *text, size_t size) {
  const double duration = td->duration[row];
  // Online events still running have no duration yet.
  if (td->filetype >= kOnlineFileTypes && duration <= -1.0) {
    std::snprintf(text, size, " ");
    return;
  }
  char formatted[128] = "";
  time_to_string(duration, formatted);
  std::snprintf(text, size, "%.*s", static_cast<int>(size - 1), formatted);
}

int g_failAllocation = 0, g_allocations = 0;  // test hook

void *cell_block(size_t count, size_t size) {
  if (g_failAllocation > 0 && ++g_allocations == g_failAllocation) return nullptr;
  return std::calloc(count, size);
}

void free_cells(char **cells, int n) {
  for (int k = 0; k < n; k++) std::free(cells[k]);
  std::free(cells);
}

}  // namespace

double table_row_time(const table_datastruct *td, int row) { return row_time(td, row, tick_origin()); }

void TableFill_FailAllocation(int index) {
  g_failAllocation = index;
  g_allocations = 0;
}

int table(int panel, table_datastruct *td, int, const table_sort_record *sortRecords, int descending) {
  char flagText[64];
  std::snprintf(flagText, sizeof flagText, "%s", FlaggedCharacter());
  if (!td || td->count <= 0) return -1;
  const int count = td->count;
  const uint32_t origin = tick_origin();

  const int cellCount = count * kTableColumns;
  g_allocations = 0;
  auto **cells = static_cast<char **>(cell_block(static_cast<size_t>(cellCount), sizeof(char *)));
  if (!cells) return -1;
  for (int k = 0; k < cellCount; k++) {
    cells[k] = static_cast<char *>(cell_block(kCellSize[k % kTableColumns], 1));
    if (!cells[k]) {
      free_cells(cells, cellCount);
      return -1;
    }
  }

  for (int k = 0; k < count; k++) {
    int r = k;
    if (sortRecords) {
      r = descending ? sortRecords[count - 1 - k].row : sortRecords[k].row;
      if (r < 0 || r >= count) r = 0;  // a foreign sort record never reads past the rows
      td->order[k] = r;
    }
    char **row = cells + k * kTableColumns;

    std::snprintf(row[0], kCellSize[0], " %s", table_kind_text(td, r));

    char label[kTableLabelSize];
    std::snprintf(label, sizeof label, "%s", table_label(td, r));
    W2mapping(label, td->kind_id);
    std::snprintf(row[1], kCellSize[1], " %s", label);

    char begin[64];
    format_begin(td->filetype, row_time(td, r, origin), begin, sizeof begin);
    std::snprintf(row[2], kCellSize[2], " %.28s", begin);

    format_duration(td, r, row[3], kCellSize[3]);

    std::snprintf(row[4], kCellSize[4], "%10.4g %3s", static_cast<double>(td->value[r]), table_unit(td, r));

    const bool flagged = (td->flags[r] & kTableFlaggedBit) != 0;
    std::snprintf(row[5], kCellSize[5], "%c", flagged ? flagText[0] : ' ');

    for (int c = 0; c < kTableColumns; c++) convert_points_format(row[c]);
  }

  SetTableCellRangeVals(panel, kTableControl, MakeRect(1, 1, count, kTableColumns), cells, VAL_ROW_MAJOR);
  free_cells(cells, cellCount);
  SetCtrlAttribute(panel, kTableControl, ATTR_CALLBACK_DATA, static_cast<void *>(td));
  return 0;
}
