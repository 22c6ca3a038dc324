/*
 * Turns a selected buffer entry into a bar diagram or export item: spectra, power spectra,
 * sequence systems, harmonics, daily extremes and feeders. Each gr_prep function describes its
 * case in a BarFrontEnd and passes it to run, which prepares the data, writes the captions, sets
 * the time span and hands the record to GraphPrep_Show. The captions read fields such as text_id,
 * unit and interharmonic from the record, so they have to follow the preparation. The harmonic
 * bars also take their wording from messystemflag and the switches on the evaluation panel.
 */
#include "graph_prep_bars.h"

#include <cstdio>
#include <cstring>

#include "definition/def_registry.h"
#include "evaluation/data_prep_bars.h"
#include "evaluation/data_prep_common.h"
#include "evaluation/data_prep_day.h"
#include "evaluation/data_prep_feeders.h"
#include "evaluation/data_prep_sequences.h"
#include "evaluation/data_prep_spectra.h"
#include "evaluation/time_axes.h"
#include "graph_prep_common.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"

namespace {

// Preparation kinds of the diagrams and export items made here.
enum {
  kPrepFFTbar = 1, kPrepMaxBar = 8, kPrepPowerReal = 9, kPrepPowerImag = 10, kPrepPositive = 11,
  kPrepZero = 12, kPrepNegative = 13, kPrepRmsBar = 14, kPrepDayBar = 18, kPrepFeederBar = 19,
};
// kModeControl is the panel control whose value, 0 to 2, picks the column in the bar text tables.
// kPhaseDigit is a zero-based index.
enum { kModeControl = 16, kSpectrumNameSize = 25, kPhaseDigit = 9 };

void message(int entry, char *text, size_t size) { CopyText(text, size, LRS(6, entry)); }
void quantity_message(const gr_prep_data *record, char *text, size_t size) {
  CopyText(text, size, LRST(static_cast<float>(record->text_id)));
}
void entry_name(const InfoBufferEntry &entry, gr_prep_data *record) {
  // The name is built in a buffer of the size GraphPrep_EntryName works with, then copied within
  // the limit of the record's own field.
  char name[kGraphPrepNameSize];
  GraphPrep_EntryName(entry, name);
  CopyText(record->graph_name, sizeof record->graph_name, name);
}
void hertz_caption(gr_prep_data *record, int entry) {
  char text[64];
  message(entry, text, sizeof text);
  GraphPrep_Format(record->x_title, sizeof record->x_title, "%s [Hz]", text);
}
// "<message label_id> <unit>".
void quantity_caption(gr_prep_data *record, char *caption, size_t size) {
  char text[64];
  quantity_message(record, text, sizeof text);
  GraphPrep_Format(caption, size, "%s %s", text, record->unit);
}

// One front end: its preparation, its captions and how it hands over.
struct BarFrontEnd {
  int (*prepare)(InfoBuffer *, const uint16_t *, gr_prep_data *, int);
  // Passed on as the last argument of prepare; the preparations wrapped by plain ignore it.
  int prepare_argument;
  void (*captions)(const InfoBuffer *, const InfoBufferEntry &, gr_prep_data *);
  GraphPrepShow how;
  bool failure_ends;  // a negative preparation result ends the front end with 0
};

// Returns -1 when the selection has no entry or no record can be had, 0 when a failed preparation
// ends the front end, and otherwise the result of GraphPrep_Show.
int run(short panel, InfoBuffer *buffer, const uint16_t *selection, const BarFrontEnd &f) {
  const InfoBufferEntry *entry = GraphPrep_Entry(buffer, selection);
  if (!entry) return -1;
  gr_prep_data *record = GraphPrep_Begin();
  if (!record) return -1;
  // The preparation runs in every case, since it stands first in the condition; its result matters
  // only where failure_ends is set.
  if (f.prepare(buffer, selection, record, f.prepare_argument) < 0 && f.failure_ends) {
    // This path never reaches GraphPrep_Show, so the record has to be ended here. On the normal
    // path run leaves the record alone once it has been handed over.
    GraphPrep_End(record);
    return 0;
  }
  f.captions(buffer, *entry, record);
  zeit_ini(buffer, &record->x_start, &record->x_end);
  return GraphPrep_Show(panel, buffer, selection, *entry, record, f.how);
}

// Common settings for all front ends here; power_show and sequence_show change some of them
// afterwards. The list is positional, so it must follow the field order of GraphPrepShow, and kind
// fills three of its places.
GraphPrepShow show(int xType, int kind, int graphKind, bool exportItem = true) {
  GraphPrepShow how = {kind, xType, 3, kind, false, false, false, graphKind, kind, -1, false};
  how.export_item = exportItem;
  how.set_attribute_1 = true;
  how.attribute_1 = -1;
  return how;
}

// Preparations without an extra argument, as the table calls them.
template <int (*Prep)(InfoBuffer *, const uint16_t *, gr_prep_data *)>
int plain(InfoBuffer *buffer, const uint16_t *selection, gr_prep_data *record, int) {
  // Drops the extra int, so that a three-argument preparation fits the prepare pointer of
  // BarFrontEnd.
  return Prep(buffer, selection, record);
}

void spectrum_captions(const InfoBuffer *, const InfoBufferEntry &entry, gr_prep_data *record) {
  message(2, record->title, sizeof record->title);
  hertz_caption(record, 59);
  quantity_caption(record, record->y_title, sizeof record->y_title);
  entry_name(entry, record);
}

// The phase is the tenth character of the entry's name.
void power_captions(const InfoBufferEntry &entry, gr_prep_data *record, bool reactive) {
  const char digit = entry.text[kPhaseDigit];
  // The phase messages are three in a row from first. A reactive entry with digit 2 takes 65 + 1 =
  // 66, an active one takes 62. Any digit other than 1 or 2 takes the third message.
  const int first = reactive ? 65 : 61;
  char phase[64];
  message(digit == '1' ? first : digit == '2' ? first + 1 : first + 2, phase, sizeof phase);
  message(reactive ? 4 : 3, record->title, sizeof record->title);
  hertz_caption(record, reactive ? 64 : 60);
  GraphPrep_Format(record->y_title, sizeof record->y_title, reactive ? "Q %s [Var]" : "P %s [W]", phase);
  GraphPrep_Format(record->graph_name, sizeof record->graph_name, "Kanal%c", digit);
  record->x_value_kind = 1;
  record->y_value_kind = 1;
}
void active_power_captions(const InfoBuffer *, const InfoBufferEntry &entry, gr_prep_data *record) {
  power_captions(entry, record, false);
}
void reactive_power_captions(const InfoBuffer *, const InfoBufferEntry &entry, gr_prep_data *record) {
  power_captions(entry, record, true);
}
// The export item of a power spectrum carries its title, padded with blanks
// to 25 characters (and cut at the name field).
void title_as_name(gr_prep_data *record) {
  // The blanks and the terminator at 25 go in first, then the title overwrites them. A title of 10
  // characters keeps 15 blanks behind it; one of 30 overwrites the terminator, so a new one is set
  // at 30. The limit of one less than the field leaves room for it.
  std::memset(record->graph_name, ' ', kSpectrumNameSize);
  record->graph_name[kSpectrumNameSize] = '\0';
  const size_t n = strnlen(record->title, sizeof record->graph_name - 1);
  std::memcpy(record->graph_name, record->title, n);
  if (n > kSpectrumNameSize) record->graph_name[n] = '\0';
}

// Sets just the x title and the name; the record's title and y title are not touched here.
void sequence_captions(gr_prep_data *record, int xEntry, const char *name) {
  message(xEntry, record->x_title, sizeof record->x_title);
  CopyText(record->graph_name, sizeof record->graph_name, name);
}
void positive_captions(const InfoBuffer *, const InfoBufferEntry &, gr_prep_data *record) {
  sequence_captions(record, 68, "mitsystem                 ");
}
void negative_captions(const InfoBuffer *, const InfoBufferEntry &, gr_prep_data *record) {
  sequence_captions(record, 69, "gegensystem              ");
}
void zero_captions(const InfoBuffer *, const InfoBufferEntry &, gr_prep_data *record) {
  sequence_captions(record, 70, "nullsystem                ");
}

void bar_captions(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record, bool rms) {
  char bar[64];
  GraphPrep_HarmonicBarText(buffer, rms, bar, sizeof bar);
  // The range follows the bar text without a blank, and stands alone when no switch gives a text.
  GraphPrep_Format(record->title, sizeof record->title, "%s2-50", bar);
  // The maximum bars take message 92. The RMS bars take 126 when interharmonic is 0 and 141
  // otherwise.
  message(!rms ? 92 : record->interharmonic == 0 ? 126 : 141, record->x_title, sizeof record->x_title);
  GraphPrep_Format(record->y_title, sizeof record->y_title, "%s %s", bar, record->unit);
  entry_name(entry, record);
  record->x_value_kind = rms ? 8 : 0;
  record->y_value_kind = GraphPrep_MembershipDigit(record);
}
void max_bar_captions(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record) {
  bar_captions(buffer, entry, record, false);
}
void rms_bar_captions(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record) {
  bar_captions(buffer, entry, record, true);
}

void day_bar_captions(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record) {
  GraphPrepFeeder feeder;
  GraphPrep_FeederRule(buffer, entry, record, &feeder);
  char quantity[64], title[sizeof record->title], extremes[64];
  quantity_message(record, quantity, sizeof quantity);
  GraphPrep_Format(title, sizeof title, "%s %s", quantity, feeder.text);
  // An empty feeder text leaves the blank of the format at the end. It has to go before the
  // harmonic suffix and the extremes are appended.
  Trim(title);
  Y_Beschriftung_Harmonische_Anfuegen(record, title, sizeof title);
  message(164, extremes, sizeof extremes);
  GraphPrep_Format(record->title, sizeof record->title, "%s - %s", title, extremes);
  message(165, record->x_title, sizeof record->x_title);
  GraphPrep_QuantityCaption(record, feeder, false, record->y_title, sizeof record->y_title);
  entry_name(entry, record);
  record->x_value_kind = 6;
  record->y_value_kind = GraphPrep_MembershipDigit(record);
}

void feeder_bar_captions(const InfoBuffer *, const InfoBufferEntry &entry, gr_prep_data *record) {
  char quantity[64], feeders[64];
  quantity_message(record, quantity, sizeof quantity);
  // Trimmed so that padding in the message does not end up before the dash.
  Trim(quantity);
  message(166, feeders, sizeof feeders);
  GraphPrep_Format(record->title, sizeof record->title, "%s - %s", quantity, feeders);
  message(167, record->x_title, sizeof record->x_title);
  quantity_caption(record, record->y_title, sizeof record->y_title);
  entry_name(entry, record);
  record->x_value_kind = 7;
  record->y_value_kind = GraphPrep_MembershipDigit(record);
}

// Message entries of the harmonic bar texts: [switch][mode] as {codes 0, 2
// and 4; codes 1 and 3}; 0 for none. Switches 5 and 6 (controls 10 and 9)
// belong to the RMS bars only.
struct BarMessage {
  int plain, paired;
};
const BarMessage kMaxBarTexts[4][3] = {
    {{71, 131}, {74, 133}, {77, 135}},
    {{72, 132}, {75, 134}, {78, 136}},
    {{80, 83}, {86, 89}, {0, 0}},
    {{81, 84}, {87, 90}, {0, 0}},
};
const BarMessage kRmsBarTexts[6][3] = {
    {{93, 115}, {96, 116}, {99, 118}},
    {{94, 119}, {97, 121}, {100, 122}},
    {{102, 105}, {108, 111}, {0, 0}},
    {{103, 106}, {109, 112}, {0, 0}},
    {{114, 114}, {117, 117}, {0, 0}},
    {{120, 120}, {123, 123}, {0, 0}},
};
// Control ids in the row order of the text tables: position s here belongs to row s there.
// Reordering one without the other would give a switch the wrong text.
const int kPlainSwitches[6] = {18, 11, 17, 12, 10, 9};
const int kPairedSwitches[6] = {20, 5, 19, 4, 10, 9};

}  // namespace

