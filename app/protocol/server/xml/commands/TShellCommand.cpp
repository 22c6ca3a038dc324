/*
 * Starts the shell with posix_spawn, giving it a prepared signal state, descriptor table and
 * environment, then blocks until that one child has ended. The spawn attributes and file actions
 * are released on each path after their initialisation, and the result is the raw wait status: on
 * Linux "exit 3" arrives as 768, to be read with WEXITSTATUS.
 */
#include "protocol/server/xml/commands/TShellCommand.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int TShellCommand::Run(const std::string &line, const std::vector<std::string> &environment)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t files;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    if (posix_spawn_file_actions_init(&files) != 0) {
        posix_spawnattr_destroy(&attributes);
        return -1;
    }
    // The caller's thread may block the signals the application waits for.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags posix_spawn ignores the signal mask and the default set stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);

    std::vector<std::string> entries;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries.push_back(*entry);
    for (const std::string &extra : environment) {
        // The name keeps its "=", so an extra "PATH=/bin" replaces "PATH=..." but leaves
        // "PATHS=..." alone. If two extras share a name, the later one wins.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        for (auto it = entries.begin(); it != entries.end();)
            it = it->compare(0, name.size(), name) == 0 ? entries.erase(it) : it + 1;
        entries.push_back(extra);
    }
    // These pointers lead into the strings of entries, which must stay unchanged until the spawn
    // has returned.
    std::vector<char *> envp;
    for (std::string &entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string shell = "/bin/sh", option = "-c", text = line;
    char *argv[] = {shell.data(), option.data(), text.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/bin/sh", &files, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return -1;
    int status = 0;
    pid_t waited;
    // A signal handler can interrupt the wait; giving up then would leave the child unreaped and
    // lose its status.
    do
        waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child ? status : -1;
}
