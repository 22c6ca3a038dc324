/*
 * Prepares copying one measurement from a recorder or a data medium into a PC folder and runs the
 * panel on which the time span and file types are picked. Transfer_Proc finds and checks the
 * definition and destination, creates the panel, loads the time indexes of both sides and sets the
 * full x range. From then on the panel callbacks work on g_state and on the graph's two cursors,
 * which hold the chosen span. A change of the cursors by typing, preset, zoom or full-span click
 * ends in TransferPosCursor, which rewrites the span texts and calls getsize for the expected
 * amount. Transfer_Pan_Close has to end the transfer, because it frees the indexes, sends the
 * cleanup command and releases the held listing.
 */
#include "transf.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "download/record_download.h"
#include "download/transfer_estimate.h"
#include "evaluation/file_type_chooser.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "link/share_paths.h"
#include "shell/cfg.h"
#include "shell/control_layout.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/file_menu.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/shell_popups.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

// Set by the probe in Transfer_Proc, and raised to 2 just while the source index is being loaded.
int win311flag = 0;

namespace {

// The one state shared by Transfer_Proc and all callbacks. Its index, button, tag and extension
// pointers lead into memory of the panel's chooser, so they are valid from the panel's creation
// until Transfer_Pan_Close nulls them.
TransferState g_state{};
// The recorder's lists are held from a panel's source index to its close.
bool g_listingHeld = false;

const int kSecondGeneration = 4, kDataMedium = 6;
const int kCopyKinds = 12;  // the transfer handles kinds 0 to 11
const int kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x808080, kNoticeGrey = 0xA0A0A0;
// An x axis bound below this means that no recording was plotted. In seconds since 1900 it lies
// within the first twelve days of 1900, while real data lies in the billions.
const double kValidTime = 1000000.0;
// This is 2 to the power of -32, which turns a 32-bit binary fraction into seconds: 2147483648
// gives 0.5.
const double kFractionSeconds = 2.328306437e-10;
const int kEnterKey = 0x500;

// The message goes through a local buffer because Convert_String changes its text in place.
// Messages longer than 1023 characters are cut.
void popup(float title, float message, bool lineBreaks = false) {
  char text[1024];
  std::snprintf(text, sizeof text, "%s", LRST(message));
  if (lineBreaks) Convert_String(text, 0);
  MessagePopup(LRST(title), text);
}

// Compares two paths without their trailing separators, so "C:\data\" equals "C:\data". Letter
// case and the separators inside the path still have to match.
bool same_text(const char *a, const char *b) {
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  while (la && (a[la - 1] == '\\' || a[la - 1] == '/')) la--;
  while (lb && (b[lb - 1] == '\\' || b[lb - 1] == '/')) lb--;
  return la == lb && std::strncmp(a, b, la) == 0;
}

// The recorder's folder as given, or the folder its share maps to.
bool same_directory(const char *chosen, const char *station) {
  char local[kTransferText * 2];
  return same_text(chosen, station) ||
         (SharePath_Resolve(station, local, sizeof local) == 0 && same_text(chosen, local));
}

// A PC folder's own separator: a name joined to it opens as a local file.
char local_separator(const char *folder) { return std::strchr(folder, '\\') ? '\\' : '/'; }

// The first "*.def" of a data medium's folder, or "" when there is none.
bool find_definition(const char *folder, char *name, int size, long *length) {
  char pattern[kTransferText + 8];
  char separator = local_separator(folder);
  // snprintf returns the length it wanted to write, so a result of at least the buffer size means
  // a cut pattern. Searching with that could match the wrong files.
  if (std::snprintf(pattern, sizeof pattern, "%s%c*.def", folder, separator) >= static_cast<int>(sizeof pattern))
    return false;
  char found[MAX_PATHNAME_LEN] = "";
  // GetFirstFile returns 0 when it found a file. The flags admit normal, read-only and archive
  // files but no hidden files, system files or directories.
  if (GetFirstFile(pattern, 1, 1, 0, 0, 1, 0, found) != 0) return false;
  std::snprintf(name, static_cast<std::size_t>(size), "%s", found);
  char path[kTransferText * 2];
  *length = 0;
  // The name counts as found even if the file cannot be measured. The length then stays 0, and
  // Transfer_Proc refuses a definition of size 0 before reading it.
  if (std::snprintf(path, sizeof path, "%s%c%s", folder, separator, found) >= static_cast<int>(sizeof path)) return true;
  if (std::FILE *f = std::fopen(path, "rb")) {
    std::fseek(f, 0, SEEK_END);
    *length = std::ftell(f);
    std::fclose(f);
  }
  return true;
}

// "MeasureVersion\r\n%u" anywhere in the definition; missing gives fallback.
long measure_version(const char *text, long fallback) {
  const char *key = std::strstr(text, "MeasureVersion");
  unsigned version = 0;
  // White space in a sscanf format matches any run of white space, so a plain line feed after the
  // key works too. "MeasureVersion", a line break and 7 give 7, while "MeasureVersion=7" gives the
  // fallback. Just the first occurrence of the key is tried.
  if (!key || std::sscanf(key, "MeasureVersion\r\n%u", &version) != 1) return fallback;
  return static_cast<long>(version);
}

// Reads a definition whole (up to the registry's limit) into text; the last
// byte read is dropped, as the recorder's files end with a terminator byte.
// A recorder's file is read with the size it gave: a read past its end
// gives nothing at all, not the bytes there are.
void read_definition_text(const char *path, long remoteSize, char *text, int size) {
  text[0] = '\0';
  int got = 0;
  // The size also selects the way in: 0 or more reads through gfopen, and -1 reads a PC file with
  // fopen.
  if (remoteSize >= 0) {
    int handle = gfopen(path, "rb");
    if (handle <= 0) return;
    // Asks for no more than the recorder announced, since a longer request would return nothing.
    // The cap of size - 1 keeps the terminator written below inside the buffer.
    got = gfread(text, 1, static_cast<int>(remoteSize < size - 1 ? remoteSize : size - 1), handle, 0);
    gfclose(handle);
  } else if (std::FILE *f = std::fopen(path, "rb")) {
    got = static_cast<int>(std::fread(text, 1, static_cast<std::size_t>(size - 1), f));
    std::fclose(f);
  }
  // Five bytes read leave four characters. A failed or empty read leaves an empty string, for
  // which measure_version returns its fallback.
  text[got > 0 ? got - 1 : 0] = '\0';
}

bool file_exists_locally(const char *path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

double entry_begin(const IndexDatKind *slot, const IndexDatEntry &e) {
  // The fraction counts only when the kind's version field is set; otherwise begin is taken as
  // whole seconds.
  return e.begin + (slot->version[0] ? e.begin_fraction * kFractionSeconds : 0.0);
}
double entry_end(const IndexDatKind *slot, const IndexDatEntry &e) {
  return e.end + (slot->version[0] ? e.end_fraction * kFractionSeconds : 0.0);
}

// Adds the adjusted lengths of a kind's entries that touch the span, bounds included. An entry
// counts whole even if it overlaps in part: with a span of 100 to 200, one from 190 to 250 adds
// its full length. The list ends at group -1, and a kind without entries gives 0. The sign lets
// getsize subtract what the destination already holds.
long long overlapping_amount(const IndexDat *index, int kind, int sign, double lo, double hi) {
  const IndexDatKind *slot = index ? index->kind[kind] : nullptr;
  long long total = 0;
  if (!slot || !slot->entries) return 0;
  for (const IndexDatEntry *e = slot->entries; e->group != -1; e++)
    if (entry_end(slot, *e) >= lo && entry_begin(slot, *e) <= hi)
      total += sign * static_cast<long long>(cv2_memadjust(static_cast<int>(e->length), kind));
  return total;
}

void show_span(int panel, double lo, double hi) {
  zeit_anzeige(-1, panel, lo, hi, kTransferStart, kTransferEnd, kTransferDuration);
}

void set_x_range(int panel, double lo, double hi) {
  SetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, VAL_MANUAL, lo, hi);
}

// Runs the cursor callback by hand, since CVI sends no event for cursors the program itself moves.
// Without it the span texts and the expected amount would still show the old span.
void value_changed(int panel) { TransferPosCursor(panel, kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0); }

// The chooser hangs on the panel as its callback data. A panel handle of 0, as after closing,
// gives null, so callers have to check the result.
FileTypeChoose *chooser_of(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<FileTypeChoose *>(data);
}

// The reply's fourth character on: name, size, validity and three flags;
// flags not there count as 0 and a validity of 0 keeps every kind.
void availability(const char *reply, int *trigger, int *ripple, int *transient) {
  char name[41] = "";
  int size = 0, valid = 0, t = 0, r = 0, n = 0;
  // After the third character, "A.DEF 5000 1 1 0 0" keeps the trigger kinds and drops ripple and
  // transient. "A.DEF 5000" leaves the validity at 0, so all three stay on. The length check keeps
  // the start of the scan inside the string.
  if (std::strlen(reply) > 3) std::sscanf(reply + 3, "%40s %d %d %d %d %d", name, &size, &valid, &t, &r, &n);
  *trigger = *ripple = *transient = 1;
  if (valid) {
    *trigger = t;
    *ripple = r;
    *transient = n;
  }
}

// A data medium's index is loaded in one call. A recorder's comes kind by kind, and each kind with
// groups is drawn in grey and its button switched on at once, so the panel shows progress. The
// panel, source and extensions in the state have to be set before this runs.
void load_source_index(TransferState &s) {
  if (s.deviceKind == kDataMedium) {
    GetTimeInfo(s.source, s.srcdefname, 0, s.extensions, 0, 0);
    return;
  }
  for (int kind = 0; kind < kFileTypeKinds; kind++) {
    GetTimeInfo(s.source, s.srcdefname, 1, s.extensions, kind, 1);
    if (!IndexDat_HasGroups(s.source, kind)) continue;
    UpdateOneFileTypePanelPlots(s.panel, kTransferGraph, kind, s.source, 0, kGrey, 30);
    Transfer_ToggleButtons(s.panel, 1);
    ProcessDrawEvents();
  }
}

void send_bracket(const char *command) { vlmtalk(g_state.sourcepath, command); }

// Keeps begin and end calls paired: asking for the state already in force does nothing, so callers
// may release without knowing whether a listing is held.
void hold_listing(bool held) {
  if (held == g_listingHeld) return;
  if (held)
    RecordDownload_ListingBegin();
  else
    RecordDownload_ListingEnd();
  g_listingHeld = held;
}

}  // namespace

