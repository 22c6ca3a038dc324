/*
 * Prepares the diagrams over time, of measured values, digital channels and the day course,
 * together with the probability diagram, whose x axis is the quantity itself. Each front end finds
 * the entry, opens a record, has the data preparation fill it, forms captions and names, and gives
 * it to GraphPrep_Show, which frees it. The time diagrams also need an axis array, allocated
 * before the axis function fills it; when that allocation fails they end the record themselves.
 * The feeder rule precedes the captions, since it can change the unit they print.
 */
#include "graph_prep_series.h"

#include <cstdio>
#include <cstring>

#include "definition/def_registry.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_series.h"
#include "evaluation/time_axes.h"
#include "graph_prep_common.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"

namespace {

enum { kKindRTO = 12, kChannelNameSize = 100 };

// Preparation kinds of the diagrams and export items made here.
enum { kPrepXt = 0, kPrepP = 5, kPrepDigXt = 16, kPrepDayXt = 17, kPrepDayXtMin = 20, kPrepDayXtMax = 21 };

// A message copied out of the lookup's shared buffer.
void message(int entry, char *text, size_t size) { CopyText(text, size, LRS(6, entry)); }

// "<caption message> <unit right-aligned in 11>]".
void time_caption(gr_prep_data *record, int captionEntry, const char *unitText) {
  char caption[64];
  message(captionEntry, caption, sizeof caption);
  // The unit text arrives with its "[" already in place, and the format supplies the "]". "[h" is
  // padded with nine blanks to 11 characters, which gives "[h]" at the right end.
  GraphPrep_Format(record->x_title, sizeof record->x_title, "%s %11s]", caption, unitText);
}

void trimmed_title(gr_prep_data *record, int entry) {
  message(entry, record->title, sizeof record->title);
  Trim(record->title);
}

// "<first word> <harmonic>" for a harmonic order, else the entry's name.
void harmonic_name(const InfoBufferEntry &entry, gr_prep_data *record) {
  char name[kGraphPrepNameSize];
  // Order 0 counts as a harmonic; just a negative number means none. An entry "U L1" with order 5
  // is named "U 5", without an order it stays "U L1".
  if (record->harmonic_number >= 0) {
    GraphPrep_FirstWord(entry, name);
    GraphPrep_Format(record->graph_name, sizeof record->graph_name, "%s %d", name, record->harmonic_number);
  } else {
    GraphPrep_EntryName(entry, name);
    CopyText(record->graph_name, sizeof record->graph_name, name);
  }
}

int weekday_mask(const int16_t *weekdays) {
  int mask = 0;
  // A null array gives 0, otherwise seven elements are read. Just the value 1 counts as chosen:
  // elements 0 and 2 set give 1 + 4 = 5.
  for (int d = 0; weekdays && d < 7; d++)
    if (weekdays[d] == 1) mask |= 1 << d;
  return mask;
}

}  // namespace

