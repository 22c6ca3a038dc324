/*
 * Shows a recorder's LEDs in a popup driven by a 0.1 second timer. Each tick of LED_Blink draws
 * one step of the stored patterns, and after 16 steps, about 1.6 seconds, poll fetches new ones.
 * ShowLEDs resets g_led, which holds the patterns, phase and CPU sample between ticks, before it
 * starts the timer.
 */
#include "led_panel.h"

#include <cstring>

#include "commands/cv1_frame.h"
#include "connect/recorder_login.h"
#include "cvi_userint.h"
#include "led_patterns.h"
#include "link/mailbox_channel.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

const char kLedPanelFile[] = "service.uir";

namespace {

const char kReadLeds[] = "ADMINISTER show /dev/null; readled";
const char kReadCpu[] = "ADMINISTER show /dev/null; cat /proc/stat|grep cpu0";

struct LedState {
  unsigned patterns[kLedSlots] = {};
  int phase = kLedSteps;  // the next tick polls
  CpuCounters previous{0, 0};
  int load = 0;
};
LedState g_led;

void close_panel(int panel) {
  // The timer stops first, so no tick reaches the panel while it is being taken down.
  SetCtrlAttribute(panel, kLedTimer, ATTR_ENABLED, 0);
  RemovePopup(0);
  DiscardPanel(panel);
}

// The reply of one administration command; null (after the message, with
// the panel closed) when the recorder gave none or refused it.
const char *ask(int panel, const char *address, const char *command) {
  const char *reply = vlmtalk(address, command);
  if (reply[0] == '\0' || reply[0] == 'N') {
    MessagePopup("CORVAN Error", reply[0] == '\0' ? "No reply" : "Command error");
    close_panel(panel);
    return nullptr;
  }
  return reply;
}

void show_step(int panel) {
  for (int slot = 0; slot < kLedSlots; slot++) {
    const LedSlot &led = kLedSlotTable[slot];
    if (led.control < 0) continue;
    // The control stays switched on and its "on" colour carries the state, since one LED must show
    // up to four colours. "Off" is therefore the grey of state 0.
    SetCtrlAttribute(panel, led.control, ATTR_ON_COLOR, led.colours[Led_State(g_led.patterns[slot], g_led.phase)]);
    SetCtrlVal(panel, led.control, 1);
  }
  ProcessDrawEvents();
}

void poll(int panel) {
  g_led.phase = 0;
  for (unsigned &p : g_led.patterns) p = 0;
  int kind = 0, link = 0;
  char address[260] = "";
  get_device(0, &kind, address, &link);
  if (!std::strstr(address, "komm")) {
    // Without a matching address the phase goes back to the end of the cycle, so the next tick
    // checks again instead of waiting 16 steps. The patterns were cleared above, so the LEDs show
    // grey.
    g_led.phase = kLedSteps;
    return;
  }
  const char *reply = ask(panel, address, kReadLeds);
  // A null reply means ask has already discarded the panel, so nothing may touch it from here on.
  if (!reply) return;
  Led_ReadPatterns(reply, g_led.patterns);
  if (!IsDebugingModeCorvan2Enabled()) {
    SetCtrlAttribute(panel, kLedCpuMeter, ATTR_VISIBLE, 0);
    return;
  }
  reply = ask(panel, address, kReadCpu);
  if (!reply) return;
  CpuCounters now{0, 0};
  if (!Led_ReadCpuCounters(reply, &now)) return;
  // The first sample is compared with zero counters, so it gives the average since the counters
  // started: total 1000 with idle 750 shows 25 percent. Later samples give the load since the
  // previous poll.
  g_led.load = Led_CpuLoad(g_led.previous, now, g_led.load);
  g_led.previous = now;
  SetCtrlVal(panel, kLedCpuMeter, static_cast<double>(g_led.load));
  SetCtrlAttribute(panel, kLedCpuMeter, ATTR_FILL_COLOR, Led_LoadColour(g_led.load));
}

// The control that opens the panel may be an LED: only a green one does.
bool opens_panel(int panel, int control, int event) {
  if (event == EVENT_COMMIT) return true;
  if (event != EVENT_LEFT_CLICK || control != 4) return false;
  int style = 0, colour = 0;
  GetCtrlAttribute(panel, control, ATTR_CTRL_STYLE, &style);
  GetCtrlAttribute(panel, control, ATTR_ON_COLOR, &colour);
  // The mask keeps red and blue: 0x00FF00 leaves 0 and opens the panel, while amber 0xFFC000
  // leaves 0xFF0000 and does not.
  return style == CTRL_LED && (colour & 0xFF00FF) == 0;
}

}  // namespace

int ShowLEDs(int panel, int control, int event, void *, int, int) {
  if (!opens_panel(panel, control, event) || !get_verbindflag(4)) return 0;
  // The panel's queries are administration commands, which an anonymous
  // session may not run.
  if (std::strcmp(_auth_user, _def_user) == 0) {
    RecorderLogin_Offer();
    return 0;
  }
  int leds = LoadPanel(0, kLedPanelFile, kLedPanel);
  if (leds < 0) return 0;
  g_led = LedState{};
  DisplayPanel(leds);
  SetCtrlAttribute(leds, kLedTimer, ATTR_INTERVAL, 0.1);
  SetCtrlAttribute(leds, kLedTimer, ATTR_ENABLED, 1);
  InstallPopup(leds);
  SetCtrlAttribute(leds, kLedCpuMeter, ATTR_VISIBLE, IsDebugingModeCorvan2Enabled() ? 1 : 0);
  return 0;
}

int LED_Blink(int panel, int, int event, void *, int, int) {
  if (event == EVENT_DISCARD) {
    g_led.phase = kLedSteps;
    return 0;
  }
  if (event != EVENT_TIMER_TICK) return 0;
  show_step(panel);  // all grey before the first poll
  g_led.phase++;
  if (g_led.phase < kLedSteps) return 0;
  poll(panel);
  return 0;
}

int LED_Switch(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK) return 0;
  // Position 0 is the front in CVI, so a clicked overlay drops behind the other controls and the
  // meter comes forward.
  if (control == kLedOverlayA || control == kLedOverlayB) SetCtrlAttribute(panel, control, ATTR_ZPLANE_POSITION, 1000);
  SetCtrlAttribute(panel, kLedCpuMeter, ATTR_ZPLANE_POSITION, 0);
  return 0;
}

int LED_Close_Click(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel);
  return 0;
}

int LEDs_Close(int panel, int event, void *, int, int) {
  if (event == EVENT_CLOSE) close_panel(panel);
  return 0;
}