TransferState &Transfer_State(void) { return g_state; }

// Each check can refuse with -1 before the panel exists, and g_DefFileName is overwritten only
// after the source definition was read successfully.
int Transfer_Proc(int destinationGiven, const char *directory, const char *) {
  TransferState &s = g_state;
  // 1. The station and the number of file types.
  int kind = 0, link = 0;
  char device[kTransferText] = "";
  get_device(0, &kind, device, &link);
  std::snprintf(s.sourcepath, sizeof s.sourcepath, "%s", device);
  s.deviceKind = kind;
  int count = 0;
  get_int_cfg("NrOfFiletypes", 1, &count);
  s.fileTypeCount = count;

  // 2. The definition.
  char defName[kTransferText] = "", reply[1024] = "";
  long defSize = 0;
  bool secondGeneration = get_verbindflag(kSecondGeneration) != 0;
  if (kind == kDataMedium) {
    if (!find_definition(s.sourcepath, defName, sizeof defName, &defSize)) {
      popup(67.006f, 67.007f);
      return -1;
    }
  } else {
    const char *answer = vlmtalk(s.sourcepath, "GETDEFNAME");
    // A null answer becomes "N" and so takes the refusal path. The reply is kept in a local buffer
    // because step 5 parses it again for the availability flags.
    std::snprintf(reply, sizeof reply, "%s", answer ? answer : "N");
    if (reply[0] == 'N') {
      float title = destinationGiven ? 67.004f : 67.002f;
      // A second-generation recorder's refusal is shown in its own words, the others with a fixed
      // message.
      if (secondGeneration)
        MessagePopup(LRST(title), reply);
      else
        popup(title, destinationGiven ? 67.005f : 67.003f);
      return -1;
    }
    // A reply of three characters or fewer leaves the name empty and the size 0, which step 8
    // refuses at the latest.
    if (std::strlen(reply) > 3) std::sscanf(reply + 3, "%40s %ld", defName, &defSize);
  }

  // 3. The destination.
  char targetFile[kTransferText] = "";
  if (destinationGiven) {
    std::snprintf(s.targetpath, sizeof s.targetpath, "%s", directory ? directory : "");
    // Without its trailing separators the folder can be joined to a name with exactly one. A drive
    // root "C:\" becomes "C:", which holds no backslash, so step 6 builds "C:/A.DEF".
    std::size_t n = std::strlen(s.targetpath);
    while (n && (s.targetpath[n - 1] == '\\' || s.targetpath[n - 1] == '/')) s.targetpath[--n] = '\0';
    std::snprintf(targetFile, sizeof targetFile, "%s", defName);
  } else {
    char programDir[MAX_PATHNAME_LEN];
    GetProjectDir(programDir);
    // Repeats until a folder is accepted or the user cancels. A rejected folder is not remembered,
    // because the ini entry is written after the loop.
    for (;;) {
      char last[kTransferText];
      ReadAppIniFile("TRANSFER", "LastTransferDestination", last, programDir, 0);
      char chosen[MAX_PATHNAME_LEN] = "";
      int answer = FileSelectPopup(last, defName, "*.def", LRST(67.008f), VAL_OK_BUTTON, 0, 1, 1, 1, chosen);
      // The popup returns 0 when cancelled and a negative value on an error, and both give up the
      // transfer.
      if (answer <= 0 || !chosen[0]) return -1;
      // The chooser takes a definition's name, in a folder it made where
      // the name was typed in a new one; a folder is no choice there.
      char target[MAX_PATHNAME_LEN * 2];
      char drive[MAX_PATHNAME_LEN], dir[MAX_PATHNAME_LEN], file[MAX_PATHNAME_LEN];
      SplitPath(chosen, drive, dir, file);
      std::snprintf(targetFile, sizeof targetFile, "%s", file);
      std::snprintf(target, sizeof target, "%s%s", drive, dir);
      std::size_t n = std::strlen(target);
      while (n && (target[n - 1] == '\\' || target[n - 1] == '/')) target[--n] = '\0';
      std::snprintf(s.targetpath, sizeof s.targetpath, "%s", target);
      // Copying a measurement onto itself has to be ruled out, also when the recorder's folder was
      // picked through the PC folder its share maps to.
      if (same_directory(s.targetpath, s.sourcepath)) {
        popup(67.009f, 67.010f);
        continue;
      }
      if (same_text(s.targetpath, programDir)) {
        popup(67.011f, 67.012f, true);
        continue;
      }
      break;
    }
  }
  // 4. Remembered before the checks, so that a refusal keeps it too.
  WriteAppIniFile("TRANSFER", "LastTransferDestination", s.targetpath, 0);

  // 5. Availability.
  int trigger = 1, ripple = 1, transient = 1;
  // A data medium sends no reply, so its flags stay 1 and no row is dimmed in step 13.
  if (kind != kDataMedium) availability(reply, &trigger, &ripple, &transient);

  // 6. Paths.
  // The destination and a data medium are PC folders: their own separator
  // joins the name; a recorder's address takes the backslash.
  char separator = local_separator(s.targetpath);
  char sourceSeparator = kind == kDataMedium ? local_separator(s.sourcepath) : '\\';
  if (std::snprintf(s.srcdefname, sizeof s.srcdefname, "%s%c%s", s.sourcepath, sourceSeparator, defName) >=
          static_cast<int>(sizeof s.srcdefname) ||
      std::snprintf(s.tgtdefname, sizeof s.tgtdefname, "%s%c%s", s.targetpath, separator, targetFile) >=
          static_cast<int>(sizeof s.tgtdefname)) {
    popup(67.015f, 67.016f);  // a path too long for the program's files
    return -1;
  }

  // 7. The measurement version of an existing destination, both definitions
  // searched whole: a key further down still counts.
  if (file_exists_locally(s.tgtdefname)) {
    // Static because two whole definition buffers could be too large for the stack. Their contents
    // are overwritten on each call.
    static char target[kDefDataBufferSize], source[kDefDataBufferSize];
    read_definition_text(s.tgtdefname, -1, target, sizeof target);
    read_definition_text(s.srcdefname, kind != kDataMedium ? defSize : -1, source, sizeof source);
    // The fallbacks differ on purpose of the test: a destination without the key gives -1 and a
    // source without it gives 0. Two files that both lack the key therefore count as different,
    // while 3 against 3 passes.
    if (measure_version(target, -1) != measure_version(source, 0)) {
      popup(67.014f, 67.013f, true);
      return -1;
    }
  }

  // 8. The definition, read afresh every time.
  s.defStatus = defSize > 0 ? read_def(s.srcdefname, kind == kDataMedium ? 0 : 1, defSize, 0) : -1;
  if (s.defStatus < 0) {
    popup(67.015f, 67.016f);
    return -1;
  }

  // 9.-11. The destination definition becomes the current one.
  std::memcpy(g_DefFileName, s.tgtdefname, sizeof g_DefFileName);
  // A path kept here makes Transfer_Pan_Close send the cleanup command; an empty one makes it skip
  // that step.
  if (secondGeneration)
    std::memcpy(s.cleanupPath, s.tgtdefname, sizeof s.cleanupPath);
  else
    s.cleanupPath[0] = '\0';
  if (kommline == 0) {
    // Probes whether the source definition opens directly. If it does, no start and stop commands
    // are sent around loading the index.
    int handle = gfopen(s.srcdefname, "rb");
    bool direct = handle > 0;
    if (direct) gfclose(handle);
    win311flag = direct ? 0 : 1;
  }
  deffile_change();
  g_DefFileLoaded = 1;

  // 12. The panel on the file-type chooser.
  int panel = CreateFileTypeChoose("FileTyp_.uir", 4, kTransferGraph, kTransferFirstButton, "", 0, count, "Filetype");
  if (panel < 0) return -1;
  s.panel = panel;
  FileTypeChoose *chooser = chooser_of(panel);
  // Zeroed memory matters: overlapping_amount takes a null kind pointer as "no entries". The
  // chooser owns both tables, and the state merely borrows them.
  chooser->sourceIndex = static_cast<IndexDat *>(std::calloc(1, sizeof(IndexDat)));
  chooser->targetIndex = static_cast<IndexDat *>(std::calloc(1, sizeof(IndexDat)));
  std::memcpy(chooser->defFileName, s.tgtdefname, sizeof chooser->defFileName);
  s.source = chooser->sourceIndex;
  s.destination = chooser->targetIndex;
  // -1 tells Transfer_TimeMax that no span has been remembered for this panel yet.
  s.fullSpanState = -1;
  const int displayOnly[] = {kTransferDuration, kTransferSource, kTransferDestination, kTransferExpected, kTransferDone};
  for (int control : displayOnly) SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, kTransferSource, ATTR_TEXT_COLOR, kRed);
  SetCtrlAttribute(panel, kTransferDestination, ATTR_TEXT_COLOR, kBlue);
  SetCursorYposToCenter(panel, kTransferGraph, 1);
  SetCursorYposToCenter(panel, kTransferGraph, 2);
  int graphTop = 0, areaTop = 0, areaHeight = 0, noticeHeight = 0;
  GetCtrlAttribute(panel, kTransferGraph, ATTR_TOP, &graphTop);
  GetCtrlAttribute(panel, kTransferGraph, ATTR_PLOT_AREA_TOP, &areaTop);
  GetCtrlAttribute(panel, kTransferGraph, ATTR_PLOT_AREA_HEIGHT, &areaHeight);
  GetCtrlAttribute(panel, kTransferNoData, ATTR_HEIGHT, &noticeHeight);
  SetCtrlAttribute(panel, kTransferNoData, ATTR_VISIBLE, 0);
  // Centres the notice in the plot area. With a graph top of 100, an area top of 20, an area
  // height of 300 and a notice height of 20, it lands at 100 + 20 + 140 = 260.
  SetCtrlAttribute(panel, kTransferNoData, ATTR_TOP, graphTop + areaTop + (areaHeight - noticeHeight) / 2);
  SetCtrlAttribute(panel, kTransferNoData, ATTR_TEXT_BGCOLOR, static_cast<int>(VAL_TRANSPARENT));
  SetCtrlAttribute(panel, kTransferNoData, ATTR_TEXT_COLOR, kNoticeGrey);
  SetCtrlVal(panel, kTransferNoData, LRST(67.020f));
  ControlsUebereinanderPositionieren(panel, kTransferAllOn, kTransferAllOff, 0, 0);
  MyDisplayPanel(panel, 0, 0, 0);

  // 13. Kinds the recorder did not record.
  for (int row = 0; row < chooser->fileTypeCount; row++) {
    int k = chooser->rowKinds[row];
    // Kinds 5 to 7 depend on the trigger flag, 8 on transient and 9 on ripple. Rows of other kinds
    // are not dimmed here.
    bool off = ((k == 5 || k == 6 || k == 7) && !trigger) || (k == 9 && !ripple) || (k == 8 && !transient);
    if (off) SetCtrlAttribute(panel, chooser->rowButtons[row], ATTR_DIMMED, 1);
  }

  // 14. Texts.
  s.buttons = chooser->rowButtons;
  s.tags = chooser->tags;
  s.extensions = chooser->extensions;
  SetCtrlVal(panel, kTransferSource, s.srcdefname);
  SetCtrlVal(panel, kTransferDestination, s.tgtdefname);
  SetPanelAttribute(panel, ATTR_TITLE, LRST(67.017f));
  const struct {
    int control;
    float label;
  } labels[] = {{kTransferPreset, 67.032f}, {kTransferDuration, 67.029f}, {kTransferSource, 67.018f},
                {kTransferDestination, 67.019f}, {kTransferExpected, 67.031f}, {kTransferStart, 67.027f},
                {kTransferEnd, 67.028f}, {kTransferDone, 67.030f}, {kTransferCopy, 67.024f}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.label));
  ClearListCtrl(panel, kTransferPreset);
  const float presets[] = {67.033f, 67.034f, 67.035f, 67.036f};
  // The item value is the list position, and Transfer_PresetEnd switches on the same numbers, so
  // the order of the texts has to follow its cases.
  for (int i = 0; i < 4; i++) InsertListItem(panel, kTransferPreset, -1, LRST(presets[i]), i);

  // 15.-17. The source index, kind by kind, inside the start and stop bracket.
  if (win311flag && kommline == 0) {
    send_bracket("WIN311START ");
    // Records that the start command went out; the stop command after loading is sent only in this
    // state and sets the flag back to 1.
    win311flag = 2;
  }
  // What the panel loads now is what its copies read, however long it
  // stays open and whatever the recorder writes meanwhile.
  hold_listing(false);
  // The release just before is needed: with a listing still held from an earlier transfer, this
  // call alone would do nothing and the old lists would stay in use.
  hold_listing(true);
  load_source_index(s);
  if (win311flag == 2 && kommline == 0) {
    send_bracket("WIN311STOP ");
    win311flag = 1;
  }

  // 18.-19. The destination index; both sides drawn.
  GetTimeInfo(s.destination, s.tgtdefname, 0, s.extensions, 0, 0);
  UpdateAllFileTypePanelPlots(panel, kTransferGraph, s.source, 0, kRed, 30);
  UpdateAllFileTypePanelPlots(panel, kTransferGraph, s.destination, 1, kBlue, 60);

  // 20.-21. The x range once from the spans, then locked.
  SetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, VAL_AUTOSCALE, 0.0, 0.0);
  // Locking freezes the range that autoscaling just found, so plots changed later do not shift it.
  // It is then read back as the full range.
  SetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, VAL_LOCK, 0.0, 0.0);
  SetCtrlAttribute(panel, kTransferGraph, ATTR_XFORMAT, TimeAxisFormat(-1));  // as the span fields read
  int mode = 0;
  double lo = 0.0, hi = 0.0;
  GetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  // Without data the notice appears and the graph becomes an indicator, which keeps the user from
  // dragging its cursors.
  if (lo < kValidTime || hi < kValidTime) {
    SetCtrlAttribute(panel, kTransferNoData, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, kTransferGraph, ATTR_CTRL_MODE, VAL_INDICATOR);
  } else {
    // The cursors into the range just scaled: the span texts, the expected
    // amount and a copy straight away then cover the whole recording.
    SetCursorsOnXRange(panel, kTransferGraph);
  }
  s.zoomLevel = 0;
  // All levels start with the full range, so zooming out at a level not yet zoomed into shows the
  // whole recording. Entry 0 keeps this range for Transfer_view_all, since zooming in writes
  // levels 1 to 9.
  for (auto &pair : s.zoom) {
    pair[0] = lo;
    pair[1] = hi;
  }
  // 22.
  value_changed(panel);
  return 0;
}

