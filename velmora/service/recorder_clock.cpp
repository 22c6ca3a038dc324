/*
 * Shows the PC's and the recorder's clocks side by side, in local time and UTC, and sets the
 * recorder's clock on request. Opening reads both clocks and keeps each one's offset from UTC in a
 * global. After a sync request a timer rewrites all the fields from the PC clock, using these
 * offsets. OK sends the text that stands in the field, so a typed time and a synchronised one take
 * the same path. A dimmed recorder UTC field means that the recorder gave no UTC time, and both
 * the timer and OK go by it.
 */
#include "recorder_clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "service_texts.h"
#include "shell/control_layout.h"
#include "stations/station_list.h"

int tz_offset = 0;
int recorder_tz_offset = 0;

static const char kTimeFormat[] = "%d.%m.%Y %H:%M:%S";
static const int kMarkColour = 0xFFFFC0;

namespace {

struct Active {
  int kind = 0, link = 0;
  char address[64] = "";
  bool connected() const { return kind != 0 && link != 0; }
};

Active active_station() {
  Active a;
  get_device(0, &a.kind, a.address, &a.link);
  return a;
}

// A null time clears the field.
void show(int panel, int control, const struct tm *t) {
  char text[64] = "";
  if (t) std::strftime(text, sizeof text, kTimeFormat, t);
  SetCtrlVal(panel, control, text);
}

// A time that is already local (or UTC) shown as it stands.
void show_shifted(int panel, int control, cvi_time_t now, int offset) {
  cvi_time_t shifted = now + static_cast<cvi_time_t>(offset);
  // The offset is already added, so the value is split with gmtime; localtime would apply the time
  // zone a second time. With an offset of 7200, 10:00 UTC shows as 12:00.
  show(panel, control, cvi_gmtime(&shifted));
}

// struct tm counts months from 0 and years from 1900; a negative tm_isdst leaves it to the library
// to find out whether summer time applies.
struct tm fields(int day, int month, int year, int hour, int minute, int second) {
  struct tm t {};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

// Both broken-down times taken as local calendar times.
int difference(struct tm a, struct tm b) {
  b.tm_isdst = a.tm_isdst = -1;
  // Each side goes through the same local conversion, so the zone's own offset cancels out: 14:00
  // local against 12:00 UTC gives 7200.
  long long x = cvi_time_to_unix(cvi_mktime(&a)), y = cvi_time_to_unix(cvi_mktime(&b));
  return static_cast<int>(x - y);
}

void read_recorder_time(int panel, const char *address) {
  const char *reply = vlmtalk(address, "GETTIME ");
  if (reply[0] == 'N') {
    ServiceMessage(49.019f, 49.020f, false);
    return;
  }
  int day, month, year, hour, minute, second;
  // The first line holds a status word, which "%*s" skips, and the local time; the UTC time is
  // expected on the line after it.
  if (std::sscanf(reply, "%*s %d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second) == 6) {
    struct tm local = fields(day, month, year, hour, minute, second);
    show(panel, kClockRecorderLocal, &local);
    const char *next = std::strstr(reply, "\r\n");
    // This scan reuses the same six variables, which is why the local time was stored in its own
    // struct first.
    if (next && std::sscanf(next + 2, "%d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second) == 6) {
      struct tm utc = fields(day, month, year, hour, minute, second);
      show(panel, kClockRecorderUtc, &utc);
      recorder_tz_offset = difference(local, utc);
      return;
    }
  }
  // Reached when either time cannot be parsed. Dimming the field is what tells VlmTime_Timer and
  // VlmTime_OK to work in local time.
  SetCtrlVal(panel, kClockRecorderUtc, "");
  SetCtrlAttribute(panel, kClockRecorderUtc, ATTR_DIMMED, 1);
  recorder_tz_offset = 0;
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}

void close_dialog(int panel) {
  // The timer stops first, so that no tick comes for a panel that is being discarded.
  SetCtrlAttribute(panel, kClockTimer, ATTR_ENABLED, 0);
  RemovePopup(0);
  DiscardPanel(panel);
}

}  // namespace

int CorvanZeitEinstellen(void) {
  SetWaitCursor(1);
  int panel = LoadPopupPanelAndCenterItToMainPanel("service.uir", kClockPanel, 0, 1);
  if (panel < 0) {
    SetWaitCursor(0);
    return panel;
  }
  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(49.013f).c_str());
  label(panel, kClockPcLabel, 49.014f);
  label(panel, kClockRecorderLabel, 49.015f);
  SetCtrlAttribute(panel, kClockLocalHeading, ATTR_LABEL_TEXT, "Local time");
  SetCtrlAttribute(panel, kClockUtcHeading, ATTR_LABEL_TEXT, "UTC time");
  label(panel, kClockSync, 49.016f);
  label(panel, kClockCancel, 49.017f);
  label(panel, kClockOk, 49.018f);
  // OK stays locked until the user edits a time or asks for a sync, so merely looking at the
  // dialog cannot set the clock.
  SetCtrlAttribute(panel, kClockOk, ATTR_DIMMED, 1);
  // The field that OK will send.
  SetCtrlAttribute(panel, get_verbindflag(4) ? kClockRecorderUtc : kClockRecorderLocal, ATTR_TEXT_BGCOLOR, kMarkColour);

  // Clears the value of an earlier opening; it stays 0 when no station is connected.
  recorder_tz_offset = 0;
  Active station = active_station();
  if (station.connected()) read_recorder_time(panel, station.address);

  cvi_time_t now = cvi_time(nullptr);
  // Both times come from one reading of the clock, so their difference is the pure offset. Each
  // result is copied at once, because the standard C functions may share one static buffer.
  struct tm local = *cvi_localtime(&now);
  struct tm utc = *cvi_gmtime(&now);
  show(panel, kClockPcLocal, &local);
  show(panel, kClockPcUtc, &utc);
  tz_offset = difference(local, utc);

  SetWaitCursor(0);
  InstallPopup(panel);
  return panel;
}

int VlmTime_Vlmt(int panel, int, int event, void *, int, int) {
  if (event == EVENT_VAL_CHANGED) SetCtrlAttribute(panel, kClockOk, ATTR_DIMMED, 0);
  return 0;
}

int VlmTime_TimeSync(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetCtrlAttribute(panel, kClockOk, ATTR_DIMMED, 0);
  // From here on the ticks overwrite the recorder's fields with PC time as well.
  SetCtrlAttribute(panel, kClockTimer, ATTR_ENABLED, 1);
  return 0;
}

int VlmTime_Timer(int panel, int, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  cvi_time_t now = cvi_time(nullptr);
  int utcDimmed = 0;
  GetCtrlAttribute(panel, kClockRecorderUtc, ATTR_DIMMED, &utcDimmed);
  show_shifted(panel, kClockPcUtc, now, 0);
  if (!utcDimmed) show_shifted(panel, kClockRecorderUtc, now, 0);
  show_shifted(panel, kClockPcLocal, now, tz_offset);
  // Without the recorder's UTC time its own offset is unknown, so the PC's is used.
  show_shifted(panel, kClockRecorderLocal, now, utcDimmed ? tz_offset : recorder_tz_offset);
  return 0;
}

int VlmTime_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // A second-generation recorder keeps its clock in UTC; a recorder that
  // gave no UTC time, and every first-generation one, is set in local time.
  int utcDimmed = 0;
  GetCtrlAttribute(panel, kClockRecorderUtc, ATTR_DIMMED, &utcDimmed);
  int field = get_verbindflag(4) && !utcDimmed ? kClockRecorderUtc : kClockRecorderLocal;
  std::string text = ServiceControlText(panel, field);
  Active station = active_station();
  // With no connection or an empty field nothing is sent, and the dialog just closes.
  if (station.connected() && !text.empty()) {
    std::string command = "SETTIME " + text;
    if (vlmtalk(station.address, command.c_str())[0] == 'N') ServiceMessage(49.021f, 49.022f, false);
  }
  close_dialog(panel);
  return 0;
}

int VlmTime_Abbruch(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_dialog(panel);
  return 0;
}
