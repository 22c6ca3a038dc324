// The level-time export of a graph panel: "TmpData.txt" (identification,
// description, span and one legend line per diagram, cells separated by
// "@") and "TmpPicture.bmp" (the graph on white) in the export settings'
// "TempPath" folder, for the Word export macro and the printout.
#pragma once

#include <string>

// 0; -1 for a panel that is not a graph panel, or when "TmpData.txt" cannot
// be written (a message says so and no stale file is left).
int PegelZeitDiagramExportieren(int panel, int graph, int width);
// The text of "TmpData.txt" with line feeds (empty for a foreign panel).
std::string LevelTimeExport_Text(int panel);
// The description lines of the text from a definition's description
// (carriage returns dropped, "\\n" pairs as line ends, at most ten lines).
std::string LevelTimeExport_DescriptionLines(const char *description);
