// Comments on a graph's plot area: text controls copied from the panel's
// hidden "INSERT" template, moved with the mouse inside the plot area,
// edited in the comment dialog and deleted with Escape or an empty text.
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "graph_panel_ids.h"
#include "graph_tools.h"
#include "shell/messages.h"

namespace {
const char kStateFile[] = "statevlm.dat";
const int kCommentState = 8;
const int kCommentDialog = 8;
enum { kDlgText = 2, kDlgTitle = 3, kDlgSize = 4, kDlgOk = 5, kDlgCancel = 6 };
const int kCommentTemplate = 29;
const int kInset = 2;
const double kCommentMousePeriod = 0.1;
// The comment text and the panel title fit these (with the terminator).
const int kCommentTextSize = 100, kTitleSize = 260;

// Shared by the comment and dialog callbacks. A left click sets the grab offset for the moves that
// follow; panel and control name the target that the dialog's OK writes to, so they must be set
// before the dialog opens.
struct CommentState {
  int grabX = 0, grabY = 0;
  int panel = 0, control = 0;  // control -1: a new comment
  int dialog = 0;
} g_comment;

// The dialog's last values live in the program's folder, whatever the
// working folder.
std::string state_file() {
  char folder[MAX_PATHNAME_LEN] = "", path[MAX_PATHNAME_LEN] = "";
  GetProjectDir(folder);
  MakePathname(folder, kStateFile, path);
  return path;
}

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// Keeps the grabbed spot under the mouse: a comment at left 100 grabbed at x 130 has grabX 30, so
// a mouse at 250 puts it at 220. The result is then held inside the plot area, whose position is
// the graph's plus the plot area's own offset.
void move_comment(int panel, int control, int y, int x) {
  int top = y - g_comment.grabY, left = x - g_comment.grabX;
  const int areaTop = ctrl_attr(panel, kGrGraph, ATTR_TOP) + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_TOP);
  const int areaLeft = ctrl_attr(panel, kGrGraph, ATTR_LEFT) + ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_LEFT);
  const int areaHeight = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_HEIGHT);
  const int areaWidth = ctrl_attr(panel, kGrGraph, ATTR_PLOT_AREA_WIDTH);
  if (top < areaTop + kInset) top = areaTop + kInset;
  if (left < areaLeft + kInset) left = areaLeft + kInset;
  const int bottomLimit = areaTop + areaHeight - ctrl_attr(panel, control, ATTR_HEIGHT);
  const int rightLimit = areaLeft + areaWidth - ctrl_attr(panel, control, ATTR_WIDTH);
  // The lower and right limits are applied last, so they win when a comment is larger than the
  // plot area.
  if (top > bottomLimit) top = bottomLimit;
  if (left > rightLimit) left = rightLimit;
  SetCtrlAttribute(panel, control, ATTR_TOP, top);
  SetCtrlAttribute(panel, control, ATTR_LEFT, left);
}

void close_dialog(void) {
  if (g_comment.dialog > 0) DiscardPanel(g_comment.dialog);
  g_comment.dialog = 0;
}
}  // namespace

// A drag runs from click to release: the click turns on the move events and notes the offset, the
// release turns them off. For mouse events eventData1 is y and eventData2 is x.
int Kommentar(int panel, int control, int event, void *, int eventData1, int eventData2) {
  switch (event) {
    case EVENT_LEFT_CLICK:
      EnableExtendedMouseEvents(panel, control, kCommentMousePeriod);
      g_comment.grabX = eventData2 - ctrl_attr(panel, control, ATTR_LEFT);
      g_comment.grabY = eventData1 - ctrl_attr(panel, control, ATTR_TOP);
      break;
    case EVENT_MOUSE_MOVE: move_comment(panel, control, eventData1, eventData2); break;
    case EVENT_LEFT_MOUSE_UP: DisableExtendedMouseEvents(panel, control); break;
    case EVENT_LEFT_DOUBLE_CLICK:
      g_comment.panel = panel;
      g_comment.control = control;
      StartInsertText(panel, control);
      break;
    case EVENT_KEYPRESS:
      // The mask drops the modifier bits, and the comment must be the active control, so Escape
      // meant for another control does not delete it.
      if ((eventData1 & VAL_VKEY_MASK) == VAL_ESC_VKEY && GetActiveCtrl(panel) == control) DiscardCtrl(panel, control);
      break;
    default: break;
  }
  return 0;
}

void InsertText(int, int, void *, int panel) {
  g_comment.panel = panel;
  g_comment.control = -1;
  StartInsertText(panel, -1);
}

