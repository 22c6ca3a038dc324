// The copy button of the transfer panel: the definition written to the
// destination, then every selected file type copied over the span between
// the two cursors, with progress, rate and cancel, and both sides redrawn.
#include <cstdio>
#include <cstring>

#include "cvi_clock.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_file.h"
#include "download/record_download.h"
#include "evaluation/file_type_chooser.h"
#include "link/mailbox_channel.h"
#include "shell/custom_numbers.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "shell/shell_popups.h"
#include "shell/vlm695.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "transf.h"
#include "transf_copy.h"

namespace {

// Upper bound of the kind index in the loop of Make_batch. The same index reads selected,
// s.extensions, s.tags and the kind arrays of both sides, so it must not be raised past the length
// of any of them.
const int kCopyKinds = 12;
const int kBlue = 0x0000FF;
// Becomes the maximum of the rate indicator, and MyUpdateProgressDialog clamps to that: a rate of
// 2500 is drawn as 2000.
const int kRateMaximum = 2000;

// Handles and figures of one run, which report reaches through the context pointer. The object is
// a local of Make_batch and has to outlive every Transfer_CopyKind call that carries its address.
struct Dialogs {
  int panel = 0;
  int text = 0;      // progress-text dialog handed to every source read
  int progress = 0;  // modal percentage
  int rate = 0;      // debug mode: kB/s
  long startSeconds = 0;
  int expected = 0;
};

// The total as the box's first line, as the expected amount shows its own:
// the box is one line high, so a total appended below the two blanks was
// never seen.
void show_total(int panel, long long total) {
  char text[64];
  // The formatter is given 32 bits, so a larger total is shown as 4294967295 instead of wrapping
  // round to a small number.
  byte_in_Mkbyte(static_cast<unsigned>(total > 0xFFFFFFFFll ? 0xFFFFFFFFll : total), text);
  ResetTextBox(panel, kTransferDone, "  ");
  InsertTextBoxLine(panel, kTransferDone, 0, text);
}

// A message text kept in a buffer of its own: the message lookup answers in
// one static buffer, so two texts of one call would otherwise be the same.
struct Text {
  explicit Text(float number) { std::snprintf(text, sizeof text, "%s", LRST(number)); }
  char text[kMessageResultSize];
};

// Progress callback of the copy. A non-zero result makes the copier set stopped, which ends this
// kind and the loop over the kinds.
int report(void *context, long long transferred) {
  Dialogs *d = static_cast<Dialogs *>(context);
  int cancel = 0;
  // expected has to be positive for the division. The quotient is shown as it is: 50000
  // transferred with expected at 1000 gives 50.
  if (d->progress > 0 && d->expected > 0)
    cancel = UpdateProgressDialog(d->progress, static_cast<int>(transferred / d->expected), 1) == 1;
  // Whole seconds only. No rate is shown before the difference reaches 1, which also keeps the
  // divisor from being zero; 4096000 bytes after 2 s give 2000.
  long elapsed = static_cast<long>(Timer()) - d->startSeconds;
  if (d->rate > 0 && elapsed >= 1)
    MyUpdateProgressDialog(d->rate, static_cast<int>(transferred / 1024 / elapsed), 0);
  show_total(d->panel, transferred);
  ProcessDrawEvents();
  return cancel;
}

void reload_destination(TransferState &s) {
  GetTimeInfo(s.destination, s.tgtdefname, 0, s.extensions, 0, 0);
  UpdateAllFileTypePanelPlots(s.panel, kTransferGraph, s.destination, 1, kBlue, 60);
}

// False as soon as one of the four names does not fit. The caller then passes over the kind
// without a message, and the names after the failed one are not filled in.
bool kind_names(const TransferState &s, int kind, TransferKindCopy *k) {
  return Transfer_KindFileName(s.srcdefname, s.extensions[kind], k->srcIndex, sizeof k->srcIndex) == 0 &&
         Transfer_KindFileName(s.srcdefname, s.tags[kind], k->srcData, sizeof k->srcData) == 0 &&
         Transfer_KindFileName(s.tgtdefname, s.extensions[kind], k->dstIndex, sizeof k->dstIndex) == 0 &&
         Transfer_KindFileName(s.tgtdefname, s.tags[kind], k->dstData, sizeof k->dstData) == 0;
}

}  // namespace

// Returns 0 for a missing panel, a negative value on an error, and otherwise the dialog's cancel
// request. The value is clamped to the range read from the indicator itself, so a changed maximum
// needs no change here.
int MyUpdateProgressDialog(int panel, int value, int processEvents) {
  if (panel <= 0) return 0;
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0 || !data) return -1;
  auto *dialog = static_cast<ProgressDialogData *>(data);
  double lowest = 0.0, highest = 100.0;
  int error = GetCtrlAttribute(panel, dialog->indicator, ATTR_MIN_VALUE, &lowest);
  if (error >= 0) error = GetCtrlAttribute(panel, dialog->indicator, ATTR_MAX_VALUE, &highest);
  if (error < 0) return error;
  double v = value < lowest ? lowest : (value > highest ? highest : value);
  if ((error = SetCtrlVal(panel, dialog->indicator, v)) < 0) return error;
  if (processEvents && (error = ProcessSystemEvents()) < 0) return error;
  // Reading the request also clears it, so one press is reported by one call only.
  int cancel = dialog->cancelRequested;
  dialog->cancelRequested = 0;
  return cancel;
}

