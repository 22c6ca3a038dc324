// What every graph front end shares: the record it owns for one call, the
// captions it forms from message texts (x-axis unit, harmonic number,
// interharmonic placeholder, feeder text, frequency), the interval text,
// the feeder mask of the export item and the icon graph panel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluation/info_buffer.h"
#include "graph/graph_records.h"

enum {
  kGraphPrepNameSize = 26,      // the entry's 25-character name and its terminator
  kGraphPrepUnitTextSize = 64,  // "[" and a message
  kGraphPrepFeeders = 12,
  kGraphPrepInterharmonicControl = 25,  // the evaluation panel's interharmonic switch
};

// printf into a fixed field, cut at size - 1: captions and names are made
// of message and entry texts of any length.
void GraphPrep_Format(char *field, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Which table of x-axis unit messages a time front end uses.
enum GraphPrepUnitTable { kUnitsTimeSeries = 0, kUnitsDigital = 1 };

// "[" and the unit message of the file-type kind; empty for kinds without a
// row (CUT, RTC, unassigned numbers).
void GraphPrep_XUnitText(GraphPrepUnitTable table, int fileTypeKind, char *text, size_t size);

// A zero-filled record with its defaults, the wait cursor on. Null when
// memory ran out (the cursor then stays off).
gr_prep_data *GraphPrep_Begin(void);
// Frees whatever arrays the record still holds (those handed to a diagram
// were taken out of it), then the record; the wait cursor off.
void GraphPrep_End(gr_prep_data *record);

// Buffer 0 as an axis of `count` doubles (at least one element allocated,
// so an empty axis is still an array); -1 when memory ran out.
int GraphPrep_AxisBuffer(gr_prep_data *record, long long count, int shown, int axisKind);

// How a front end hands its diagram over (steps 14 to 20 of every front
// end): the diagram's preparation kind and attributes 2 and 3, the buffers'
// id and whether they take the x and status arrays too, the state it sets,
// the graph kind, and the export item's kind and number.
struct GraphPrepShow {
  int prep_kind;
  int x_type, y_type;
  int buffer_id;
  bool full_buffers;    // ConstructorGraphBufferStruct: x and status arrays too
  bool icon_panel;      // the evaluation panel becomes the icon graph panel
  bool marker_and_harmonic;
  int graph_kind;
  int export_kind;
  int export_number;    // -1, or the weekday mask of day diagrams
  bool plain_export_name;  // diagram_name back to the entry's name before the export
  // The last of the buffers' three display ints (3, 0 and this one).
  int display_last = 1;
  bool set_attribute_1 = false;
  int attribute_1 = -1;
  bool export_item = true;
  // The export item's two texts: "" and "", the entry's name and "", or the name twice.
  enum ExportTexts { kTextsEmpty, kTextsName, kTextsNameTwice } export_texts = kTextsEmpty;
  // The export item carries diagram_name as it stands after the display
  // (the power spectra put their title there) instead of the entry's name.
  bool export_diagram_name = false;
  // Called with the diagram after it was created, before its buffers.
  void (*on_created)(graph_datastruct *diagram, const gr_prep_data *record) = nullptr;
  // Around graph_control: the phasor's default attributes.
  void (*before_display)(void) = nullptr;
  void (*after_display)(void) = nullptr;
  // After a successful display, before the export item.
  void (*after_success)(gr_prep_data *record) = nullptr;
};
// Builds the diagram from the record, shows it with graph_control and, when
// that returned a panel, adds the export item. The record is freed; the
// result is graph_control's (-1 when no diagram could be built).
int GraphPrep_Show(int panel, InfoBuffer *buffer, const uint16_t *selection, const InfoBufferEntry &entry,
                   gr_prep_data *record, const GraphPrepShow &how);

// The entry that the selection names, or null outside the buffer.
const InfoBufferEntry *GraphPrep_Entry(const InfoBuffer *buffer, const uint16_t *selection);
// The entry's 25-character name (blanks kept) and its first word.
void GraphPrep_EntryName(const InfoBufferEntry &entry, char name[kGraphPrepNameSize]);
void GraphPrep_FirstWord(const InfoBufferEntry &entry, char word[kGraphPrepNameSize]);

// The feeder rule of the feeder kinds (M4, RT4): the entry's first buffer
// caption is the feeder text; it stands for the quantity's message unless
// the feeder unit is a current ("A" before its "]"); a given feeder unit
// becomes the record's unit.
struct GraphPrepFeeder {
  char text[kInfoCaptionSize + 1];
  bool replaces_message;
};
void GraphPrep_FeederRule(const InfoBuffer *buffer, const InfoBufferEntry &entry, gr_prep_data *record,
                          GraphPrepFeeder *feeder);

// The quantity's caption: the feeder text or the message numbered
// text_id, the harmonic number, " (<f>Hz)" when asked and the record has a
// signal frequency, then " <unit>". Cut at size - 1.
void GraphPrep_QuantityCaption(const gr_prep_data *record, const GraphPrepFeeder &feeder, bool withFrequency,
                               char *caption, size_t size);

// The membership digit (first character of the membership text minus '0').
int GraphPrep_MembershipDigit(const gr_prep_data *record);

// Appends the record's harmonic number (two digits at least) when it is 0
// or more. `size` is the text's field; the result is cut there. 0.
int Y_Beschriftung_Harmonische_Anfuegen(const gr_prep_data *record, char *text, size_t size = 64);
// Replaces "#h#" in title, y and x caption by "ih" with the evaluation
// panel's interharmonic switch on, else by "h". 0.
int BeschriftungFuerInterHarmonischeErgaenzen(gr_prep_data *record, const InfoBuffer *buffer);
// The buffer's interval text into the diagram, ended after 19 characters.
void update_intervall(const InfoBuffer *buffer, graph_datastruct *diagram);
// Bit n set when feeder n belongs to the feeder sum (n = 0 .. 11).
int gr_prep_Abgaenge(void);
// The evaluation panel of the last time graph shown (0 before the first).
int get_icon_graphpanel(void);
void GraphPrep_SetIconGraphPanel(int panel);
// Kept for its callers; does nothing.
int buf_mem_alloc(void);
