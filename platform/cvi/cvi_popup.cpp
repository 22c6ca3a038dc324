// Popups never block: each takes the next answer that a test queued, else
// its default button, and is recorded (title, text, buttons, answer) so that
// tests can check what the user would have seen.
#include <cstring>

#include "cvi_display.h"
#include "cvi_file_choice.h"
#include "cvi_model.h"

using namespace cvi;

// Turns each popup call into a PopupRecord, looks for an answer to it and appends the outcome to
// state().popupLog. The record starts out with the default answer; take_answer then tries the
// queue, the responder and the display in that order, and the popup function lays what it gets
// over the default. Since the responder and the display are handed the record, it must be complete
// before take_answer is called. fromQueue is true for an answer from any of the three sources, not
// just from the queue.
static PopupRecord shown_record(const char *kind, const std::string &title, const std::string &message,
                                std::vector<std::string> buttons, int answer) {
  PopupRecord rec;
  rec.kind = kind;
  rec.title = title;
  rec.message = message;
  rec.buttons = std::move(buttons);
  rec.answer = answer;
  return rec;
}

// Returns false when nobody answered, and the caller then keeps its default.
static bool take_answer(const PopupRecord &shown, PopupAnswer *a) {
  State &s = state();
  if (s.popupAnswers.empty()) {
    // Asked only while the queue is empty, so queued answers win. A responder may decline by
    // returning false, and the display is tried next.
    if (s.popupResponder && s.popupResponder(shown, a)) return true;
    // With a display the person answers; without one the default stands.
    const DisplayHooks *d = display();
    return d && d->popup && d->popup(shown, a);
  }
  *a = s.popupAnswers.front();
  // Each popup uses up one answer, in the order they were queued.
  s.popupAnswers.pop_front();
  return true;
}

static void record(PopupRecord rec) {
  if (!rec.fromQueue)
    log_line("%s popup \"%s\" answered by its default (%d)", rec.kind.c_str(), rec.title.c_str(), rec.answer);
  state().popupLog.push_back(std::move(rec));
}

// maxLength does not count the terminating zero: with 3, "hello" becomes "hel" and the zero goes
// into a fourth byte. A null buffer or a negative length writes nothing.
static void copy_out(char *buffer, int maxLength, const std::string &text) {
  if (!buffer || maxLength < 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(maxLength));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int MessagePopup(const char *title, const char *message) {
  PopupRecord rec = shown_record("message", title ? title : "", message ? message : "", {"OK"}, 1);
  PopupAnswer a;
  // A message popup uses up a queued answer too, though the button in it is ignored and the record
  // keeps 1.
  rec.fromQueue = take_answer(rec, &a);
  record(rec);
  return 0;
}

int ConfirmPopup(const char *title, const char *message) {
  PopupRecord rec = shown_record("confirm", title ? title : "", message ? message : "", {"Yes", "No"}, 1);
  PopupAnswer a;
  // The assignment inside the test is meant: it notes whether an answer came and tests it at once.
  // Any nonzero button counts as yes; unanswered, the popup says yes.
  if ((rec.fromQueue = take_answer(rec, &a))) rec.answer = a.button ? 1 : 0;
  record(rec);
  return rec.answer;
}

int PromptPopup(const char *title, const char *message, char *responseBuffer, int maxResponseLength) {
  PopupRecord rec = shown_record("prompt", title ? title : "", message ? message : "", {"OK", "Cancel"}, 0);
  PopupAnswer a;
  if ((rec.fromQueue = take_answer(rec, &a))) {
    rec.answer = a.button;
    rec.response = a.text;
    // The buffer is filled only for an answer of 0 or above; after a negative one, or with no
    // answer, the caller's text stays as it was.
    if (a.button >= 0) copy_out(responseBuffer, maxResponseLength, a.text);
  }
  record(rec);
  return rec.answer;
}

int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3, char *responseBuffer, int maxResponseLength, int iconId,
                        int enterButton, int escapeButton) {
  (void)iconId;
  (void)escapeButton;
  PopupRecord rec = shown_record("generic", title ? title : "", message ? message : "", {}, enterButton);
  int count = 0;
  // Null and empty labels are left out, and count is then the highest valid answer: "Retry",
  // "Stop" and null allow 1 and 2.
  for (const char *b : {button1, button2, button3})
    if (b && *b) {
      rec.buttons.push_back(b);
      count++;
    }
  // An enterButton that names no shown button falls back to the first.
  if (rec.answer < 1 || rec.answer > count) rec.answer = 1;
  PopupAnswer a;
  if ((rec.fromQueue = take_answer(rec, &a))) {
    // An answer outside the buttons is logged and the default stands, but its text still reaches
    // the caller's buffer.
    if (a.button < 1 || a.button > count) {
      log_line("generic popup \"%s\": queued answer %d is no button; taking %d", rec.title.c_str(), a.button, rec.answer);
    } else {
      rec.answer = a.button;
    }
    rec.response = a.text;
    copy_out(responseBuffer, maxResponseLength, a.text);
  }
  record(rec);
  return rec.answer;
}