// Opens the dialog for an existing comment, or for a new one when control is negative, and returns
// without waiting for the answer; input_text_ok or input_text_quit finishes the work. A dialog
// still open is closed first, so there is one at a time. A load error is returned as it is.
int StartInsertText(int panel, int control) {
  close_dialog();
  const int dialog = LoadPanel(0, "graph_d.uir", kCommentDialog);
  if (dialog < 0) return dialog;
  g_comment.dialog = dialog;
  // The stored state is recalled before the labels, title and comment values are set, so that old
  // values cannot overwrite the current ones.
  RecallPanelState(dialog, state_file().c_str(), kCommentState);
  SetPanelAttribute(dialog, ATTR_TITLE, LRS(5, 15));
  SetCtrlAttribute(dialog, kDlgOk, ATTR_LABEL_TEXT, LRS(5, 16));
  SetCtrlAttribute(dialog, kDlgCancel, ATTR_LABEL_TEXT, LRS(5, 17));
  SetCtrlAttribute(dialog, kDlgText, ATTR_LABEL_TEXT, LRS(5, 18));
  SetCtrlAttribute(dialog, kDlgTitle, ATTR_LABEL_TEXT, LRS(5, 19));
  SetCtrlAttribute(dialog, kDlgSize, ATTR_LABEL_TEXT, LRS(5, 20));
  char title[kTitleSize] = "";
  GetPanelAttribute(panel, ATTR_TITLE, title);
  title[kTitleSize - 1] = '\0';
  SetCtrlVal(dialog, kDlgTitle, title);
  if (control >= 0) {
    char text[kCommentTextSize] = "";
    int length = 0;
    GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length);
    // Read only when it fits with its terminator; comments set by input_text_ok have at most 99
    // characters and do.
    if (length < kCommentTextSize) GetCtrlVal(panel, control, text);
    SetCtrlVal(dialog, kDlgText, text);
    SetCtrlVal(dialog, kDlgSize, ctrl_attr(panel, control, ATTR_TEXT_POINT_SIZE));
  }
  InstallPopup(dialog);
  return 0;
}

// Reads every field and saves the dialog state before the dialog is discarded, since its controls
// are gone afterwards. Only then is the graph panel changed.
int input_text_ok(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char text[kCommentTextSize] = "", title[kTitleSize] = "";
  int size = 0;
  // The fields allow longer input than a comment and a title hold: cut.
  int length = 0;
  GetCtrlAttribute(panel, kDlgText, ATTR_STRING_TEXT_LENGTH, &length);
  if (length < kCommentTextSize) {
    GetCtrlVal(panel, kDlgText, text);
  } else {
    char whole[4096] = "";
    if (length < static_cast<int>(sizeof whole)) GetCtrlVal(panel, kDlgText, whole);
    // Keeps the first 99 characters of a longer input, so 150 typed characters become 99.
    std::snprintf(text, sizeof text, "%s", whole);
  }
  GetCtrlAttribute(panel, kDlgTitle, ATTR_STRING_TEXT_LENGTH, &length);
  if (length < kTitleSize) {
    GetCtrlVal(panel, kDlgTitle, title);
  } else {
    char whole[4096] = "";
    if (length < static_cast<int>(sizeof whole)) GetCtrlVal(panel, kDlgTitle, whole);
    std::snprintf(title, sizeof title, "%s", whole);
  }
  GetCtrlVal(panel, kDlgSize, &size);
  SavePanelState(panel, state_file().c_str(), kCommentState);
  // The handle is forgotten together with the panel, or close_dialog would discard it a second
  // time.
  if (panel == g_comment.dialog) g_comment.dialog = 0;
  DiscardPanel(panel);
  const int graphPanel = g_comment.panel;
  if (graphPanel <= 0) return 0;
  if (g_comment.control >= 0) {
    // An emptied text deletes an existing comment; for a new one it means that none is made.
    if (text[0]) {
      SetCtrlVal(graphPanel, g_comment.control, text);
      SetCtrlAttribute(graphPanel, g_comment.control, ATTR_TEXT_POINT_SIZE, size);
    } else {
      DiscardCtrl(graphPanel, g_comment.control);
    }
  } else if (text[0]) {
    // The copy needs its own callback to be movable and editable, and is made visible last, once
    // its text, size and background are set.
    const int comment = DuplicateCtrl(graphPanel, kCommentTemplate, graphPanel, "", m_NewCommentY, m_NewCommentX);
    if (comment > 0) {
      SetCtrlVal(graphPanel, comment, text);
      SetCtrlAttribute(graphPanel, comment, ATTR_TEXT_POINT_SIZE, size);
      InstallCtrlCallback(graphPanel, comment, Kommentar, nullptr);
      SetCtrlAttribute(graphPanel, comment, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT);
      SetCtrlAttribute(graphPanel, comment, ATTR_VISIBLE, 1);
    }
  }
  // The title is taken over in every case, also when the comment was deleted or none was made.
  SetPanelAttribute(graphPanel, ATTR_TITLE, title);
  return 0;
}

// Leaves comment, title and stored dialog state as they were.
int input_text_quit(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (panel == g_comment.dialog) g_comment.dialog = 0;
  DiscardPanel(panel);
  return 0;
}
