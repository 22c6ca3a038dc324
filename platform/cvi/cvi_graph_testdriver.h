// Test driver of the graph controls: the user's mouse on a graph (cursors),
// on a table (selection by dragging), on a list box or a text box (rows and
// scroll bar) and the wheel over them. Coordinates are panel pixels.
#pragma once

// Press in the plot area moves the active cursor there (value changed); drag
// moves it on (value changed per move); the release sends commit. A graph in
// indicator mode or a fixed cursor does not move.
int cvi_test_graph_press(int panel, int graph, int y, int x);
int cvi_test_graph_drag(int panel, int graph, int y, int x);
int cvi_test_graph_release(int panel, int graph, int y, int x);

// Press on a cell makes it active and selects it; dragging extends the
// selection (readable during the extended mouse events); release ends it.
// Press on a scroll bar pages the rows or columns beside the thumb, or takes
// the thumb, which a drag then moves.
int cvi_test_table_press(int panel, int table, int y, int x);
int cvi_test_table_drag(int panel, int table, int y, int x);
int cvi_test_table_release(int panel, int table, int y, int x);

// Press on a row of a list box selects it (value changed, commit), on a line
// of a text box puts the caret at its start; press on the scroll bar pages
// the rows above or below the thumb, or takes the thumb, which a drag then
// moves; release lets go.
int cvi_test_list_press(int panel, int control, int y, int x);
int cvi_test_list_drag(int panel, int control, int y, int x);
int cvi_test_list_release(int panel, int control, int y, int x);

// The wheel over a list box, text box or table turns its rows, three a notch
// (positive: towards the end), or across (a text box's columns, eight a
// notch): 1 when the control holds more than it shows that way (the wheel is
// its), 0 when it does not (the wheel goes on to the panel under it).
int cvi_test_wheel(int panel, int control, int notches, int across = 0);