int gr_prepXt(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  char unitText[kGraphPrepUnitTextSize];
  // Copied to a local field early, because time_caption looks up a further message and the lookup
  // reuses its buffer.
  GraphPrep_XUnitText(kUnitsTimeSeries, buffer->file_type_kind, unitText, sizeof unitText);
  data_prepXT(buffer, selection, record);
  record->x_value_kind = 0;
  record->y_value_kind = 0;
  // A group size of 0 still gives each record its one time.
  const long long groups = entry->values_per_record > 0 ? entry->values_per_record : 1;
  // Room is made for the values of all groups while the shown count is the number of records: 1000
  // records of 3 values allocate 3000 doubles and show 1000. The product is formed in long long so
  // that it cannot wrap before GraphPrep_AxisBuffer tests its limit.
  if (GraphPrep_AxisBuffer(record, static_cast<long long>(entry->slots[0].count) * groups, entry->slots[0].count,
                           0) != 0) {
    GraphPrep_End(record);
    return -1;
  }
  xaxistime(record, buffer, record->file_type_kind, static_cast<uint16_t>(entry->eval_type),
            entry->values_per_record);
  time_caption(record, 20, unitText);
  harmonic_name(*entry, record);
  GraphPrepFeeder feeder;
  GraphPrep_FeederRule(buffer, *entry, record, &feeder);
  trimmed_title(record, 22);
  GraphPrep_QuantityCaption(record, feeder, true, record->y_title, sizeof record->y_title);
  record->y_value_kind = GraphPrep_MembershipDigit(record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  // graph_name may carry the harmonic order for the display; the last flag puts the entry's plain
  // name back before the export item is made. This is the one front end here that hands over x and
  // status arrays and sets the marker.
  const GraphPrepShow how = {kPrepXt, 4, 3, 0, true, true, true, 1, kPrepXt, -1, true};
  return GraphPrep_Show(panel, buffer, selection, *entry, record, how);
}

int gr_prepDIG_Xt(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  char unitText[kGraphPrepUnitTextSize];
  GraphPrep_XUnitText(kUnitsDigital, buffer->file_type_kind, unitText, sizeof unitText);
  data_prepXT(buffer, selection, record);
  record->x_value_kind = 0;
  record->y_value_kind = 0;
  // The same sizing as in gr_prepXt: a group size of 0 counts as 1, so the axis still has one time
  // per record.
  const long long groups = entry->values_per_record > 0 ? entry->values_per_record : 1;
  if (GraphPrep_AxisBuffer(record, static_cast<long long>(entry->slots[0].count) * groups, entry->slots[0].count,
                           kPrepDigXt) != 0) {
    GraphPrep_End(record);
    return -1;
  }
  XAxisTimeDigital(record, buffer);
  time_caption(record, 37, unitText);
  char channel[kChannelNameSize + 1] = "";
  // The two sources count differently: the online lookup starts at 0, so text_id 1 asks for
  // channel 0, while the definition key uses the number as it is, "DIName1". When the key lookup
  // returns nonzero, the caption falls back to "Kanal 1".
  if (buffer->file_type_kind == kKindRTO) {
    const char *online = get_digital_online_kanal_name(record->text_id - 1);
    CopyText(channel, sizeof channel, online ? online : "");
  } else {
    char key[32];
    std::snprintf(key, sizeof key, "DIName%d", record->text_id);
    if (get_string(key, 0, channel, kChannelNameSize) != 0)
      std::snprintf(channel, sizeof channel, "Kanal %d", record->text_id);
  }
  message(1, record->title, sizeof record->title);
  CopyText(record->y_title, sizeof record->y_title, channel);
  char name[kGraphPrepNameSize];
  GraphPrep_EntryName(*entry, name);
  CopyText(record->graph_name, sizeof record->graph_name, name);
  record->y_value_kind = GraphPrep_MembershipDigit(record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  const GraphPrepShow how = {kPrepDigXt, 4, 3, kPrepDigXt, false, false, false, 1, kPrepDigXt, -1, false};
  return GraphPrep_Show(panel, buffer, selection, *entry, record, how);
}

// The quantity stands on the x axis here, so the caption and membership digit that the time
// diagrams put on y go to x. No time axis is allocated.
int gr_prepP(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  data_prepP(buffer, selection, record);
  harmonic_name(*entry, record);
  GraphPrepFeeder feeder;
  GraphPrep_FeederRule(buffer, *entry, record, &feeder);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  char quantity[64];
  CopyText(quantity, sizeof quantity, LRST(static_cast<float>(record->text_id)));
  char title[sizeof record->title];
  // Without a feeder text the format leaves a blank at the end. Trimming therefore comes before
  // the harmonic number is appended, so that "U" with order 5 gives "U05" and not "U 05".
  GraphPrep_Format(title, sizeof title, "%s %s", quantity, feeder.text);
  Trim(title);
  Y_Beschriftung_Harmonische_Anfuegen(record, title, sizeof title);
  char probability[64];
  message(52, probability, sizeof probability);
  GraphPrep_Format(record->title, sizeof record->title, "%s - %s", title, probability);
  GraphPrep_QuantityCaption(record, feeder, true, record->x_title, sizeof record->x_title);
  message(53, record->y_title, sizeof record->y_title);
  record->x_value_kind = GraphPrep_MembershipDigit(record);
  record->y_value_kind = 2;
  const GraphPrepShow how = {kPrepP, 3, 3, kPrepP, false, false, false, 1, kPrepP, -1, true};
  return GraphPrep_Show(panel, buffer, selection, *entry, record, how);
}

int gr_prep24h_Rms(short panel, InfoBuffer *buffer, const uint16_t *selection, const int16_t *weekdays, int mode) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  char unitText[kGraphPrepUnitTextSize];
  std::snprintf(unitText, sizeof unitText, "[%s", LRS(6, 160));
  // The result is the number of points and sizes the axis directly, with no group factor. A
  // negative result ends the call; 0 goes on with an axis of one element and none shown.
  const int n = data_prep_day(buffer, selection, weekdays, record, mode);
  if (n < 0) {
    GraphPrep_End(record);
    return -1;
  }
  record->x_value_kind = 0;
  record->y_value_kind = 0;
  if (GraphPrep_AxisBuffer(record, n, n, kPrepDayXt) != 0) {
    GraphPrep_End(record);
    return -1;
  }
  xaxistime_day(record, buffer, record->file_type_kind, static_cast<uint16_t>(entry->eval_type),
                entry->values_per_record);
  time_caption(record, 161, unitText);
  char name[kGraphPrepNameSize + 16];
  GraphPrep_EntryName(*entry, name);
  Trim(name);
  // Unlike harmonic_name, this keeps the whole entry name: "U L1" with order 5 becomes "U L1 5".
  // The 16 extra bytes of the field are for that number.
  if (record->harmonic_number >= 0) {
    char with[sizeof name];
    GraphPrep_Format(with, sizeof with, "%s %d", name, record->harmonic_number);
    CopyText(name, sizeof name, with);
  }
  // The prefix keeps the three modes of one entry apart by name: "1U L1" for the minimum, "2U L1"
  // for the maximum, "U L1" otherwise.
  const char *prefix = mode == kDayMinimum ? "1" : mode == kDayMaximum ? "2" : "";
  std::snprintf(record->graph_name, sizeof record->graph_name, "%s%s", prefix, name);
  trimmed_title(record, 163);
  GraphPrepFeeder feeder;
  GraphPrep_FeederRule(buffer, *entry, record, &feeder);
  GraphPrep_QuantityCaption(record, feeder, false, record->y_title, sizeof record->y_title);
  record->y_value_kind = GraphPrep_MembershipDigit(record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  // The mode shows just in the export item's kind, 20, 21 or 17; the diagram itself is created
  // with 17 in each mode. The weekday mask travels as the item's number.
  const int kind = mode == kDayMinimum ? kPrepDayXtMin : mode == kDayMaximum ? kPrepDayXtMax : kPrepDayXt;
  const GraphPrepShow how = {kPrepDayXt, 4, 3, kPrepDayXt, false, true, false, 1, kind, weekday_mask(weekdays), false};
  return GraphPrep_Show(panel, buffer, selection, *entry, record, how);
}