int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec, const char *fileTypeList,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathName) {
  (void)allowCancel;
  FileRequest request;
  request.folder = defaultDirectory ? defaultDirectory : "";
  request.spec = defaultFileSpec ? defaultFileSpec : "";
  request.types = fileTypeList ? fileTypeList : "";
  request.buttonKind = buttonLabel;
  request.restrictFolder = restrictDirectory != 0;
  request.restrictExtension = restrictExtension != 0;
  request.newFolders = allowMakeDirectory != 0;
  // Indexed by the button kind, so the order must follow those constants, with VAL_LOAD_BUTTON as
  // the last index. Other numbers show "Select".
  static const char *const kAccept[] = {"Select", "Save", "OK", "Load"};
  const char *accept = buttonLabel >= 0 && buttonLabel <= VAL_LOAD_BUTTON ? kAccept[buttonLabel] : "Select";
  PopupRecord rec = shown_record("file", title ? title : "", request.folder + "|" + request.spec, {accept, "Cancel"},
                                 VAL_NO_FILE_SELECTED);
  rec.fileTypes = request.types;
  rec.buttonKind = buttonLabel;
  rec.restrictFolder = request.restrictFolder;
  rec.restrictExtension = request.restrictExtension;
  rec.newFolders = request.newFolders;
  // Worked out before the answer is sought, so whoever answers sees the same listing that is
  // logged.
  rec.listed = file_request_listed(request);
  PopupAnswer a;
  // A button of 0 or below leaves VAL_NO_FILE_SELECTED in place, as does no answer at all.
  if ((rec.fromQueue = take_answer(rec, &a)) && a.button > 0) {
    // Whoever answered, the chooser takes only what its button kind takes.
    const FileChoice choice = choose_file(request, a.text);
    rec.answer = choice.result;
    // For a refused choice the record keeps the text as it was given, so the log shows what was
    // tried.
    rec.response = choice.result > 0 ? choice.path : a.text;
    if (choice.result <= 0)
      log_line("file popup \"%s\": \"%s\" is not taken: %s", rec.title.c_str(), a.text.c_str(), choice.why.c_str());
    else if (choice.madeFolder)
      log_line("file popup \"%s\": the folder of \"%s\" was made", rec.title.c_str(), choice.path.c_str());
  }
  // Without a chosen file the caller gets an empty string and not whatever its buffer held before.
  if (pathName) {
    if (rec.answer > 0) std::strcpy(pathName, rec.response.c_str());
    else pathName[0] = '\0';
  }
  record(rec);
  return rec.answer;
}

int DirSelectPopup(const char *defaultDirectory, const char *title, int allowCancel, int allowMakeDirectory,
                   char *pathName) {
  (void)allowCancel;
  (void)allowMakeDirectory;
  PopupRecord rec = shown_record("directory", title ? title : "", defaultDirectory ? defaultDirectory : "", {"Select", "Cancel"}, 0);
  PopupAnswer a;
  if ((rec.fromQueue = take_answer(rec, &a))) {
    rec.answer = a.button;
    rec.response = a.text;
  }
  if (pathName) {
    if (rec.answer > 0) std::strcpy(pathName, rec.response.c_str());
    else pathName[0] = '\0';
  }
  record(rec);
  return rec.answer;
}

bool cvi::print_dialog(const char *what, const std::string &printer, int copies, std::string *chosenPrinter) {
  std::string msg = std::string("Print ") + what + " on \"" + printer + "\", " + std::to_string(copies) + " cop" +
                    (copies == 1 ? "y" : "ies");
  PopupRecord rec = shown_record("print", "Print", msg, {"Print", "Cancel"}, 1);
  PopupAnswer a;
  if ((rec.fromQueue = take_answer(rec, &a))) {
    // Any button other than 1 is recorded as 2, the cancel button.
    rec.answer = a.button == 1 ? 1 : 2;
    rec.response = a.text;
  }
  record(rec);
  // Emptied first, so a cancelled dialog leaves no name. Unanswered, the dialog returns true with
  // an empty name, which means that no printer was picked.
  chosenPrinter->clear();
  if (rec.answer == 1) *chosenPrinter = rec.response;
  return rec.answer == 1;
}