// Goes through all switches without stopping, so of several that are on, the last one with a text
// wins. With code 0, mode 1 and only control 11 on, the maximum bars find s = 1 and message 75;
// with code 1 the same row is reached through control 5 and gives 134.
void GraphPrep_HarmonicBarText(const InfoBuffer *buffer, bool rms, char *text, size_t size) {
  text[0] = '\0';
  const int code = messystemflag;
  const int mode = DataPrep_PanelValue(buffer, kModeControl);
  // Also keeps mode inside the three table columns. The text is already empty at this point, so
  // callers get a terminated string.
  if (code < 0 || code > 4 || mode < 0 || mode > 2) return;
  const bool paired = code == 1 || code == 3;
  // The table for the maximum bars has four rows, so the loop must not go on to switches 5 and 6
  // for them.
  const int switches = rms ? 6 : 4;
  for (int s = 0; s < switches; s++) {
    const int control = paired ? kPairedSwitches[s] : kPlainSwitches[s];
    if (DataPrep_PanelValue(buffer, control) != 1) continue;
    const BarMessage &m = rms ? kRmsBarTexts[s][mode] : kMaxBarTexts[s][mode];
    const int entry = paired ? m.paired : m.plain;
    // A switch without a text for this mode leaves the last one standing.
    if (entry) message(entry, text, size);
  }
}

