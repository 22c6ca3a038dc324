// Two 0.1 s timers watch the mouse: the first notices that it rested for
// half a second over a panel, the second finds the control under it and
// rebuilds the tip on every tick. The tip box is framed by a raised
// outline (the frame style of the layer's panels without title bar).
// Once the mouse has rested a second the tip shown is settled: the timers
// sleep until the mouse moves or clicks again, so an idle program with its
// main window open does not wake ten times a second.
#include "tooltips.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control_layout.h"
#include "cvi_mouse_watcher.h"
#include "custom_files.h"
#include "cvi_userint.h"
#include "help_list_line.h"
#include "main_window.h"
#include "messages.h"
#include "shell_standins.h"
#include "velmora_main.h"
#include "vlm695.h"

namespace {
std::vector<HelpEntry> m_ToolTipTextList;
int stillTimer = 0, ctrlTimer = 0;
int lastX = -1, lastY = -1, stillCount = 0, candidate = 0;
int clickedPanel = 0, clickedControl = 0, clicked = 0;
int hidepanel = 0;
// The timers are wanted (enabled by the program) and sleep while the mouse rests.
bool timersWanted = false, timersAsleep = false;
int ticksAwake = 0;
const int kRestTicksBeforeSleep = 10;
const int kTipBackground = 0xFFFFCC;

int attr(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}
}  // namespace

int help_liste_aktiv(void) {
  char path[1024];
  AppFilePath("Iconlst.dat", path);
  if (IstFileVorhanden(path, 0) != 0) return -1;
  m_ToolTipTextList.clear();
  std::FILE *file = std::fopen(path, "r");
  if (!file) return -1;
  char line[261];
  while (std::fgets(line, sizeof line, file)) {
    HelpEntry entry{};
    if (HelpList_ParseLine(line, &entry)) m_ToolTipTextList.push_back(entry);
  }
  std::fclose(file);
  return 0;
}

int free_helplist(void) {
  m_ToolTipTextList.clear();
  m_ToolTipTextList.shrink_to_fit();
  return 0;
}

int get_icon_helptext(int panel, int control) {
  char panelName[256] = "", controlName[256] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, panelName);
  GetCtrlAttribute(panel, control, ATTR_CONSTANT_NAME, controlName);
  if (controlName[0] == '\0') std::strcpy(controlName, "-");
  for (const HelpEntry &entry : m_ToolTipTextList)
    if (std::strcmp(entry.controlName, controlName) == 0 && std::strcmp(entry.panelName, panelName) == 0)
      return (entry.section + 1) * 1000 + entry.index;
  return -1;
}

namespace {
void enable_timers(bool on) {
  int main = GetParentPanel();
  for (int timer : {stillTimer, ctrlTimer})
    if (timer > 0) SetCtrlAttribute(main, timer, ATTR_ENABLED, on ? 1 : 0);
}

// The mouse moved or clicked: sleeping timers wake.
void wake_timers(void) {
  ticksAwake = 0;
  if (!timersWanted || !timersAsleep) return;
  timersAsleep = false;
  enable_timers(true);
}
}  // namespace

int TimerForToolTip(int mode) {
  int main = GetParentPanel();
  if (mode == 0) {
    stillTimer = NewCtrl(main, CTRL_TIMER, "", 0, 0);
    ctrlTimer = NewCtrl(main, CTRL_TIMER, "", 0, 0);
    for (int timer : {stillTimer, ctrlTimer}) SetCtrlAttribute(main, timer, ATTR_INTERVAL, 0.1);
    InstallCtrlCallback(main, stillTimer, childTimerCallback, nullptr);
    InstallCtrlCallback(main, ctrlTimer, ctrlTimerCallback, nullptr);
    cvi_set_mouse_watcher(wake_timers);
  } else if (mode == 1 || mode == 2) {
    timersWanted = mode == 1;
    timersAsleep = false;
    ticksAwake = 0;
    enable_timers(timersWanted);
  }
  return 0;
}

int childTimerCallback(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  int x = 0, y = 0;
  GetRelativeMouseState(GetParentPanel(), 0, &x, &y, nullptr, nullptr, nullptr);
  if (x == lastX && y == lastY) {
    stillCount++;
  } else {
    ResetTimer(panel, control);
    stillCount = 0;
  }
  lastX = x, lastY = y;
  if (stillCount == 5) {
    int under = 0;
    GetGlobalMouseState(&under, nullptr, nullptr, nullptr, nullptr, nullptr);
    candidate = under > 0 && attr(under, ATTR_VISIBLE) ? under : 0;
  }
  // Rested a second, and the control timer has run since the last wake-up:
  // nothing changes until the mouse does.
  if (++ticksAwake > 2 && stillCount >= kRestTicksBeforeSleep && timersWanted) {
    timersAsleep = true;
    enable_timers(false);
  }
  return 0;
}