int Make_batch(int) {
  TransferState &s = Transfer_State();
  int panel = s.panel;
  if (panel <= 0) return 0;
  // 1.-2.
  SetWaitCursor(1);
  FileTypeChoose *chooser = FileTypeChooser_Current();
  // All kinds start unselected: without a chooser the definition is still written, but no kind is
  // copied.
  int selected[kFileTypeKinds] = {};
  if (chooser)
    for (int row = 0; row < chooser->fileTypeCount; row++) {
      // The kind comes from the button, not from its row number, and a value outside the array is
      // dropped.
      int on = 0, kind = GetInt_FileTye(panel, chooser->rowButtons[row]);
      GetCtrlVal(panel, chooser->rowButtons[row], &on);
      if (kind >= 0 && kind < kFileTypeKinds) selected[kind] = on;
    }
  char device[kTransferText] = "";
  int deviceKind = 0, link = 0;
  get_device(0, &deviceKind, device, &link);
  double lo = 0.0, hi = 0.0;
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  zeit_anzeige(-1, panel, lo, hi, kTransferStart, kTransferEnd, kTransferDuration);
  ResetTextBox(panel, kTransferDone, "");
  // Dimmed while the progress dialog processes events, so that a second press cannot start a run
  // inside this one. No path returns between here and the line that enables the button again.
  SetCtrlAttribute(panel, kTransferCopy, ATTR_DIMMED, 1);

  // 3. The definition first, so that the copied files always have one.
  TransferCopyRun run{};
  // A failed definition sets stopped before the loop, so no kind is copied, yet the dialogs, the
  // redraw and the closing message still take their normal course.
  if (write_def(s.tgtdefname, 0, 1) < 0) run.stopped = run.writeFailed = 1;

  // 4. Dialogs.
  Dialogs d;
  d.panel = panel;
  d.expected = s.expected;
  const Text title(67.059f), cancel(67.060f);
  d.text = CreateProgressTextDialog(title.text, nullptr, 0, cancel.text);
  d.progress = CreateProgressDialog(title.text, "[ % ]", 1, VAL_FULL_MARKERS, cancel.text);
  d.startSeconds = static_cast<long>(Timer());
  if (IsDebugingModeCorvan2Enabled()) {
    d.rate = CreateProgressDialog("Download rate", "[ kB/sec ]", 0, VAL_NO_INNER_MARKERS, nullptr);
    void *data = nullptr;
    if (d.rate > 0 && GetPanelAttribute(d.rate, ATTR_CALLBACK_DATA, &data) >= 0 && data)
      SetCtrlAttribute(d.rate, static_cast<ProgressDialogData *>(data)->indicator, ATTR_MAX_VALUE,
                       static_cast<double>(kRateMaximum));
  }
  run.lower = lo;
  run.upper = hi;
  run.progressTextDialog = d.text > 0 ? d.text : 0;
  run.progress = report;
  run.context = &d;

  // 5.-14.
  RecordDownload_TransferBegin();
  for (int kind = 0; kind < kCopyKinds && !run.stopped; kind++) {
    const IndexDatKind *slot = s.source ? s.source->kind[kind] : nullptr;
    if (selected[kind] && slot && slot->entries) {
      TransferKindCopy k{};
      k.kind = kind;
      k.source = slot;
      k.destination = s.destination ? s.destination->kind[kind] : nullptr;
      if (kind_names(s, kind, &k)) {
        // Sent once per run, just before the first kind that is really copied. The flag goes from
        // 1 to 2 here, and only a 2 sends the stop command and returns to 1 afterwards.
        if (win311flag == 1 && kommline == 0) {
          vlmtalk(device, "WIN311START ");
          win311flag = 2;
        }
        Transfer_CopyKind(k, &run);
        show_total(panel, run.transferred);
      }
    }
    reload_destination(s);
  }
  RecordDownload_TransferEnd();

  // 15.-16.
  DiscardProgressTextDialog(d.text);
  if (d.progress > 0) DiscardProgressDialog(d.progress);
  if (d.rate > 0) DiscardProgressDialog(d.rate);
  if (win311flag == 2 && kommline == 0) {
    vlmtalk(device, "WIN311STOP ");
    win311flag = 1;
  }
  reload_destination(s);
  Get_Panel_Cursor_Pos(&lo, &hi, panel, kTransferGraph);
  zeit_anzeige(-1, panel, lo, hi, kTransferStart, kTransferEnd, kTransferDuration);
  SetCtrlAttribute(panel, kTransferCopy, ATTR_DIMMED, 0);
  getsize(panel, kTransferCopy, EVENT_COMMIT, nullptr, 0, 0);
  SetWaitCursor(0);

  // 17. Damaged groups, and a destination that could not be written.
  if (run.groupFault) MessagePopup(Text(67.061f).text, Text(67.062f).text);
  // Both Text temporaries live until the end of the full statement, so their buffers stay valid
  // while the popup is open.
  if (run.writeFailed) MessagePopup(Text(67.061f).text, Text(67.063f).text);
  return 0;
}

int data_copy(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  return Make_batch(0);
}
