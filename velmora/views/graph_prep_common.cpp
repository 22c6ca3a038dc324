/*
 * Carries a diagram's preparation record from allocation to release and turns it into a displayed
 * diagram and, where asked, an export item. A front end opens the record, fills it, forms its
 * captions here from message and entry texts, and passes it to the common hand-over, which frees
 * it on success and failure alike. Ownership moves one buffer at a time: a pointer given to the
 * diagram is cleared in the record, so the final release frees just what stayed behind. The icon
 * graph panel is the one state kept here between calls.
 */
#include "graph_prep_common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/data_prep_common.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "export_recording.h"
#include "graph/graph_control.h"
#include "shell/custom_memory.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"

namespace {

enum { kKindM4 = 11, kKindRT4 = 17 };

// Unit messages of the time axis by file-type kind (entry numbers of
// section 6); 0 where the kind has none.
struct UnitRow {
  int kind;
  int timeSeries;
  int digital;
};
const UnitRow kUnitRows[] = {
    {0, 6, 23},   {1, 7, 24},   {2, 8, 25},   {3, 9, 26},    {5, 10, 27},   {6, 11, 28},  {7, 12, 29},
    {8, 14, 31},  {9, 13, 30},  {11, 18, 35}, {12, 15, 32},  {13, 16, 33},  {17, 19, 36},
};

// GraphPrep_Show changes this just for diagrams with icon_panel set; the others leave the earlier
// panel in place.
int g_iconGraphPanel = 0;

}  // namespace

