// Ours: a function the run-time calls each time the user's mouse moves, is
// pressed or released (null: none; the test driver's reset clears it). A
// module that polls the mouse on a timer can stop the timer while the mouse
// rests and start it again from here, so an idle program does not wake.
#pragma once

typedef void (*MouseWatcherPtr)(void);
// Installs the watcher; returns the previous one.
MouseWatcherPtr cvi_set_mouse_watcher(MouseWatcherPtr watcher);

namespace cvi {
void tell_mouse_watcher();
}
