// The records of the graph display: a diagram (graph_datastruct) with up to
// five data buffers, its selection, the graph panel that owns the diagrams,
// the module state, and the attribute accessors other subsystems use.
// Buffer 0 holds the x values; buffers 1 .. buffer_count - 1 the curves.
#pragma once

#include <cstdint>

#include "evaluation/info_buffer.h"

enum {
  kGraphBuffers = 5,
  kGraphChannels = 12,
  kGraphDiagramSlots = 301,
  kGraphZoomLevels = 21,
  kGraphColours = 20,
  kGraphFeeders = 12,
};

struct graph_datastruct;

// The arguments of a buffer's first plot call, kept to plot it again.
struct graph_plotrecord {
  int panel, graph;
  graph_datastruct *diagram;  // non-null: the record is filled
  int buffer;
  void *x, *y;
  uint32_t *status;
  int points, x_type, y_type, trace_style, point_style, line_style, point_frequency, colour, line_width;
};

struct graph_bufstruct {
  int id;
  int count;
  int element_size;
  void *values;       // owned
  double *x_values;   // owned
  uint32_t *status;   // owned
  int value_type;
  int arg_a, arg_b;
  int index;
  void *work;         // owned
  int x_offset;       // in buffer 0: the flag that some buffer has an offset
  int plot_handle;
  int tip_plot;
  int *segment_plots;  // owned
  int *segment_keys;   // owned
  int *flag_plots;     // owned
  int aux;
  char name[50];
  char unit[64];
};

struct graph_chanselstruct {
  int prep_kind;
  int16_t channels[kGraphChannels];
};

struct graph_datastruct {
  char name[30];
  int16_t file_type_kind;
  char tag_text[20];
  int attr[5];
  int feeder_sum_flags[kGraphFeeders];
  char text[260];
  graph_bufstruct buffers[kGraphBuffers];
  int buffer_count;
  double start_time;
  double end_time;
  double marker_time;
  char title[80];
  char x_title[50];
  char y_title[50];
  int x_value_kind;
  int y_value_kind;
  char x_unit[10];
  char y_unit[10];
  int harmonic_number;
  int interharmonic;
  graph_chanselstruct *chansel;  // owned
  graph_plotrecord plot_styles[kGraphBuffers];
  double buf_min[kGraphBuffers], buf_max[kGraphBuffers];
  double y_scale_factor, y_scale_offset;
  double x_data_min, x_data_max;
  double y_data_min, y_data_max;
  double y_range_min, y_range_max;
  int y_folded;
  int y_scaling_mode;
  int x_axis_kind;
  double x_label_step;
  int16_t x_fraction_flag;
  double x_time_divisor;
  int x_time_unit;
  int y_axis_kind;
  double y_label_step;
  int16_t y_plain_labels;
  int serial;  // set by graph_control: the diagram's number among all shown
};

struct graph_panelstruct {
  int panel;
  int time_absolute;
  int zoom_depth;
  int graph_kind;
  int diagram_count;
  int left_diagram;
  int right_diagram;
  int minmax_mode;
  int log_x;
  int style_switch_locked;
  int time_switch_locked;
  int log_x_active;
  int attr11;
  int table_layout;
  int flagging_hidden;
  graph_datastruct *diagrams[kGraphDiagramSlots];
  double start_time, end_time;
  double zoom_x_min[kGraphZoomLevels], zoom_x_max[kGraphZoomLevels];
  double zoom_y_min[kGraphZoomLevels], zoom_y_max[kGraphZoomLevels];
  double reference_time;
  // Plots of the grid and auxiliary lines: growing, zero-terminated lists
  // (null: none yet), owned.
  int *x_grid_plots, *y_grid_plots, *aux_plots;
  int menu_bar;
  double x_default_min, x_default_max;
  int generic_event;
  int colour_index;
  int cursor_marks[4];
  double stored_time;
};

// The graph display's one module state.
struct GraphModuleState {
  // [0] tool panel, [1] replace target, [2] add target, [3] online add target.
  int icon_graphpanel[4];
  int default_attributes[6];  // ids 6, 7, 8, 9, 11, 12
  double x_default_min, x_default_max, y_default_min, y_default_max;
  double reference_time;
  double cmTriggerTimeIniValue;
  int cmFlaggingMarker_LineWidth;
  int cmTriggerTime_LineWidth;
  int m_DisplayPlots;
  int m_DefaultFlaggingFarben;
  int m_DefaultDiagrammFarben[kGraphColours];
  int m_DefaultDiagrammStrichStaerken[kGraphColours];
  int m_AktuelleDiagrammFarben[kGraphColours];
  int m_AktuelleDiagrammStrichStarken[kGraphColours];
  int cursor_point_style, cursor1_colour, cursor2_colour;
  graph_panelstruct *Zoom_Datastruct_vector;
  int next_serial;
  // The flagging markers' colour (the saved one once the colours are read).
  int m_AktuelleFlaggingFarben;
};
extern GraphModuleState graph_state;
// Back to the start values (program start; tests).
void GraphState_Reset(void);

graph_datastruct *constructor_graph_datastruct(int lastIndex, int xType, int yType, int prepKind,
                                               const int16_t *channels, int fileTypeKind);
int constructor_graph_bufstruct(graph_datastruct *diagram, int i, int id, int count, int elementSize, void *values,
                                int valueType, int argA, int argB, int index, int aux, const char *name,
                                const char *unit);
int ConstructorGraphBufferStruct(graph_datastruct *diagram, const gr_prep_data *record, int i, int id, int valueType,
                                 int argA, int argB, int index, int aux, const char *name, const char *unit);
// Frees the diagram with every array it owns; null does nothing.
void graph_free_diagram(graph_datastruct *diagram);

int SetGraphDatastrAttribute(graph_datastruct *diagram, int id, const void *value);
// Attribute of diagram n of a graph panel; -1 (output untouched) for a
// panel that is not a graph panel or a diagram it does not have.
int GetGraphDatastrAttribute(int panel, int n, int id, void *out);
// Attribute of a graph panel (ids 0-13 ints, 100 the first diagram's
// preparation kind, 109 the phasor reference time, a double).
int GetGraphAttribute(int panel, int id, void *out);
int SetGraphBuffer_X_Offset(graph_datastruct *diagram, int i, int offset);
int SetGraphDefaultAttribute(int id, int value);
int SetGraphXAxisDefaultScalingMode(int mode, double min, double max);
int SetGraphYAxisDefaultScalingMode(int mode, double min, double max);
void Property_SetActiveGraphReferenzTime(double time);
double Property_GetActiveGraphReferenzTime(void);
int GetActiveGraphPanel(void);
int SetGenericGraphEventToLeftDoubleClick(int panel);

// Appends a plot to a zero-terminated list (grown as needed); 0, -1 when
// memory ran out. Frees a list.
int graph_plotlist_add(int **list, int plot);
void graph_plotlist_free(int **list);