int ctrlTimerCallback(int, int, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  int found = 0, under = 0;
  GetGlobalMouseState(&under, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (candidate > 0 && under == candidate) {
    int x = 0, y = 0;
    GetRelativeMouseState(candidate, 0, &x, &y, nullptr, nullptr, nullptr);
    int control = 0;
    GetPanelAttribute(candidate, ATTR_PANEL_FIRST_CTRL, &control);
    for (int guard = 0; control > 0 && attr(candidate, ATTR_VISIBLE) && guard < 10000; guard++) {
      int top = 0, left = 0, height = 0, width = 0, visible = 0;
      GetCtrlBoundingRect(candidate, control, &top, &left, &height, &width);
      GetCtrlAttribute(candidate, control, ATTR_VISIBLE, &visible);
      bool inside = x > left && x < left + width && y > top && y < top + height;
      if (inside && visible && CheckIfControlIsOnTop(candidate, control) == 0) {
        if (clicked && clickedPanel == candidate && clickedControl == control) {
          Hide();
        } else {
          found = control;
          clicked = 0;
          break;
        }
      }
      if (GetCtrlAttribute(candidate, control, ATTR_NEXT_CTRL, &control) < 0) break;
    }
  } else if (under != candidate) {
    candidate = 0;
  }
  Hide();
  DisplayHelpTextPanel(GetParentPanel(), candidate, found);
  return 0;
}

int DisplayHelpTextPanel(int mainPanel, int panel, int control) {
  if (control <= 0 || hidepanel > 0) return 0;
  int number = get_icon_helptext(panel, control);
  if (number < 0) return -1;
  char text[kMessageResultSize];
  // Integer form: (section + 1) * 1000 + index.
  std::snprintf(text, sizeof text, "%s", LRS(number / 1000 - 1, number % 1000));
  HelpPanelRequest request{&hidepanel, mainPanel, panel, control, text};
  return DisplayHelpPanel(&request);
}

int get_offset_to_panel(int panel, int *top, int *left, int *parent) {
  int p = attr(panel, ATTR_PANEL_PARENT);
  if (parent) *parent = p;
  if (p > 0) {
    if (top) *top = attr(p, ATTR_TOP);
    if (left) *left = attr(p, ATTR_LEFT);
  }
  return p;
}

int DisplayHelpPanel(const HelpPanelRequest *request) {
  if (!request->text || request->text[0] == '\0') return 0;
  int main = request->mainPanel;
  int box = NewPanel(main, "", 0, 0, 20, 20);
  if (box < 0) return box;
  SetPanelAttribute(box, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(box, ATTR_SIZABLE, 0);
  SetPanelAttribute(box, ATTR_FRAME_STYLE, VAL_RAISED_FRAME);
  SetPanelAttribute(box, ATTR_BACKCOLOR, kTipBackground);
  int label = NewCtrl(box, CTRL_TEXT_MSG, "", 0, 0);
  SetCtrlAttribute(box, label, ATTR_TEXT_COLOR, VAL_BLACK);
  SetCtrlAttribute(box, label, ATTR_TEXT_BOLD, 0);
  SetCtrlAttribute(box, label, ATTR_TEXT_POINT_SIZE, 12);
  SetCtrlAttribute(box, label, ATTR_TEXT_BGCOLOR, kTipBackground);
  SetCtrlVal(box, label, request->text);
  // The origin of the panel under the mouse inside the main panel: its own
  // place plus that of every parent below the main panel.
  int originTop = 0, originLeft = 0;
  for (int p = request->panel; p > 0 && p != main; p = attr(p, ATTR_PANEL_PARENT)) {
    originTop += attr(p, ATTR_TOP);
    originLeft += attr(p, ATTR_LEFT);
  }
  int top = 0, left = 0, height = 0, width = 0, boxHeight = 0, boxWidth = 0;
  GetCtrlBoundingRect(request->panel, request->control, &top, &left, &height, &width);
  GetCtrlBoundingRect(box, label, nullptr, nullptr, &boxHeight, &boxWidth);
  int boxLeft = originLeft + left + width / 2 - boxWidth / 2;
  int boxTop = originTop + top + height + 6;
  if (boxLeft < 1) boxLeft = 1;
  if (boxTop < 1) boxTop = 1;
  SetPanelPos(box, boxTop, boxLeft);
  SetPanelSize(box, boxHeight, boxWidth);
  SetPanelAttribute(box, ATTR_ZPLANE_TO_FRONT, 1);
  // Shown, not chosen: the keys typed meanwhile stay with the active panel.
  int active = GetActivePanel();
  DisplayPanel(box);
  if (active > 0) SetActivePanel(active);
  *request->tipPanel = box;
  return 0;
}

void Hide(void) {
  if (hidepanel > 0) DiscardPanel(hidepanel);
  hidepanel = 0;
}

int MainCallBackFunction_SavePanelAndControl(int panel, int control) {
  wake_timers();  // the click hides the tip of the clicked control
  clicked = 1;
  clickedPanel = panel;
  clickedControl = control;
  return 0;
}

int MainCallBackFunction(int panel, int control, int event, void *, int, int) {
  switch (event) {
    case EVENT_COMMIT:
    case EVENT_LEFT_CLICK: MainCallBackFunction_SavePanelAndControl(panel, control); break;
    case EVENT_END_TASK: ShutDownProgram(); break;
    case EVENT_PANEL_SIZE:
    case EVENT_PANEL_MOVE:
      SnapToPanelFrame(panel, 0, 1);
      ChildPanel_SetScrollBars();
      break;
    default: break;
  }
  return 0;
}

int Tooltips_TipPanel(void) { return hidepanel; }

void Tooltips_ResetForTests(void) {
  m_ToolTipTextList.clear();
  stillTimer = ctrlTimer = 0;
  lastX = lastY = -1;
  stillCount = candidate = 0;
  clicked = clickedPanel = clickedControl = 0;
  hidepanel = 0;
  timersWanted = timersAsleep = false;
  ticksAwake = 0;
}
