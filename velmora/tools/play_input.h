// A person's hands through the X server (XTest), for the player while the
// program's windows show: the pointer moved to a control's centre on the
// screen and its button pressed and released there, keys pressed and
// released as on the keyboard. The windows then take the input as any
// person's; the player waits until they have.
#pragma once

#include <string>

#include "play_steps.h"

// Opens the player's own connection to the X server: false with the reason
// when there is no X server or it lacks XTest.
bool PlayInput_Open(std::string *why);
// The hands the steps are played with (play_steps.h), on the open server.
PlayHands PlayInput_Hands(void);