void GraphPrep_Format(char *field, size_t size, const char *format, ...) {
  if (!field || size == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(field, size, format, args);
  va_end(args);
}

// The bracket stays open, as the caller's format adds the "]". Kind 11 gives message 18 from the
// time-series column and 35 from the digital one. The text is emptied first, so a kind without a
// row, such as 4, leaves no old characters behind.
void GraphPrep_XUnitText(GraphPrepUnitTable table, int fileTypeKind, char *text, size_t size) {
  if (!text || size == 0) return;
  text[0] = '\0';
  for (const UnitRow &row : kUnitRows) {
    if (row.kind != fileTypeKind) continue;
    std::snprintf(text, size, "[%s", LRS(6, table == kUnitsDigital ? row.digital : row.timeSeries));
    return;
  }
}

gr_prep_data *GraphPrep_Begin(void) {
  // The zero fill matters beyond the defaults: GraphPrep_End passes array slots to free whether or
  // not a curve was set, so an unused slot has to be null.
  auto *record = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  if (!record) return nullptr;
  SetWaitCursor(1);
  ini_gr_prep_data(record);
  return record;
}

void GraphPrep_End(gr_prep_data *record) {
  if (record) {
    for (int i = 0; i < kPrepCurves; i++) {
      std::free(record->values[i]);
      std::free(record->times[i]);
      std::free(record->status[i]);
    }
    std::free(record);
  }
  SetWaitCursor(0);
}

// Just selection[0] picks the entry. The result points into the buffer itself and is valid no
// longer than the buffer is.
const InfoBufferEntry *GraphPrep_Entry(const InfoBuffer *buffer, const uint16_t *selection) {
  if (!buffer || !selection) return nullptr;
  const int e = DataPrep_Entry(buffer, selection[0]);
  return e < 0 ? nullptr : &buffer->entries[e];
}

void GraphPrep_EntryName(const InfoBufferEntry &entry, char name[kGraphPrepNameSize]) {
  // The entry's text need not be terminated within its field, so the length search is bounded at
  // 25 and the copy is ended by hand.
  const size_t n = strnlen(entry.text, kGraphPrepNameSize - 1);
  std::memcpy(name, entry.text, n);
  name[n] = '\0';
}

void GraphPrep_FirstWord(const InfoBufferEntry &entry, char word[kGraphPrepNameSize]) {
  GraphPrep_EntryName(entry, word);
  // "U L1" becomes "U"; a name that starts with a blank becomes an empty word.
  char *blank = std::strchr(word, ' ');
  if (blank) *blank = '\0';
}

// Must run before GraphPrep_QuantityCaption, which prints the unit that may be replaced here. The
// text is filled for both feeder kinds even when it does not stand for the message, because the
// probability title uses it in either case. Without a feeder unit the record keeps its own unit
// and the message stays.
void GraphPrep_FeederRule(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record,
                          GraphPrepFeeder *feeder) {
  feeder->text[0] = '\0';
  feeder->replaces_message = false;
  if (buffer->file_type_kind != kKindM4 && buffer->file_type_kind != kKindRT4) return;
  const size_t n = strnlen(entry.buffer_captions[0], kInfoCaptionSize);
  std::memcpy(feeder->text, entry.buffer_captions[0], n);
  feeder->text[n] = '\0';
  char unit[kInfoFeederUnitSize + 1];
  const size_t u = strnlen(entry.feeder_unit, kInfoFeederUnitSize);
  std::memcpy(unit, entry.feeder_unit, u);
  unit[u] = '\0';
  if (unit[0] == '\0') return;
  // "[V]" lets the feeder text replace the message, "[kA]" does not. A unit without "]" does not
  // either, yet it is still copied to the record. The comparison with the start of the text keeps
  // bracket[-1] inside the array when "]" comes first.
  const char *bracket = std::strchr(unit, ']');
  // A current keeps the quantity's own text: the feeder caption names a voltage.
  if (bracket && (bracket == unit || bracket[-1] != 'A')) feeder->replaces_message = true;
  CopyText(record->unit, sizeof record->unit, unit);
}

void GraphPrep_QuantityCaption(const gr_prep_data *record, const GraphPrepFeeder &feeder, bool withFrequency,
                               char *caption, size_t size) {
  char text[64];
  // The pieces are added in display order, and the harmonic number follows without a blank: "U",
  // order 5, no frequency and unit "[V]" give "U05 [V]".
  CopyText(text, sizeof text, feeder.replaces_message ? feeder.text : LRST(static_cast<float>(record->text_id)));
  Y_Beschriftung_Harmonische_Anfuegen(record, text, sizeof text);
  if (withFrequency && record->frequency != 0.0f) {
    char frequency[128] = "";
    ConvertFloatToString(record->frequency, -99999.0, frequency);
    char with[64];
    GraphPrep_Format(with, sizeof with, "%s (%sHz)", text, frequency);
    CopyText(text, sizeof text, with);
  }
  GraphPrep_Format(caption, size, "%s %s", text, record->unit);
}

// A text starting with '3' gives 3. There is no range check, so the first character has to be a
// digit for a result from 0 to 9.
int GraphPrep_MembershipDigit(const gr_prep_data *record) { return record->y_kind_text[0] - '0'; }

int Y_Beschriftung_Harmonische_Anfuegen(const gr_prep_data *record, char *text, size_t size) {
  // A negative number means no harmonic and leaves the text alone. Zero is an order like the
  // others: 0 appends "00", 7 appends "07", 12 appends "12".
  if (!record || !text || size == 0 || record->harmonic_number < 0) return 0;
  char number[16];
  std::snprintf(number, sizeof number, record->harmonic_number < 10 ? "0%d" : "%d", record->harmonic_number);
  // With the search stopped at size - 1, the room left for the number is at least one byte even
  // when the field is already full.
  const size_t used = strnlen(text, size - 1);
  text[used] = '\0';
  CopyText(text + used, size - used, number);
  return 0;
}

// The placeholder can arrive with a message text, so this has to follow the forming of the
// captions; GraphPrep_Show calls it before graph_control reads them.
int BeschriftungFuerInterHarmonischeErgaenzen(gr_prep_data *record, const InfoBuffer *buffer) {
  if (!record) return 0;
  // "ih" is shorter than the placeholder, so the fields never grow.
  const char *label = DataPrep_PanelValue(buffer, kGraphPrepInterharmonicControl) ? "ih" : "h";
  Replace(record->title, "#h#", label);
  Replace(record->y_title, "#h#", label);
  Replace(record->x_title, "#h#", label);
  return 0;
}

void update_intervall(const InfoBuffer *buffer, graph_datastruct *diagram) {
  if (!buffer || !diagram) return;
  static_assert(sizeof diagram->tag_text == sizeof buffer->diagram_text, "interval texts of one size");
  std::memcpy(diagram->tag_text, buffer->diagram_text, sizeof diagram->tag_text);
  diagram->tag_text[19] = '\0';
}

int gr_prep_Abgaenge(void) {
  int mask = 0;
  // Counting down with a shift per step leaves feeder 0 in bit 0: feeders 0 and 3 in the sum give
  // 1 + 8 = 9.
  for (int feeder = kGraphPrepFeeders - 1; feeder >= 0; feeder--) {
    mask <<= 1;
    if (get_summe_abgang(feeder)) mask += 1;
  }
  return mask;
}

int get_icon_graphpanel(void) { return g_iconGraphPanel; }
void GraphPrep_SetIconGraphPanel(int panel) { g_iconGraphPanel = panel; }
int buf_mem_alloc(void) { return 0; }

int GraphPrep_AxisBuffer(gr_prep_data *record, long long count, int shown, int axisKind) {
  if (count < 1) count = 1;
  // At 8 bytes per double the limit is 268435455 elements, which keeps the byte size within a
  // signed 32-bit range. On -1 the record is not freed here; the caller has to end it.
  if (count > 0x7fffffffLL / static_cast<long long>(sizeof(double))) return -1;
  auto *axis = static_cast<double *>(callocmy(static_cast<unsigned>(count), sizeof(double)));
  if (!axis) return -1;
  DataPrep_SetCurve(record, 0, axis, shown, sizeof(double));
  record->x_axis_kind = static_cast<uint16_t>(axisKind);
  return 0;
}

// Takes the record over: it is freed on both return paths, so a caller must not touch it
// afterwards.
int GraphPrep_Show(int panel, InfoBuffer *buffer, const uint16_t *selection, const InfoBufferEntry &entry,
                   gr_prep_data *record, const GraphPrepShow &how) {
  int buffers = record->curve_count;
  if (buffers > kPrepCurves) buffers = kPrepCurves;
  if (buffers < 0) buffers = 0;
  // The first argument is the highest buffer index, not the count: three curves pass 2, none pass
  // -1.
  graph_datastruct *diagram = constructor_graph_datastruct(buffers - 1, how.x_type, how.y_type, how.prep_kind,
                                                           reinterpret_cast<const int16_t *>(selection),
                                                           record->file_type_kind);
  if (!diagram) {
    GraphPrep_End(record);
    return -1;
  }
  if (how.on_created) how.on_created(diagram, record);
  update_intervall(buffer, diagram);
  char name[kGraphPrepNameSize];
  GraphPrep_EntryName(entry, name);
  for (int i = 0; i < buffers; i++) {
    const char *caption = i < kInfoCaptions ? entry.buffer_captions[i] : "";
    char captionText[kInfoCaptionSize + 1];
    const size_t n = strnlen(caption, kInfoCaptionSize);
    std::memcpy(captionText, caption, n);
    captionText[n] = '\0';
    // Asked anew per buffer: the set is the evaluation's current one at each step.
    const int set = get_evaluation_set_actual();
    // The full form takes the curve's x and status arrays from the record, so their slots are
    // cleared as well. The short form passes values alone; x and status arrays stay with the
    // record and are freed by GraphPrep_End.
    if (how.full_buffers) {
      ConstructorGraphBufferStruct(diagram, record, i, how.buffer_id, 3, 0, how.display_last, i, set, name,
                                   captionText);
      record->times[i] = nullptr;
      record->status[i] = nullptr;
    } else {
      constructor_graph_bufstruct(diagram, i, how.buffer_id, record->count[i], record->element_size[i],
                                  record->values[i], 3, 0, how.display_last, i, set, name, captionText);
    }
    // The diagram owns the arrays it took from here on.
    record->values[i] = nullptr;
  }
  const int membership = entry.y_unit;
  SetGraphDatastrAttribute(diagram, 0, &membership);
  char defFile[kDefFileNameSize] = "";
  get_active_deffilename(defFile);
  // Each attribute call clears the diagram's text: the file name goes last.
  if (how.set_attribute_1) SetGraphDatastrAttribute(diagram, 1, &how.attribute_1);
  SetGraphDatastrAttribute(diagram, 103, defFile);
  if (how.icon_panel) GraphPrep_SetIconGraphPanel(buffer->eval_panel);
  if (how.marker_and_harmonic) {
    diagram->marker_time = buffer->event_time;
    record->event_time = buffer->event_time;
    diagram->harmonic_number = record->harmonic_number;
    diagram->interharmonic = record->interharmonic;
  }
  BeschriftungFuerInterHarmonischeErgaenzen(record, buffer);
  // From here the diagram is the graph module's, also when it refuses it
  // (it keeps it until its next call): it is never freed here.
  if (how.before_display) how.before_display();
  const int result = graph_control(record->graph_name, diagram, panel, how.graph_kind, record->title,
                                   record->x_title, record->y_title, record->x_value_kind, record->y_value_kind,
                                   record->x_start, record->x_end);
  // Runs whatever graph_control returned, so that defaults set by before_display do not stay on
  // after a refused diagram.
  if (how.after_display) how.after_display();
  if (result > 0) {
    // The display has already received the longer name, so resetting it affects just what follows.
    // It comes before after_success, which may therefore store another name for the export item to
    // pick up through export_diagram_name.
    if (how.plain_export_name) CopyText(record->graph_name, sizeof record->graph_name, name);
    if (how.after_success) how.after_success(record);
    if (how.export_item) {
      const char *text1 = how.export_texts == GraphPrepShow::kTextsEmpty ? "" : name;
      const char *text2 = how.export_texts == GraphPrepShow::kTextsNameTwice ? name : "";
      ExportRecording_Add(diagram, record, buffer, get_evaluation_set_actual(), how.export_kind,
                          how.export_diagram_name ? record->graph_name : name, text1, text2,
                          static_cast<short>(entry.slot_count), how.export_number, gr_prep_Abgaenge());
    }
  }
  GraphPrep_End(record);
  return result;
}
