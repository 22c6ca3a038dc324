// Timer controls on the run-time's clock: each enabled timer ticks when its
// interval has passed; ticks missed while the program was busy fold into one.
#include <cmath>

#include "cvi_clock.h"
#include "cvi_model.h"

namespace cvi {

// Keeps a due time in seconds for each timer control and turns passed due times into posted
// events. timer_restart sets the due time one interval from now, check_timers posts a tick and
// moves it on, and next_timer_due reports the earliest one. Suspending only sets a flag that the
// last two test; due times stay as they are, so an overdue timer ticks at the first check after
// resuming.
void timer_restart(Ctrl &c) {
  Value iv;
  attr_get(c, ATTR_INTERVAL, &iv);
  double interval = iv.asDouble() > 0.001 ? iv.asDouble() : 0.001;
  c.timerNextDue = cvi_clock_now() + interval;
  c.timerLastTick = -1.0;
}

void check_timers() {
  State &s = state();
  if (s.timersSuspended) return;
  double now = cvi_clock_now();
  for (auto &pk : s.panels) {
    for (auto &ck : pk.second->ctrls) {
      Ctrl &c = *ck.second;
      if (c.style != CTRL_TIMER) continue;
      Value en, iv;
      attr_get(c, ATTR_ENABLED, &en);
      if (!en.asInt() || now + 1e-9 < c.timerNextDue) continue;
      attr_get(c, ATTR_INTERVAL, &iv);
      // The loop below needs a positive step to end, hence the floor of 1 ms. Due at 10.0 with
      // interval 0.5 and checked at 11.2, it stops at 11.5: one tick, and the original rhythm is
      // kept.
      double interval = iv.asDouble() > 0.001 ? iv.asDouble() : 0.001;
      // Ticks missed while the program was busy fold into one.
      while (c.timerNextDue <= now + 1e-9) c.timerNextDue += interval;
      // Milliseconds since the previous tick; the -1 left by timer_restart marks a first tick,
      // which reports 0.
      int sinceLast = c.timerLastTick < 0 ? 0 : static_cast<int>(std::lround((now - c.timerLastTick) * 1000));
      c.timerLastTick = now;
      Event e;
      e.kind = Event::Control;
      e.panel = pk.first;
      e.control = c.id;
      e.event = EVENT_TIMER_TICK;
      // The mask keeps 31 bits, so the millisecond count stays non-negative and starts again from
      // 0 about every 24.8 days.
      e.data1 = static_cast<int>(std::llround(now * 1000) & 0x7FFFFFFF);
      e.data2 = sinceLast;
      post(e);
    }
  }
}

double next_timer_due() {
  State &s = state();
  // Stays this large when no enabled timer exists or timers are suspended.
  double due = 1e300;
  if (s.timersSuspended) return due;
  for (auto &pk : s.panels)
    for (auto &ck : pk.second->ctrls) {
      Ctrl &c = *ck.second;
      Value en;
      if (c.style != CTRL_TIMER) continue;
      attr_get(c, ATTR_ENABLED, &en);
      if (en.asInt()) due = std::min(due, c.timerNextDue);
    }
  return due;
}

}  // namespace cvi

using namespace cvi;

// Panel 0 restarts the timers of every panel, control 0 those of one panel; other controls are
// passed over there, but naming one directly is an error.
int ResetTimer(int panel, int control) {
  State &s = state();
  if (panel == 0) {
    for (auto &pk : s.panels)
      for (auto &ck : pk.second->ctrls)
        if (ck.second->style == CTRL_TIMER) timer_restart(*ck.second);
    return 0;
  }
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (control == 0) {
    for (auto &ck : p->ctrls)
      if (ck.second->style == CTRL_TIMER) timer_restart(*ck.second);
    return 0;
  }
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  if (c->style != CTRL_TIMER) return fail(UIEInvalidType, "control %d is no timer", control);
  timer_restart(*c);
  return 0;
}

int SuspendTimerCallbacks(void) {
  state().timersSuspended = 1;
  return 0;
}

int ResumeTimerCallbacks(void) {
  state().timersSuspended = 0;
  return 0;
}
