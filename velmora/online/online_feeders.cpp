// The online feeder measurement. The reply's sections are found by their
// keys anywhere in the text; each holds a header line and one line per
// feeder index 0 ... 11, cut to the 70-character fields.
#include "online_feeders.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/info_buffer.h"
#include "evaluation/m4_prep.h"
#include "online_acquisition.h"
#include "online_panel.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "stations/station_list.h"

// Turns the recorder's text reply into tables with one entry per feeder and into matching rows for
// the list. OnlineM40Settings drives this: it sends the command, lets OnlineFeeders_ReadReply fill
// tables and rows, refills the list and then requests the data that m4_prep receives. The tables
// are globals, and a text whose section is missing from a reply keeps its earlier value until a
// later reply or OnlineFeeders_Reset changes it. The getters at the end return pointers into these
// tables, so what a caller holds changes with the next reply.
int m4_aktiv[kOnlineFeeders];
char m4_abgang_name[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase1[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase2[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase3[kOnlineFeeders][kOnlineFeederTextSize];
char m4_unit[kOnlineFeeders][kOnlineFeederTextSize];
int m4_einheit = 0;

namespace {

enum { kFeederSet = 17, kFeederKind = 17, kDeviceSize = 260 };

// White space in a scanf format matches any run of white space, so the flags are read with bare
// line feeds as well as with CR LF.
const char *const kActiveFormat =
    "[[Aktiv]] %d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n";

// The twelve feeder lines of a section after its header line; a missing
// section gives false, lines past the text's end stay absent.
struct SectionLines {
  int count = 0;
  std::string lines[kOnlineFeeders];
};
// The key is searched in the whole reply, so sections may come in any order. A key on the text's
// last line gives true with a count of 0. Reading stops at the twelfth line or the end of the
// text, so a section is expected to carry all twelve lines.
bool section_lines(const char *reply, const char *key, SectionLines *out) {
  const char *at = std::strstr(reply, key);
  if (!at) return false;
  const char *header = std::strchr(at, '\n');
  if (!header) return true;
  const char *line = header + 1;
  while (*line && out->count < kOnlineFeeders) {
    const char *end = std::strchr(line, '\n');
    size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    // Fixed before the length is trimmed or cut, so the walk goes on at the real line end: for
    // "ABC\r\n" the length drops from 4 to 3 while next points five characters on.
    const char *next = end ? end + 1 : line + length;
    if (length > 0 && line[length - 1] == '\r') length--;
    if (length >= kOnlineFeederTextSize) {
      std::fprintf(stderr, "online: feeder line of %zu characters cut to %d\n", length, kOnlineFeederTextSize - 1);
      length = kOnlineFeederTextSize - 1;
    }
    // Blank lines are stored and counted too, because a line's position is its feeder's index.
    out->lines[out->count++].assign(line, length);
    line = next;
  }
  return true;
}

void set_text(char *field, const std::string &text) { CopyText(field, kOnlineFeederTextSize, text.c_str()); }

void append(char *row, const std::string &text) {
  // Joined in a string of its own first, since row is both source and target.
  std::string joined = std::string(row) + text;
  CopyText(row, kOnlineFeederRowSize, joined.c_str());
}

// One feeder's row of the list from its "[[Abgang]]" line.
void feeder_row(int feeder, const std::string &line, char *row) {
  const std::string number = std::to_string(feeder + 1);
  if (line.empty()) {
    append(row, " " + std::string(LRST(60.040f)) + number);
    return;
  }
  // The row already holds its number, such as "03:". A line without '@' replaces the row, number
  // included; one that starts with '@' gets a table text and the feeder number for its name.
  // Neither case changes the stored name.
  size_t at = line.find('@');
  if (at == std::string::npos) {
    CopyText(row, kOnlineFeederRowSize, line.c_str());
    return;
  }
  if (at == 0) {
    append(row, " " + std::string(LRST(60.039f)) + number);
    return;
  }
  const std::string name = line.substr(0, at), description = line.substr(at + 1);
  append(row, " " + name);
  char padded[kOnlineFeederTextSize + 16];
  std::snprintf(padded, sizeof padded, "%-10s", name.c_str());
  set_text(m4_abgang_name[feeder], padded);
  if (description.empty()) return;
  char text[kOnlineFeederRowSize + 64];
  // For feeder 2 and "Line1@North" the row is "03: Line1", padded here to 14 characters and
  // followed by a space, so "North" starts at the 16th; the stored name is "Line1" padded to 10.
  std::snprintf(text, sizeof text, "%-14s %s", row, description.c_str());
  CopyText(row, kOnlineFeederRowSize, text);
}

std::string phase_name(const std::string &line) {
  size_t at = line.find('@');
  return at == std::string::npos ? line : line.substr(0, at);
}

// Leading blanks are skipped and the rest of the line is dropped; a blank line gives an empty
// text.
std::string first_word(const std::string &line) {
  size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = line.find_first_of(" \t", begin);
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool feeder_valid(int feeder) { return feeder >= 0 && feeder < kOnlineFeeders; }

InfoBuffer *chained(int panel, const char *name) {
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, name, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

}  // namespace

// Feeder names and phases are read only when the reply has the active flags, units in either case.
// Rows of inactive feeders stay empty. A null reply is read as an empty one.
void OnlineFeeders_ReadReply(const char *reply, OnlineFeederRows *out) {
  *out = OnlineFeederRows{};
  if (!reply) reply = "";
  const char *activeAt = std::strstr(reply, "[[Aktiv]]");
  out->active = activeAt != nullptr;
  if (out->active) {
    int *f = m4_aktiv;
    std::sscanf(activeAt, kActiveFormat, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10],
                &f[11]);
    SectionLines feeders;
    out->feeders = section_lines(reply, "[[Abgang]]", &feeders);
    if (out->feeders) {
      for (int i = 0; i < kOnlineFeeders; i++) {
        if (!m4_aktiv[i]) continue;
        // Index 8 gives "09:" and index 9 gives "10:". The number stays alone in the row when the
        // section has no line for this feeder.
        std::snprintf(out->rows[i], kOnlineFeederRowSize, i + 1 < 10 ? "0%d:" : "%d:", i + 1);
        if (i < feeders.count) feeder_row(i, feeders.lines[i], out->rows[i]);
      }
    }
    char (*phases[3])[kOnlineFeederTextSize] = {m4_abgang_phase1, m4_abgang_phase2, m4_abgang_phase3};
    const char *const phaseKeys[3] = {"[[AbgangPhase1]]", "[[AbgangPhase2]]", "[[AbgangPhase3]]"};
    for (int p = 0; p < 3; p++) {
      SectionLines lines;
      if (!section_lines(reply, phaseKeys[p], &lines)) continue;
      // Phase names are stored for inactive feeders too, unlike the feeder names above.
      for (int i = 0; i < lines.count; i++) set_text(phases[p][i], phase_name(lines.lines[i]));
    }
  }
  SectionLines units;
  // Cleared when the section is missing, although m4_unit then still holds the earlier texts.
  m4_einheit = section_lines(reply, "[[Einheit]]", &units) ? 1 : 0;
  for (int i = 0; i < units.count; i++) set_text(m4_unit[i], first_word(units.lines[i]));
}

int OnlineM40Settings(int) {
  char device[kDeviceSize] = "";
  get_device(0, nullptr, device, nullptr);
  InfoBuffer *data = chained(get_eval_set_handle(kFeederSet), "data");
  const int panel = data ? data->eval_panel : 0;
  // The mailbox's buffer is overwritten by the next command: keep the reply.
  const std::string reply = services::vlmtalk(device, "@RMSDATAON\r\n");
  OnlineFeederRows rows;
  OnlineFeeders_ReadReply(reply.c_str(), &rows);
  if (rows.feeders) ClearListCtrl(panel, kOnlineFeederList);
  // Inactive feeders are inserted as empty rows too, so each item's value is its feeder index and
  // the order matches the tables.
  if (rows.active)
    for (int i = 0; i < kOnlineFeeders; i++) InsertListItem(panel, kOnlineFeederList, -1, rows.rows[i], i);
  ONLINE_UNC_TIME_OFFS[0] = get_online_UNC(reply.c_str());
  // The request goes through the mailbox again, which is why m4_prep works on the copied reply. A
  // refused request leaves the record as it was, and the function still returns 0.
  if (trignow("GETONLINERMS") == 1 && data) {
    m4_prep(data, kFeederKind, 0.0, 0.0, 0, reply.c_str());
    // Copied after m4_prep, so that the second record receives the newly prepared contents.
    if (InfoBuffer *dimm = chained(get_eval_set_handle(kFeederSet), "dimm_data")) CopyContents_of_Datastruct(dimm, data);
  }
  return 0;
}

// The caller's buffer must hold kOnlineFeederNameCopy characters, which is less than a stored name
// may take.
int OnlineFeeders_GetName(int feeder, char *name) {
  if (!name) return 0;
  CopyText(name, kOnlineFeederNameCopy, feeder_valid(feeder) ? m4_abgang_name[feeder] : "");
  return 0;
}

const char *OnlineFeeders_Abgang(int feeder, int which) {
  if (!feeder_valid(feeder)) return nullptr;
  switch (which) {
    case 0: return m4_abgang_name[feeder];
    case 1: return m4_abgang_phase1[feeder];
    case 2: return m4_abgang_phase2[feeder];
    case 3: return m4_abgang_phase3[feeder];
    default: return nullptr;
  }
}

int *OnlineFeeders_Active(int feeder) {
  // Callers read the flag at once: an index outside the feeders reads inactive.
  static int inactive;
  // Cleared on each call, so a value written through an earlier pointer does not last.
  inactive = 0;
  return feeder_valid(feeder) ? &m4_aktiv[feeder] : &inactive;
}
char *OnlineFeeders_Unit(int feeder) { return feeder_valid(feeder) ? m4_unit[feeder] : nullptr; }
int OnlineFeeders_Einheit(void) { return m4_einheit; }

void OnlineFeeders_Reset(void) {
  for (int i = 0; i < kOnlineFeeders; i++) {
    m4_aktiv[i] = 0;
    m4_abgang_name[i][0] = m4_abgang_phase1[i][0] = m4_abgang_phase2[i][0] = m4_abgang_phase3[i][0] = '\0';
    m4_unit[i][0] = '\0';
  }
  m4_einheit = 0;
}
