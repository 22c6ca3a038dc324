// A person's hands and eyes at the X server (XTest), for the player while
// the program's windows show: the pointer moved to where a control, a menu
// entry, a list's row, a popup's button or field, a title bar's close button
// shows on the screen and its button pressed and released there, the wheel
// turned over a scroll bar, keys pressed and released as on the keyboard,
// the screen's pixels read for a picture. Each act is done once; the hands
// wait for what they act on to show and for the windows to take the input.
// Popups are answered as they show (by the answer the play file gives, else
// by their default button), by clicks and typed keys too.
#pragma once

#include <string>

#include "play_steps.h"

// Opens the player's own connection to the X server: false with the reason
// when there is no X server or it lacks XTest.
bool PlayInput_Open(std::string *why);
// The hands the steps are played with (play_steps.h), on the open server.
PlayHands PlayInput_Hands(void);
