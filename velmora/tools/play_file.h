// The play file of the player: a person's steps on the program, one a line.
//
//   # a comment (also after a step)
//   menu <menu> <item> [<sub item>]   pick on the main window's menu bar: the
//                                     menu clicked (the bar opens, its dimmer
//                                     runs), then each item read on the menus
//                                     as they show and clicked, once each
//   menu <panel> <menu> <item> ...    pick on the menu bar of that panel
//   set <panel> <control> <value>     type a value over the field's text
//                                     (a text field's selected by Ctrl+A)
//                                     and take it with Enter
//   type <panel> <control> <text>     type the text into the control, key by
//                                     key (password fields take only keys)
//   key <panel> <control> <key>       press Enter, Tab or Escape in the control,
//                                     or a key that moves through its lines:
//                                     Up, Down, PageUp, PageDown, Ctrl+Home,
//                                     Ctrl+End
//   scroll <panel> <control> bar|wheel  scroll a text box or list to its last
//                                     line: its scroll bar pressed below the
//                                     thumb, or the wheel turned over it (a
//                                     table to its last row: the wheel)
//   last <panel> <control> <file.png> the control's last line (a table's last
//                                     row) as the screen shows it: the X
//                                     screen grabbed into the file shows the
//                                     line where the program draws it
//   title <panel> <dy> <dx>           a window inside the main window taken by
//                                     its title bar and dragged dy, dx pixels
//                                     (0 0: a click); it comes to the front,
//                                     moved as far as the area lets it
//   check <file.png>                  the X screen grabbed into the file and
//                                     checked against what the program draws
//                                     (a menu bar outside its window, labels
//                                     of an axis that touch)
//   look <menu> [<item> [<sub item>]] <file.png>
//                                     a menu of the main window's bar read
//                                     as a person reads it: the bar's menu
//                                     clicked, then each entry on the way,
//                                     the last one opening the menu read;
//                                     the X screen grabbed into the file
//                                     with it open, its entries printed
//                                     ("player: look ...: "A", "B" (dimmed)",
//                                     those its rows scroll to too) and the
//                                     rows of the screen it took, then
//                                     closed by Escape
//   select <panel> <control> <label>  pick a list or ring item by its label
//   click <panel> <control>           press a button (commit)
//   answer <title> <button> [<text>]  the popup the play expects next, named
//                                     by its title as it reads (blanks
//                                     around it do not count), and its
//                                     answer: its
//                                     button of that answer (1 = OK, Yes, a
//                                     chooser's Open or Save; 0 = No, a
//                                     chooser's Cancel), the text typed into
//                                     its field first (a chooser's file
//                                     name). Given before the step that shows
//                                     the popup, in the order the popups
//                                     come; a popup the play does not name
//                                     next fails the step that showed it,
//                                     and so does a named one that has not
//                                     shown when the play ends
//   maybe <title> <button> [<text>]   a popup that may show at this point
//                                     (one whose coming depends on the data,
//                                     as a report's notice of values the
//                                     recording is too short for): answered
//                                     so when it shows before the popup named
//                                     after it, passed over when it does not
//   wait                              run until the program is idle
//   close <panel>                     close the panel's window (its title
//                                     bar's close button)
//   shot <panel> <file.png>           a picture of the panel as the screen
//                                     shows it (headless: as it is drawn)
//   render <panel> <file.png>         the panel as the program draws it
//   read <panel> <control> <file>     the control's value as the program
//                                     holds it, written into the file
//   list                              print the menus and the loaded panels
//                                     with their controls (to write a file;
//                                     the bar opened first, as the user
//                                     opens it: on the screen its first menu
//                                     clicked and closed by Escape)
//
// Words are separated by blanks; a word with blanks is written in double
// quotes (\" and \\ inside); "${NAME}" in a word is the environment
// variable NAME when the step is played. Panels and controls are named by their constant
// names in the panel files (a control's also without the panel's prefix;
// of two panels of one name the one shown, as a person sees it);
// menus and items by their shown names (the underline marks "__" and "&"
// left out)
// or by their constant names.
#pragma once

#include <string>
#include <vector>

enum class PlayAction {
  Menu, Set, Type, Key, Select, Click, Answer, Maybe, Wait, Close, Shot, Render, Read, List, Scroll, Last, Title, Check,
  Look
};

struct PlayStep {
  int line = 0;  // 1-based, for the messages
  PlayAction action = PlayAction::Wait;
  std::vector<std::string> words;  // after the step's name
};

// The steps of a play file's text; false with "line N: why" in *error at
// the first line that is no step.
bool PlayFile_Parse(const std::string &text, std::vector<PlayStep> *steps, std::string *error);
// The step's name as written ("menu", "set", ...).
const char *PlayFile_ActionName(PlayAction action);
