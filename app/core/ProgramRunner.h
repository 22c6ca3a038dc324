// Runs an outside program with its arguments as they are, without a shell,
// so no text handed to it can change what runs. A bare program name is
// found through the search path. The child starts with no signal blocked,
// default signal actions and no descriptor beyond the standard three, so a
// service it starts holds none of the application's connections.
#ifndef CV2APP_CORE_PROGRAMRUNNER_H
#define CV2APP_CORE_PROGRAMRUNNER_H

#include <string>
#include <vector>

// Waits for the program to end: its exit status, or -1 when it could not be
// started or ended by a signal.
int RunProgram(const std::string &program, const std::vector<std::string> &arguments);

#endif