// Switches the rows whose kind has a source plot and leaves the others as they are, then
// recomputes the expected amount.
int Transfer_ToggleButtons(int panel, int on) {
  ControlsUebereinanderPositionieren(panel, kTransferAllOn, kTransferAllOff, 0, 0);
  // The two buttons lie on top of each other and plane 0 is the front, so the one offering the
  // opposite action becomes reachable.
  SetCtrlAttribute(panel, on ? kTransferAllOff : kTransferAllOn, ATTR_ZPLANE_POSITION, 0);
  FileTypeChoose *chooser = chooser_of(panel);
  if (chooser) {
    for (int row = 0; row < chooser->fileTypeCount; row++) {
      int k = chooser->rowKinds[row];
      if (k >= 0 && chooser->sourcePlots[k]) SetCtrlVal(panel, chooser->rowButtons[row], on ? 1 : 0);
    }
  }
  getsize(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
  return 0;
}

// Estimates what the copy will bring: for each kind switched on, the source amount in the span
// minus what the destination already has there. 5000 against 2000 shows 3000 and sets expected to
// 30.
int getsize(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  FileTypeChoose *chooser = chooser_of(panel);
  TransferState &s = g_state;
  if (!chooser) return 0;
  int selected[kFileTypeKinds] = {};
  for (int row = 0; row < chooser->fileTypeCount; row++) {
    int k = chooser->rowKinds[row], on = 0;
    GetCtrlVal(panel, chooser->rowButtons[row], &on);
    if (k >= 0) selected[k] = on;
  }
  double lo = 0.0, hi = 0.0;
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  long long total = 0;
  // A span shorter than one second counts as nothing selected.
  if (hi - lo >= 1.0) {
    for (int k = 0; k < kCopyKinds; k++) {
      if (!selected[k]) continue;
      total += overlapping_amount(s.source, k, 1, lo, hi);
      total += overlapping_amount(s.destination, k, -1, lo, hi);
    }
  }
  // The destination can hold more than the source in the span, which would make the total
  // negative. The upper limit is the largest value that fits the unsigned argument of
  // byte_in_Mkbyte; divided by 100 it also fits the int in expected.
  if (total < 0) total = 0;
  if (total > 0xFFFFFFFFll) total = 0xFFFFFFFFll;
  char text[64];
  byte_in_Mkbyte(static_cast<unsigned>(total), text);
  ResetTextBox(panel, kTransferExpected, "  ");
  InsertTextBoxLine(panel, kTransferExpected, 0, text);
  s.expected = static_cast<int>(total / 100);
  return 0;
}

int TransferPosCursor(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  SetCursorYposToCenter(panel, kTransferGraph, 1);
  SetCursorYposToCenter(panel, kTransferGraph, 2);
  double lo = 0.0, hi = 0.0;
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  show_span(panel, lo, hi);
  getsize(panel, 0, EVENT_COMMIT, nullptr, 0, 0);
  return 0;
}

// A typed time in seconds of the time base. The base holds seconds since 1900
// in 32 bits (to February 2036) while the time check takes years to 2100: a
// later year stands for "beyond the data" instead of wrapping round to a time
// before the start, which left the cursors where they were.
static double typed_time(struct tm *t) {
  constexpr int kLastWholeYearOfTheTimeBase = 2035;
  if (t->tm_year + 1900 > kLastWholeYearOfTheTimeBase) return HUGE_VAL;
  return utc_mktime(t);
}

// Moves the cursors to two typed times. Both texts have to pass the time check and yield six
// numbers, and the end must not lie before the start. Otherwise the cursors stay, the fields are
// rewritten from them, and the result is -1.
int set_cursor_from_transferstring(int panel, int, const char *start, const char *end) {
  double lo = 0.0, hi = 0.0;
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  struct tm a {}, b {};
  bool ok = check_right_time_string(start) == 0 && check_right_time_string(end) == 0 &&
            std::sscanf(start, "%d.%d.%d %d:%d:%d", &a.tm_mday, &a.tm_mon, &a.tm_year, &a.tm_hour, &a.tm_min,
                        &a.tm_sec) == 6 &&
            std::sscanf(end, "%d.%d.%d %d:%d:%d", &b.tm_mday, &b.tm_mon, &b.tm_year, &b.tm_hour, &b.tm_min,
                        &b.tm_sec) == 6;
  if (ok) {
    // struct tm counts months from 0 and years from 1900, so March 2024 becomes 2 and 124.
    a.tm_mon -= 1, b.tm_mon -= 1;
    a.tm_year -= 1900, b.tm_year -= 1900;
    double from = typed_time(&a), to = typed_time(&b);
    // An end beyond the time base arrives as HUGE_VAL, passes and is cut to the axis maximum
    // below. A start beyond it is refused; the extra test is needed because two infinite values
    // compare as equal.
    if (to >= from && from != HUGE_VAL) {
      int mode = 0;
      double amin = 0.0, amax = 0.0;
      // The limits are those of the axis as it is zoomed now, so a typed time outside the visible
      // range moves to its edge.
      GetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
      if (from < amin) from = amin;
      if (to > amax) to = amax;
      SetGraphCursor(panel, kTransferGraph, 2, to, 1.0);
      SetGraphCursor(panel, kTransferGraph, 1, from, 1.0);
      value_changed(panel);
      return 0;
    }
  }
  show_span(panel, lo, hi);
  return -1;
}

int tran_conv_time(int panel, int control, int event, void *, int eventData1, int) {
  char start[64] = "", end[64] = "";
  if (event == EVENT_KEYPRESS && eventData1 == kEnterKey) {
    GetCtrlVal(panel, kTransferStart, start);
    GetCtrlVal(panel, kTransferEnd, end);
    set_cursor_from_transferstring(panel, control, start, end);
    // Enter jumps to the other time field with the caret behind its text. That text is read again
    // because applying the times may have rewritten it. Returning 1 swallows the key.
    int other = control == kTransferStart ? kTransferEnd : kTransferStart;
    SetActiveCtrl(panel, other);
    char text[64] = "";
    GetCtrlVal(panel, other, text);
    SetCtrlAttribute(panel, other, ATTR_TEXT_SELECTION_START, static_cast<int>(std::strlen(text)));
    SetCtrlAttribute(panel, other, ATTR_TEXT_SELECTION_LENGTH, 0);
    return 1;
  }
  if (event == EVENT_LOST_FOCUS) {
    GetCtrlVal(panel, kTransferStart, start);
    GetCtrlVal(panel, kTransferEnd, end);
    set_cursor_from_transferstring(panel, control, start, end);
  }
  return 0;
}

int Transfer_PresetEnd(const char *start, int preset, char *end, int size) {
  struct tm t {};
  // Empty from the start, so a failure leaves no half-made text behind.
  end[0] = '\0';
  if (std::sscanf(start, "%d.%d.%d %d:%d:%d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
    return -1;
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  // The sums may leave a field's normal range, and utc_mktime has to carry them over. 31.12.2023
  // 23:55:00 with preset 0 reaches minute 65 and comes out as "1.1.2024 0:5:0".
  switch (preset) {
    case 0: t.tm_min += 10; break;
    case 1: t.tm_hour += 1; break;
    case 2: t.tm_mday += 1; break;
    default: t.tm_mday += 7; break;
  }
  t.tm_isdst = 0;
  cvi_time_t value = utc_mktime(&t);
  const struct tm *e = cvi_gmtime(&value);
  if (!e) return -1;
  std::snprintf(end, static_cast<std::size_t>(size), "%d.%d.%d %d:%d:%d", e->tm_mday, e->tm_mon + 1,
                e->tm_year + 1900, e->tm_hour, e->tm_min, e->tm_sec);
  return 0;
}

int trans_sett_diff(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int preset = 0;
  GetCtrlVal(panel, kTransferPreset, &preset);
  char start[64] = "", end[64] = "";
  GetCtrlVal(panel, kTransferStart, start);
  // The result needs no check: an unreadable start leaves the end empty, which
  // set_cursor_from_transferstring rejects, and it then restores both fields from the cursors.
  Transfer_PresetEnd(start, preset, end, sizeof end);
  SetCtrlVal(panel, kTransferEnd, end);
  set_cursor_from_transferstring(panel, control, start, end);
  return 0;
}

int Transfer_zoom_in(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  TransferState &s = g_state;
  Registered_FileTypeHandle(panel);
  // Holds back redrawing until the new range is set; it has to be switched on again before
  // returning.
  SetCtrlAttribute(panel, kTransferGraph, ATTR_REFRESH_GRAPH, 0);
  double x1 = 0, y = 0, x2 = 0, amin = 0, amax = 0;
  int mode = 0;
  GetGraphCursor(panel, kTransferGraph, 1, &x1, &y);
  GetGraphCursor(panel, kTransferGraph, 2, &x2, &y);
  GetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
  double d = std::trunc(std::fabs(x1 - x2));
  // Levels run from 1 to 9 and then start over at 1, overwriting the oldest stored range.
  s.zoomLevel = s.zoomLevel >= 9 ? 1 : s.zoomLevel + 1;
  // Zooms when the cursors span less than 80 percent of the view, with a margin of 10 percent on
  // each side. On an axis from 0 to 1000, cursors at 400 and 600 give 380 to 620. The old range is
  // stored first so that zooming out can return to it.
  if (0.8 * (amax - amin) > d) {
    s.zoom[s.zoomLevel][0] = amin;
    s.zoom[s.zoomLevel][1] = amax;
    set_x_range(panel, std::fmin(x1, x2) - 0.1 * d, std::fmax(x1, x2) + 0.1 * d);
  }
  SetCtrlAttribute(panel, kTransferGraph, ATTR_REFRESH_GRAPH, 1);
  value_changed(panel);
  return 0;
}

int Transfer_zoom_out(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  TransferState &s = g_state;
  Registered_FileTypeHandle(panel);
  // The entry of the current level holds the range from before that zoom, so it is applied first
  // and the level lowered afterwards. Below level 1 the count wraps to 9.
  set_x_range(panel, s.zoom[s.zoomLevel][0], s.zoom[s.zoomLevel][1]);
  s.zoomLevel = s.zoomLevel <= 1 ? 9 : s.zoomLevel - 1;
  value_changed(panel);
  return 0;
}

int Transfer_view_all(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  TransferState &s = g_state;
  Registered_FileTypeHandle(panel);
  set_x_range(panel, s.zoom[0][0], s.zoom[0][1]);
  s.zoomLevel = 0;
  value_changed(panel);
  return 0;
}

int Transfer_TimeMax(int panel, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  TransferState &s = g_state;
  int mode = 0;
  double amin = 0, amax = 0, lo = 0, hi = 0;
  GetAxisScalingMode(panel, kTransferGraph, VAL_XAXIS, &mode, &amin, &amax);
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  if (s.fullSpanState == -1) s.remembered[0] = s.remembered[1] = 0.0;
  // Toggles between the whole axis and the marked span. On an axis from 0 to 1000 with cursors at
  // 300 and 700, the first click remembers both and goes to 0 and 1000, the second returns to 300
  // and 700, and the third goes to the whole axis again. A cursor moved to a new place inside the
  // axis is remembered, and that click shows the whole axis.
  s.fullSpanState = s.fullSpanState == 0 ? 1 : 0;
  if (lo > amin && lo != s.remembered[0]) {
    s.remembered[0] = lo;
    s.fullSpanState = 0;
  }
  if (hi < amax && hi != s.remembered[1]) {
    s.remembered[1] = hi;
    s.fullSpanState = 0;
  }
  if (s.fullSpanState == 1) {
    // A span never marked (0 to 0), or marked before a zoom, is not shown:
    // that cursor stays on the whole span.
    SetCursorWithinXRange(panel, kTransferGraph, 1, s.remembered[0], 0.0);
    SetCursorWithinXRange(panel, kTransferGraph, 2, s.remembered[1], 0.0);
  } else {
    SetGraphCursor(panel, kTransferGraph, 1, amin, 0.0);
    SetGraphCursor(panel, kTransferGraph, 2, amax, 0.0);
  }
  value_changed(panel);
  return 0;
}

int Transfer_ButtonsON(int panel, int, int event, void *, int, int) {
  return event == EVENT_COMMIT ? Transfer_ToggleButtons(panel, 1) : 0;
}
int Transfer_ButtonsOFF(int panel, int, int event, void *, int, int) {
  return event == EVENT_COMMIT ? Transfer_ToggleButtons(panel, 0) : 0;
}

int transfer_panel(int panel, int event, void *, int, int) {
  if (event == EVENT_GOT_FOCUS) Registered_FileTypeHandle(panel);
  // Returning 1 swallows the window's close event, as closing has to go through Transfer_Pan_Close
  // and its cleanup.
  return event == EVENT_CLOSE ? 1 : 0;
}

int Clear_File_Buttons(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  ResetTextBox(panel, kTransferDone, "");
  return 0;
}

int Transfer_Pan_Close(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  TransferState &s = g_state;
  Registered_FileTypeHandle(panel);
  // The contents of the indexes go first, because closing the chooser frees the tables that point
  // to them. The borrowed pointers are nulled afterwards so that nothing uses them.
  free_index_dat(s.source);
  free_index_dat(s.destination);
  CloseFileTypeChoose(panel);  // frees the index tables themselves
  s.source = s.destination = nullptr;
  s.buttons = nullptr;
  s.tags = s.extensions = nullptr;
  s.panel = 0;
  const char *slash = std::strrchr(s.cleanupPath, '\\');
  if (!slash) slash = std::strrchr(s.cleanupPath, '/');
  if (get_verbindflag(kSecondGeneration) && slash) {
    char command[kTransferText + 40];
    // Sends just the file name: a destination of "C:\data\A.DEF" gives "ALCLEAN A.DEF
    // INDEX_TEMP_FILES".
    std::snprintf(command, sizeof command, "ALCLEAN %s %s", slash + 1, "INDEX_TEMP_FILES");
    char device[kTransferText] = "";
    int kind = 0, link = 0;
    get_device(0, &kind, device, &link);
    vlmtalk(device, command);
    // Cleared so that a later close does not send the same cleanup again.
    s.cleanupPath[0] = '\0';
  }
  hold_listing(false);
  return 0;
}

void Transfer_RegisterCallbacks(void) {
  // A callback newly named in the panel also needs an entry here; the count passed on follows from
  // the table's size.
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(transfer_panel),    CVI_CTRL_CALLBACK(Transfer_Pan_Close), CVI_CTRL_CALLBACK(Clear_File_Buttons),
      CVI_CTRL_CALLBACK(getsize),            CVI_CTRL_CALLBACK(tran_conv_time),     CVI_CTRL_CALLBACK(trans_sett_diff),
      CVI_CTRL_CALLBACK(Transfer_zoom_in),   CVI_CTRL_CALLBACK(Transfer_zoom_out),  CVI_CTRL_CALLBACK(Transfer_view_all),
      CVI_CTRL_CALLBACK(TransferPosCursor),  CVI_CTRL_CALLBACK(Transfer_ButtonsON), CVI_CTRL_CALLBACK(Transfer_ButtonsOFF),
      CVI_CTRL_CALLBACK(Transfer_TimeMax),   CVI_CTRL_CALLBACK(data_copy),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  FileTypeChooser_SetButtonsRefresh(Transfer_ToggleButtons);
}
