// The online event list of a connected recorder. The GETEVENTS reply gives
// the time offset, the measuring system and the digital-input settings; the
// online event file gives the events (28-byte records from a connected
// second-generation recorder, 24-byte ones otherwise; with digital-input
// banks configured its last 36 records are the banks' inputs). The reply's
// globals are committed only once the file was read, so a failed refresh
// leaves every other evaluation's measuring system as it was.
#include "eig_prep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation_forward.h"
#include "event_kinds.h"
#include "info_buffer.h"
#include "link/remote_files.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/shell_services.h"
#include "stations/station_list.h"

int ereig_MeasPeriodStart = 0;
char ereig_DINames[kEreigDINames][kEreigDINameSize];

namespace {

// kBankRecords comes to 12 * 3 = 36, the fixed block at the end of the file. kSystemColumn and
// kNameStart are character offsets, the first from the start of the reply, the second from the
// start of the word "DIName".
enum {
  kOnlineKind = 15,
  kSecondGeneration = 4,
  kDigitalDeviceKind = 3,
  kNewRecord = 28,
  kOldRecord = 24,
  kBankInputs = 12,
  kBankRecords = kBankInputs * kEventBanks,
  kBankInUse = 4095,
  kSystemColumn = 39,
  kReplySize = 1024,
  kNameLine = 99,
  kNameStart = 10,
  kRunning = -1,
  kDigitalBankTable = 2,
  kMwmitgrenIndex = 11,
};
constexpr uint32_t kStillRunning = 0xFFFFFFFFu;
constexpr double kFraction = 2.328306437e-10;
constexpr double kShortestEvent = 1e-06;

// The bytes are copied because a field in the file buffer need not be aligned for T. They are
// taken in host order, so the result is right on a little-endian machine.
template <typename T>
T read_le(const unsigned char *p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Both layouts agree up to offset 19 and keep the value in their last four bytes: offset 24 of a
// 28-byte record, offset 20 of a 24-byte one. An older record has no status word, and the 0 set
// for it is what the status filter later sees. A digital event's value is stored as an integer and
// is converted to float here, so the record type needs one value field.
online_event_record convert(const unsigned char *p, int recordSize) {
  online_event_record r{};
  r.begin = read_le<uint32_t>(p);
  r.beginFraction = read_le<uint32_t>(p + 4);
  r.kind = p[8];
  r.channel = p[9];
  r.end = read_le<uint32_t>(p + 12);
  r.endFraction = read_le<uint32_t>(p + 16);
  r.status = recordSize == kNewRecord ? read_le<uint32_t>(p + 20) : 0;
  const unsigned char *value = p + recordSize - 4;
  r.value = r.kind == kEventDigitalId ? static_cast<float>(read_le<int32_t>(value)) : read_le<float>(value);
  return r;
}

bool second_generation(void) { return get_verbindflag(kSecondGeneration) != 0; }

// What an accepted reply says, committed only after the file was read.
struct ReplyState {
  // The defaults describe a reply without optional parts: banks at -1 mean that the file ends with
  // no bank block, and names at false keeps the digital-input names of an earlier reply in place.
  int periodStart = 0;
  int system = 0;
  int banks[kEventBanks] = {-1, -1, -1};
  bool names = false;
  char diNames[kEreigDINames][kEreigDINameSize] = {};
};

// Looks up column 3, row `bank` (from 1) of the digital panel's table. A missing panel or an
// unreadable cell counts as a bank not in use, 0, which is not the same as -1: the bank's 12
// records are still expected in the file and are merely skipped.
int bank_flag(int digitalPanel, int bank) {
  int inUse = 0;
  if (digitalPanel <= 0 || GetTableCellVal(digitalPanel, kDigitalBankTable, MakePoint(3, bank), &inUse) < 0) return 0;
  return inUse != 0 ? kBankInUse : 0;
}

// Names start kNameStart characters after the beginning of the keyword, one per line. A reply with
// the keyword but nothing behind it still sets `names`, so the old names are replaced by empty
// ones; without the keyword they survive.
void read_names(const char *reply, ReplyState *state) {
  const char *keyword = std::strstr(reply, "DIName");
  if (!keyword) return;
  state->names = true;
  const size_t length = std::strlen(reply);
  const size_t start = static_cast<size_t>(keyword - reply) + kNameStart;
  if (start > length) return;
  const char *end = reply + length;
  char *position = const_cast<char *>(reply) + start;
  // Ends after 36 names or at the end of the reply, whichever comes first; names not reached stay
  // empty from the initialisation of the state.
  for (int n = 0; n < kEreigDINames && position < end; n++) {
    char line[kNameLine + 2] = "";
    if (!bgets(line, kNameLine, &position, end)) break;
    const size_t length = std::strlen(line);
    // The line end is cut; a line too short to hold one gives the empty name.
    const size_t kept = length >= 2 ? length - 2 : 0;
    // `line` has room for 100 characters and a terminator, so at most 98 are kept, which fits the
    // 100 bytes of a name with its terminator.
    std::memcpy(state->diNames[n], line, kept);
    state->diNames[n][kept] = '\0';
  }
}

// Counts, arrays and span of the kept records.
void sort_records(const online_event_record *records, int count, int mode, EventIdArrays *a) {
  // Each kept record is appended at count[id] of its kind. Running events advance `count` but not
  // `finished`, and write_list chooses between the two numbers for each kind.
  for (int i = 0; i < count; i++) {
    const online_event_record &r = records[i];
    if (!EventFilter_Keeps(mode, r.status)) continue;
    int id = r.kind;
    // Ids from kEventAbsoluteIds upwards are the same kinds with values in absolute units. They
    // share the arrays of the lower id, and the difference survives through the unit mark set for
    // the channel further down.
    const bool absolute = id >= kEventAbsoluteIds;
    if (absolute) id -= kEventAbsoluteIds;
    if (EventIdArrays_Make(a, id) != 0) continue;
    const int slot = a->count[id];
    a->values[id][slot] = r.value;
    a->status[id][slot] = r.status;
    // A running event has no end to subtract, so it gets the duration -1 and the begin 0. It also
    // stays out of earliestBegin and latestEnd, because 0xFFFFFFFF taken as an end would stretch
    // the span of the list.
    if (r.end == kStillRunning) {
      a->durations[id][slot] = kRunning;
      a->begins[id][slot] = 0.0;
    } else {
      // The fraction word counts 2^-32 s: a word of 0x80000000 is 2147483648 * 2.328306437e-10,
      // about 0.5 s.
      const double end = r.end + r.endFraction * kFraction;
      const double begin = r.begin + r.beginFraction * kFraction;
      double duration = end - begin;
      // An event whose begin and end coincide would have the duration 0; it is raised to 1e-06 s.
      // Negative differences are not touched.
      if (duration >= 0.0 && duration < kShortestEvent) duration = kShortestEvent;
      a->begins[id][slot] = begin;
      a->durations[id][slot] = duration;
      if (begin < a->earliestBegin) a->earliestBegin = begin;
      if (end > a->latestEnd) a->latestEnd = end;
      a->finished[id]++;
    }
    if (absolute) EventIdArrays_MarkUnits(a, static_cast<int8_t>(r.channel));
    a->channels[id][slot] = r.channel;
    a->count[id]++;
  }
}

// Entries are numbered without gaps behind the sensor entries: first the kinds of the table, then
// one per harmonic number. A kind that is left out uses no number, so the entry number of a later
// kind depends on the connected device.
void write_list(InfoBuffer *buffer, EventIdArrays *a, int panel) {
  ClearListCtrl(panel, kEventListControl);
  const bool withDigital = get_verbindflag(kDigitalDeviceKind) != 0;
  int entry = kEventSensorEntries;
  for (int k = 0; k < kEventKindCount; k++) {
    const EventKind &kind = kEventKinds[k];
    if (k == kEventKindFirstEditionOnly && !withDigital) continue;
    // Some kinds list running events too and take `count`; the others take `finished`.
    EventEntryWrite w{&kind, 0, 1, kind.onlineEvalType, kind.onlineCountsAll ? a->count[kind.id] : a->finished[kind.id]};
    if (k == kMwmitgrenIndex && second_generation()) w.evalType = 18;
    EventKinds_WriteEntry(buffer, entry++, w, a, panel);
  }
  for (int n = kEventFirstHarmonic; n <= kEventLastHarmonic; n++) {
    EventEntryWrite w{&EventKind_Harmonic(), n, 1, EventKind_Harmonic().onlineEvalType, a->finished[n]};
    EventKinds_WriteEntry(buffer, entry++, w, a, panel);
  }
  // `entry` is by now one past the last entry written, so the count includes the sensor entries.
  buffer->entry_count = entry;
}

}  // namespace

// The outputs are cleared first, so a failed call leaves the caller nothing to free. The file is
// read whole and closed before the first record is converted, and the layout follows from the
// connected recorder, not from the file.
int getereigdata(online_event_record **records, int *count, int bank1, int bank2, int bank3) {
  if (!records || !count) return -1;
  *records = nullptr;
  *count = 0;
  const std::string title = LRST(24.042f), cancel = LRST(24.043f);
  const int dialog = CreateProgressTextDialog(title.c_str(), "", 0, cancel.c_str());
  if (dialog > 0) UpdateProgressTextDialog(dialog, LRST(24.044f), 0);
  auto close_dialog = [&] {
    if (dialog > 0) DiscardProgressTextDialog(dialog);
  };
  char address[64] = "", path[128];
  get_device(0, nullptr, address, nullptr);
  std::snprintf(path, sizeof path, "%s\\00000001.rt", address);
  const int handle = gfopen(path, "rb");
  if (!handle) {
    close_dialog();
    return -1;
  }
  gfseek(handle, 0, SEEK_END);
  const long size = gftell(handle);
  gfseek(handle, 0, SEEK_SET);
  // An empty file is no error: nothing is read, and without banks the call succeeds with a count
  // of 0.
  std::vector<unsigned char> file(static_cast<size_t>(size > 0 ? size : 0));
  const int read = size > 0 ? gfread(file.data(), 1, static_cast<int>(size), handle, dialog) : 0;
  gfclose(handle);
  close_dialog();
  if (size < 0) return -1;
  if (read < size) return read <= 0 ? -2 : -1;

  const int recordSize = second_generation() ? kNewRecord : kOldRecord;
  // Bytes that do not fill a whole record are dropped: 100 bytes of 28-byte records give 3.
  const int n = static_cast<int>(size / recordSize);
  const int banks[kEventBanks] = {bank1, bank2, bank3};
  const bool withBanks = bank1 != -1;
  // Without a whole bank block the file is not what the reply announced.
  if (withBanks && n < kBankRecords) return -1;
  const int events = withBanks ? n - kBankRecords : n;
  // With 50 records and the flags 4095, 0, 4095, the events are 50 - 36 = 14 and the total is 14 +
  // 12 + 12 = 38.
  int total = events;
  if (withBanks)
    for (int flag : banks) total += flag != 0 ? kBankInputs : 0;
  // Room for at least one record is asked for, so that a null pointer means lack of memory and not
  // an empty list.
  auto *out = static_cast<online_event_record *>(callocmy(static_cast<unsigned>(total > 0 ? total : 1),
                                                           sizeof(online_event_record)));
  if (!out) return -1;
  int appended = 0;
  for (int i = 0; i < events; i++) out[appended++] = convert(file.data() + static_cast<size_t>(i) * recordSize, recordSize);
  if (withBanks)
    for (int b = 0; b < kEventBanks; b++) {
      // The unused bank's records are skipped, not closed up: the position below is computed from
      // b, so bank 3 begins at events + 24 even when bank 2 is off.
      if (banks[b] == 0) continue;
      for (int k = 0; k < kBankInputs; k++) {
        const size_t at = static_cast<size_t>(events + b * kBankInputs + k) * recordSize;
        out[appended++] = convert(file.data() + at, recordSize);
      }
    }
  *records = out;
  *count = appended;
  return 0;
}

// Runs in two halves. Up to getereigdata the work goes into local state, and a refusal returns
// with the buffer and the globals untouched; after it the old entries are released and rebuilt.
// Keep anything that can fail in the first half.
int eig_prep(InfoBuffer *buffer, int refresh, int) {
  if (!buffer) return -1;
  char station[64] = "";
  get_device(0, nullptr, station, nullptr);
  const char *answer = services::vlmtalk(station, "GETEVENTS\r\n");
  char reply[kReplySize + 1] = "";
  // The reply is copied with a limit of 1024 characters, and a null answer becomes the empty text,
  // which the length test then refuses.
  std::snprintf(reply, sizeof reply, "%s", answer ? answer : "");
  // A reply too short to carry the measuring system is refused like an "N".
  if (reply[0] == 'N' || std::strlen(reply) <= kSystemColumn) {
    const std::string title = LRST(24.001f), text = second_generation() ? reply : LRST(24.002f);
    MessagePopup(title.c_str(), text.c_str());
    return -1;
  }
  ReplyState state;
  state.periodStart = EvalForward_Text(0, "get_online_UNC", 0, reply);
  state.system = std::atoi(reply + kSystemColumn);
  if (std::strstr(reply, "DIConfig")) {
    const int digitalPanel = EvalForward_Panel(0, "get_dig_handle", 0);
    // Table rows count from 1, the banks here from 0.
    for (int b = 0; b < kEventBanks; b++) state.banks[b] = bank_flag(digitalPanel, b + 1);
  }
  read_names(reply, &state);

  online_event_record *records = nullptr;
  int count = 0;
  if (getereigdata(&records, &count, state.banks[0], state.banks[1], state.banks[2]) != 0) return -1;
  ereig_MeasPeriodStart = state.periodStart;
  messystemflag = state.system;
  if (state.names) std::memcpy(ereig_DINames, state.diNames, sizeof ereig_DINames);

  dealloc_data_buf(buffer);
  const int panel = buffer->event_panel;
  // The panel's callbacks get their buffer through this attribute, so it is set at the first
  // build, before the panel is shown.
  if (refresh == 0) SetPanelAttribute(panel, ATTR_CALLBACK_DATA, static_cast<void *>(buffer));
  buffer->file_type_kind = kOnlineKind;
  EventKinds_WriteSensorEntries(buffer, count, nullptr);

  int mode = 0;
  if (GetCtrlVal(panel, kEventFilterRing, &mode) < 0) mode = 0;
  // Older recorders deliver no status word, so there is nothing to filter by: the ring is hidden
  // and both it and the mode are put to 0.
  if (second_generation()) {
    SetCtrlAttribute(panel, kEventFilterRing, ATTR_VISIBLE, 1);
  } else {
    mode = 0;
    SetCtrlVal(panel, kEventFilterRing, 0);
    SetCtrlAttribute(panel, kEventFilterRing, ATTR_VISIBLE, 0);
  }
  EventIdArrays arrays;
  // One kind could hold all the events, hence the full count as the array size.
  EventIdArrays_Init(&arrays, count);
  sort_records(records, count, mode, &arrays);
  write_list(buffer, &arrays, panel);
  EventIdArrays_Free(&arrays);

  // Records read of which no finished one was kept show the current time too.
  if (count > 0 && arrays.earliestBegin <= arrays.latestEnd) {
    // The offset is added as an unsigned number, so a time beyond 2^31 s does not turn negative.
    buffer->span_start = static_cast<uint32_t>(ereig_MeasPeriodStart) + arrays.earliestBegin;
    buffer->span_end = static_cast<uint32_t>(ereig_MeasPeriodStart) + arrays.latestEnd;
  } else {
    buffer->span_start = buffer->span_end = cvi_time(nullptr);
  }
  zeit_anzeige(kOnlineKind, panel, buffer->span_start, buffer->span_end, kEventStartControl, kEventEndControl,
               kEventDurationControl);
  buffer->buffers_freed = 0;
  std::free(records);
  if (refresh == 0) MyDisplayPanel(panel, 0, kKindChild, -1);
  SetWaitCursor(0);
  return 0;
}

// The pointer leads into the global table, so its text changes with the next accepted reply that
// carries names.
const char *get_digitalereig_online_kanal_name(int n) {
  if (n < 0 || n >= kEreigDINames) return "";
  return ereig_DINames[n];
}

void EigPrep_ResetForTests(void) {
  ereig_MeasPeriodStart = 0;
  std::memset(ereig_DINames, 0, sizeof ereig_DINames);
}
