// The user's input into the model: what a person's keys and mouse do on
// panels, controls, menu bars, graphs, tables, list and text boxes, posted
// as the user's events (they run on the next pump). The display's windows
// pass a person's input through these, the test driver plays the user with
// them. Coordinates are panel pixels.
#pragma once

// Posting as the user: refused with UIENotModalTarget when a modal popup
// other than the target (or its parent) is up. Events run on the next pump.
int cvi_input_post(int panel, int control, int event, int eventData1, int eventData2);
int cvi_input_post_panel(int panel, int event, int eventData1, int eventData2);
int cvi_input_commit(int panel, int control);
// The user changes a value: new value, value changed, commit.
int cvi_input_set_and_commit(int panel, int control, int value);
int cvi_input_set_and_commit(int panel, int control, double value);
int cvi_input_set_and_commit(int panel, int control, const char *value);
// The user picks a list item / ticks a check-list item: value changed, commit.
int cvi_input_select_index(int panel, int control, int index);
int cvi_input_check_item(int panel, int control, int index, int checked);
int cvi_input_click(int panel, int control, int y, int x);        // left click at panel coordinates
int cvi_input_double_click(int panel, int control, int y, int x);
int cvi_input_key(int panel, int keyCode);  // to the panel's active control
int cvi_input_type(int panel, const char *text);
int cvi_input_close(int panel);  // close box of the panel
// The user brings a panel to the front: lost focus to the panel active until
// now, got focus to this one.
int cvi_input_activate_panel(int panel);
// The user drags a child panel by its title bar to this place of its
// parent's client area: kept inside what the parent shows; refused
// (UIEItemDimmed) for a panel that is not movable. The panel's callback gets
// the move event when the drag ends: the caller posts it then.
int cvi_input_move_panel(int panel, int top, int left);
int cvi_input_mouse_move(int panel, int y, int x);
int cvi_input_mouse_button(int panel, int left, int y, int x);  // 1 = pressed, 0 = released
// The user opens the menu bar (a click on one of its menus): its dimmer
// runs, once for the open. The user chooses an item of the open bar:
// refused (UIEItemDimmed) when it or a menu or item above it is dimmed.
// A pick is both.
int cvi_input_menu_open(int menuBar);
int cvi_input_menu_choose(int menuBar, int menuItem);
int cvi_input_menu_pick(int menuBar, int menuItem);

// The mouse on graphs, tables, list boxes and text boxes.
// Press in the plot area moves the active cursor there (value changed); drag
// moves it on (value changed per move); the release sends commit. A graph in
// indicator mode or a fixed cursor does not move.
int cvi_input_graph_press(int panel, int graph, int y, int x);
int cvi_input_graph_drag(int panel, int graph, int y, int x);
int cvi_input_graph_release(int panel, int graph, int y, int x);

// Press on a cell makes it active and selects it; dragging extends the
// selection (readable during the extended mouse events); release ends it.
// Press on a scroll bar pages the rows or columns beside the thumb, or takes
// the thumb, which a drag then moves.
int cvi_input_table_press(int panel, int table, int y, int x);
int cvi_input_table_drag(int panel, int table, int y, int x);
int cvi_input_table_release(int panel, int table, int y, int x);

// Press on a row of a list box selects it (value changed, commit), on a line
// of a text box puts the caret at its start; press on the scroll bar pages
// the rows above or below the thumb, or takes the thumb, which a drag then
// moves; release lets go.
int cvi_input_list_press(int panel, int control, int y, int x);
int cvi_input_list_drag(int panel, int control, int y, int x);
int cvi_input_list_release(int panel, int control, int y, int x);

// The wheel over a list box, text box or table turns its rows, three a notch
// (positive: towards the end), or across (a text box's columns, eight a
// notch): 1 when the control holds more than it shows that way (the wheel is
// its), 0 when it does not (the wheel goes on to the panel under it).
int cvi_input_wheel(int panel, int control, int notches, int across = 0);
