// The Word export of the active diagram: the level-time export, then Word
// with the macro document "WordExport.doc" that picks the files up.
#pragma once

// Tool panel button 16 (also the main menu's graph entry): exports the
// active graph panel on a commit; 0.
int print_html(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The graph panel's popup menu: item 23 exports the panel with Word.
void html_graph_menu(int menuBar, int menuItem, void *callbackData, int panel);
// Exports the panel; mode 16 starts Word. 0, or -1 when the export failed.
int html_tabel(int panel, int graph, int mode);
// The document Word opens: "WordExport.doc" in the export settings'
// "Export_CommonMakroPath", or in the program folder when that is empty.
void WordExport_DocumentPath(char *path);
