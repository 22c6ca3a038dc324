/*
 * Starts an outside program and blocks until it ends. RunProgram builds the argument vector, lets
 * TSpawnSettings prepare what the child inherits, spawns it and waits for it. TSpawnSettings ties
 * both spawn objects to a scope, so every return after its construction releases them. An empty
 * name and a failed preparation, start or wait give the same -1 as death by signal.
 */
#include "core/ProgramRunner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

extern char **environ;

namespace {

// Owns the spawn settings for one start.
class TSpawnSettings {
public:
    TSpawnSettings()
    {
        posix_spawn_file_actions_init(&Files);
        posix_spawnattr_init(&Attributes);
    }
    ~TSpawnSettings()
    {
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Files);
    }
    TSpawnSettings(const TSpawnSettings &) = delete;
    TSpawnSettings &operator=(const TSpawnSettings &) = delete;

    // The application's threads run with every signal blocked and may have
    // handlers installed; the program gets neither.
    bool Prepare()
    {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // The mask and the default actions take effect only through the two flags set last;
        // without them the child would inherit the caller's blocked signals.
        return posix_spawn_file_actions_addclosefrom_np(&Files, 3) == 0 &&
               posix_spawnattr_setsigmask(&Attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&Attributes, &all) == 0 &&
               posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    posix_spawn_file_actions_t Files;
    posix_spawnattr_t Attributes;
};

} // namespace

int RunProgram(const std::string &program, const std::vector<std::string> &arguments)
{
    if (program.empty())
        return -1;
    // Holds pointers into program and arguments, not copies, so neither may change before the
    // spawn call returns. The closing null marks the end of the list.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    TSpawnSettings settings;
    if (!settings.Prepare())
        return -1;
    pid_t child = -1;
    if (posix_spawnp(&child, program.c_str(), &settings.Files, &settings.Attributes, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal handler can interrupt the wait; giving up then would leave the child unreaped and
    // its status lost.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