int gr_prepFFTbar(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {plain<data_prepFFTbar>, 0, spectrum_captions, show(3, kPrepFFTbar, 1), false};
  return run(panel, buffer, selection, f);
}

namespace {
GraphPrepShow power_show(int kind) {
  GraphPrepShow how = show(3, kind, 1);
  how.display_last = 0;
  how.export_texts = GraphPrepShow::kTextsName;
  how.export_diagram_name = true;
  // Replaces the Kanal name that power_captions wrote with the padded title, and only once showing
  // has succeeded.
  how.after_success = title_as_name;
  return how;
}
GraphPrepShow sequence_show(int kind) {
  GraphPrepShow how = show(1, kind, 100);
  how.attribute_1 = 39;
  how.export_texts = GraphPrepShow::kTextsNameTwice;
  return how;
}
}  // namespace

int gr_prepFFTLeistung_real(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  // The argument 3 goes with the active captions and 4 with the reactive ones below; each pair has
  // to be changed together.
  BarFrontEnd f = {data_prepFFTLeistung, 3, active_power_captions, power_show(kPrepPowerReal), false};
  return run(panel, buffer, selection, f);
}
int gr_prepFFTLeistung_imag(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {data_prepFFTLeistung, 4, reactive_power_captions, power_show(kPrepPowerImag), false};
  return run(panel, buffer, selection, f);
}
int gr_prepSymetrBar_mitsyst(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  // The arguments are 28 for positive, 29 for negative and 27 for zero, which is not the order of
  // the kPrep values.
  BarFrontEnd f = {data_prepSymetrBar, 28, positive_captions, sequence_show(kPrepPositive), false};
  return run(panel, buffer, selection, f);
}
int gr_prepSymetrBar_gegensyst(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {data_prepSymetrBar, 29, negative_captions, sequence_show(kPrepNegative), false};
  return run(panel, buffer, selection, f);
}
int gr_prepSymetrBar_nullsyst(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {data_prepSymetrBar, 27, zero_captions, sequence_show(kPrepZero), false};
  return run(panel, buffer, selection, f);
}
int gr_prepMaxBar(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {plain<data_prepMaxBar>, 0, max_bar_captions, show(1, kPrepMaxBar, 100), false};
  return run(panel, buffer, selection, f);
}
int gr_prepRmsBar(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {plain<data_prepRmsBar>, 0, rms_bar_captions, show(1, kPrepRmsBar, 100), false};
  return run(panel, buffer, selection, f);
}
int gr_prepDAYBar(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  // The only front end here that ends on a failed preparation: a negative result gives 0 and no
  // diagram. Like the feeder bars, it is not an export item.
  BarFrontEnd f = {plain<data_prepDAYBar>, 0, day_bar_captions, show(1, kPrepDayBar, 102, false), true};
  return run(panel, buffer, selection, f);
}
int gr_prepAbgangBar(short panel, InfoBuffer *buffer, const uint16_t *selection) {
  BarFrontEnd f = {plain<data_prepAbgangBar>, 0, feeder_bar_captions, show(1, kPrepFeederBar, 103, false), false};
  return run(panel, buffer, selection, f);
}
