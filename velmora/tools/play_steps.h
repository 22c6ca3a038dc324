// Playing a play file's steps on the running program through the run-time's
// test driver, as a person would do them: each step after the one before
// has been taken and the program is idle again, RUN_PACE seconds apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "play_file.h"

// Plays one step now: 0, or -1 with "line N: why" in *error when its panel,
// control, menu or item cannot be found or does not take the step.
// `menuBar` is the bar menu steps pick on.
int PlaySteps_PlayOne(const PlayStep &step, int menuBar, std::string *error);

// Plays the steps in the running user-interface loop, each `pace` seconds
// after the one before once the program is idle, the menu steps on the bar
// `menuBar()` names when the step comes; `done` gets the first error (empty
// when every step was played).
void PlaySteps_Start(const std::vector<PlayStep> &steps, double pace, std::function<int()> menuBar,
                     std::function<void(const std::string &error)> done);

// With a display the run-time leaves a popup to the person at the screen;
// the player is that person: a popup the play file gives no answer for takes
// its default answer at once, as without a display (a playing run would
// otherwise wait for a click that never comes).
void PlaySteps_AnswerPopupsByDefault(void);
