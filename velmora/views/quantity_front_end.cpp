/*
 * Gives the quantity panels their common steps: matching an entry by blank-padded name, checking a
 * selection, dimming controls, showing a graph, refreshing a buffer and attaching callbacks. The
 * functions keep no state of their own; buffer, panel and preparation function come in as
 * arguments. KeepCurrent() belongs ahead of the entry check and the drawing, since it may prepare
 * the buffer anew.
 */
#include "quantity_front_end.h"

#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "graph/graph_panel_format.h"

namespace {
enum { kNameColumns = 25 };
}

int FindPaddedEntry(const InfoBuffer *buffer, const char *name) {
  if (!buffer || !name) return -1;
  char padded[kNameColumns + 1];
  // Cuts as well as pads: "Hz" gets 23 blanks, while a 30-character name loses its last 5.
  std::snprintf(padded, sizeof padded, "%-25.25s", name);
  const int count = buffer->entry_count < kInfoBufferEntries ? buffer->entry_count : kInfoBufferEntries;
  for (int e = 1; e < count; e++)
    if (std::strncmp(buffer->entries[e].text, padded, kNameColumns) == 0) return e;
  return -1;
}

bool SelectedEntryDrawable(const InfoBuffer *buffer, unsigned index) {
  return buffer && index < static_cast<unsigned>(buffer->entry_count) && index < kInfoBufferEntries &&
         buffer->entries[index].text[0] != ' ' && buffer->entries[index].text[0] != '\0';
}

void ShowPreparedGraph(int graph) {
  if (graph < 0) graph = -graph;
  if (graph > 0) GraphPanelFormatierenUndAnzeigen(graph);
}

void DimControls(int panel, const int *controls, int count, int dimmed) {
  for (int i = 0; i < count; i++) SetCtrlAttribute(panel, controls[i], ATTR_DIMMED, dimmed);
}

int KeepCurrent(InfoBuffer *buffer, int (*prepare)(InfoBuffer *, int, double, double, int)) {
  if (!buffer) return -1;
  double begin = 0, end = 0;
  const int changed = compare_timepan(buffer, &begin, &end);
  if (changed != 0 || buffer->buffers_freed)
    return prepare(buffer, getActualFileType(), begin, end, 0) < 0 ? -1 : 0;
  return 0;
}

void BindSetPanel(int panel, const SetPanelBinding *bindings, int count) {
  if (panel <= 0) return;
  for (int i = 0; i < count; i++)
    for (int c = bindings[i].first; c <= bindings[i].last; c++) {
      void *bound = nullptr;
      // Skipping bound controls lets callers repeat this on each press; a control whose attribute
      // cannot be read is passed over too.
      if (GetCtrlAttribute(panel, c, ATTR_CALLBACK_FUNCTION_POINTER, &bound) < 0 || bound) continue;
      SetCtrlAttribute(panel, c, ATTR_CALLBACK_FUNCTION_POINTER, bindings[i].fn);
    }
}
