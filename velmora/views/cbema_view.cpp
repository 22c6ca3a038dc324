#include "cbema_view.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/cbema_prep.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/file_type_chooser.h"
#include "event_graph_prep.h"
#include "graph/graph_control.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_records.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"

namespace {

// Entry of a kind: the first from 1 up whose name begins with it.
int kind_entry(const InfoBuffer *buffer, const char *kind) {
  const size_t n = std::strlen(kind);
  for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++)
    if (std::strncmp(buffer->entries[e].text, kind, n) == 0) return e;
  return -1;
}

void free_buffer(InfoBuffer *buffer) {
  for (int e = 0; e < buffer->entry_count && e < kInfoBufferEntries; e++)
    for (int s = 0; s < buffer->entries[e].slot_count && s < kInfoBufferSlots; s++)
      freeNULL(&buffer->entries[e].slots[s].data);
  std::free(buffer);
}

void point_defaults(int value) {
  for (int id : {7, 8, 9}) SetGraphDefaultAttribute(id, value);
}

}  // namespace

int cbema(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  double begin = 0, end = 0;
  Get_FileTypePanel_Cursor_Pos(&begin, &end);
  auto *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  // cbema_prep frees the buffer when it fails.
  if (!buffer || cbema_prep(buffer, getActualFileType(), begin, end) != 0) {
    SetWaitCursor(0);
    return 0;
  }
  point_defaults(1);
  int panel = 0;
  for (const char *kind : kCbemaKindNames) {
    const int e = kind_entry(buffer, kind);
    if (e < 0) continue;
    const uint16_t entry = static_cast<uint16_t>(e);
    int addPlots = 0;  // the view locks the button off, so the earlier value is not restored
    const int result = gr_prep_ereign(0, buffer, &entry, &addPlots);
    if (result != 0) panel = result < 0 ? -result : result;
  }
  if (panel > 0) {
    int active = 0;
    // Without the key the display draws the ANSI lines: the title says so.
    if (get_int("active_cbema", 1, &active) != 0) active = 0;
    SetPanelAttribute(panel, ATTR_TITLE, LRST(active == 0 ? 14.002f : 14.001f));
    SetCtrlVal(panel, kGrAddPlots, 0);
    GraphPanel_OnOFF_Control_GRPANEL_ADD(panel, kGrAddPlots, 1);
    add_plot(panel, kGrAddPlots, EVENT_COMMIT, nullptr, 0, 0);
    GraphPanelFormatierenUndAnzeigen(panel);
  }
  free_buffer(buffer);
  point_defaults(0);
  SetWaitCursor(0);
  return 0;
}

void CbemaView_Register(void) {
  static const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(cbema)};
  cvi_register_callbacks(callbacks, 1);
  // The file-type choice presses the recorded event set's CBEMA button too.
  static const EvalForwardRow rows[] = {{8, "cbema", cbema, nullptr, nullptr, nullptr, nullptr, nullptr}};
  EvalForward_Register(rows, 1);
}
