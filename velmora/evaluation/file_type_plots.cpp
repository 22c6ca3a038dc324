// The time spans of a chooser's file types: one fat line per record group of
// a kind's index, in the kind's band of the time graph.
#include <cstring>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "file_type_chooser.h"
#include "index_dat.h"
#include "shell/custom_memory.h"

namespace {
FileTypeButtonsRefresh g_buttonsRefresh = nullptr;
// Scales the fraction word to a part of a second below one; 2147483648 becomes 0.5.
const double kFractionSeconds = 1.0 / 4294967296.0;  // 2^-32 exactly
const int kPlotListStep = 100;

int **plot_list(FileTypeChoose *chooser, int side, int kind) {
  return side == 0 ? &chooser->sourcePlots[kind] : &chooser->targetPlots[kind];
}

// Element 0 of a list holds the number of plots and the handles follow from element 1, so the loop
// includes its upper bound. A null list means nothing is drawn.
void delete_plots(int panel, int graph, int **list) {
  if (!*list) return;
  for (int i = 1; i <= (*list)[0]; i++) DeleteGraphPlot(panel, graph, (*list)[i], VAL_NO_DRAW);
  freeNULL(list);
}

// Returns -1 for a kind the chooser does not show, which redraw_kind takes as nothing to do.
int row_of(const FileTypeChoose *chooser, int kind) {
  for (int row = 0; row < chooser->fileTypeCount && row < kFileTypeKinds; row++)
    if (chooser->rowKinds[row] == kind) return row;
  return -1;
}

FileTypeChoose *chooser_of(int panel) {
  void *data = nullptr;
  if (panel <= 0 || GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<FileTypeChoose *>(data);
}

double seconds_of(unsigned seconds, unsigned fraction, bool withFraction) {
  return seconds + (withFraction ? fraction * kFractionSeconds : 0.0);
}

// Clears and redraws one kind of one side; the graph's refresh is the caller's.
void redraw_kind(FileTypeChoose *chooser, int graph, int kind, IndexDat *index, int side, int colour, int offset) {
  // A kind without a row returns before the deletion, so plots it already has stay as they are.
  int row = row_of(chooser, kind);
  if (row < 0) return;
  // Must come before Display_Time, which frees the stored list without deleting its plots from the
  // graph; their handles would be lost.
  delete_plots(chooser->panel, graph, plot_list(chooser, side, kind));
  Display_Time(chooser->panel, graph, index, kind, row, side, colour, offset);
}
}  // namespace

void FileTypeChooser_SetButtonsRefresh(FileTypeButtonsRefresh refresh) { g_buttonsRefresh = refresh; }

// Draws the groups and stores their handles with the chooser. Only a wrong side gives -1; a
// missing chooser, index or kind returns 0 with nothing drawn.
int Display_Time(int panel, int graph, IndexDat *index, int kind, int row, int side, int colour, int offset) {
  if (side != 0 && side != 1) return -1;
  FileTypeChoose *chooser = chooser_of(panel);
  const IndexDatKind *slot = index && kind >= 0 && kind < kFileTypeKinds ? index->kind[kind] : nullptr;
  if (!chooser || !slot || !slot->entries) return 0;
  // With an empty version string the fraction words are ignored and the spans fall on whole
  // seconds.
  bool withFraction = slot->version[0] != 0;
  int capacity = kPlotListStep, count = 0;
  int *plots = static_cast<int *>(callocmy(static_cast<unsigned>(capacity + 1), sizeof(int)));
  if (!plots) return 0;
  // Each row is 100 units high: row 2 with offset 30 draws at 230.
  double height = offset + 100.0 * row;
  // The table has no count; an entry with a negative group ends it.
  for (const IndexDatEntry *e = slot->entries; e->group >= 0; e++) {
    double x[2] = {seconds_of(e->begin, e->begin_fraction, withFraction),
                   seconds_of(e->end, e->end_fraction, withFraction)};
    double y[2] = {height, height};
    int plot = PlotXY(panel, graph, x, y, 2, VAL_DOUBLE, VAL_DOUBLE, VAL_FAT_LINE, VAL_NO_POINT, VAL_SOLID, 1, colour);
    if (plot < 0) continue;
    // The 101st plot finds the list full, and the capacity goes from 100 to 200 handles plus the
    // count element.
    if (count == capacity) {
      capacity += kPlotListStep;
      auto *grown = static_cast<int *>(callocmy(static_cast<unsigned>(capacity + 1), sizeof(int)));
      if (!grown) {
        // A plot that is not in the list could not be deleted later, so it is removed at once; the
        // ones already listed are kept.
        DeleteGraphPlot(panel, graph, plot, VAL_NO_DRAW);
        break;
      }
      std::memcpy(grown, plots, sizeof(int) * static_cast<size_t>(count + 1));
      freeNULL(&plots);
      plots = grown;
    }
    plots[++count] = plot;
  }
  if (count == 0) {
    freeNULL(&plots);
    return 0;
  }
  plots[0] = count;
  int **list = plot_list(chooser, side, kind);
  freeNULL(list);
  *list = plots;
  return 0;
}

int UpdateOneFileTypePanelPlots(int panel, int graph, int kind, IndexDat *index, int side, int colour, int offset) {
  if (side != 0 && side != 1) return -1;
  FileTypeChoose *chooser = chooser_of(panel);
  if (!chooser || kind < 0 || kind >= kFileTypeKinds) return 0;
  // Refreshing is off during the deletions and new plots, so the graph is not redrawn for each of
  // them.
  SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
  redraw_kind(chooser, graph, kind, index, side, colour, offset);
  SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 1);
  return 0;
}

int UpdateAllFileTypePanelPlots(int panel, int graph, IndexDat *index, int side, int colour, int offset) {
  if (side != 0 && side != 1) return -1;
  FileTypeChoose *chooser = chooser_of(panel);
  if (!chooser) return 0;
  SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
  // With a null index this clears the shown kinds, since Display_Time then adds nothing.
  for (int kind = 0; kind < kFileTypeKinds; kind++) redraw_kind(chooser, graph, kind, index, side, colour, offset);
  SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 1);
  if (side == 0 && g_buttonsRefresh && FileTypeChooser_Current()) g_buttonsRefresh(FileTypeChooser_Current()->panel, 1);
  return 0;
}
