/* See pty_process.h. The argument and environment vectors are built
 * before the fork, so the child only changes directory and execs. */
#include "pty_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs a program on a pseudo-terminal and gathers everything it prints in one growing buffer. Both
// waiting calls read the terminal in short slices while they wait, so a program that prints a lot
// does not stall on a full terminal. status_ stays negative until the child has been reaped, and
// the destructor relies on that to decide whether to kill.
extern char **environ;

namespace {

long long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

} // namespace

PtyProcess::PtyProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                       const std::string &cwd)
{
    std::vector<std::string> envs;
    for (char **e = environ; *e; e++) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared up to and including the "=", so "TERM=xterm" replaces an inherited
        // "TERM=dumb" but leaves "TERMINFO=..." alone.
        for (const auto &add : env)
            if (entry.substr(0, entry.find('=') + 1) == add.substr(0, add.find('=') + 1))
                replaced = true;
        if (!replaced)
            envs.push_back(entry);
    }
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char *> args, envp;
    // args and envp only point into these strings, so argv_copy and envs must stay alive and
    // unchanged until execve.
    std::vector<std::string> argv_copy = argv;
    for (auto &a : argv_copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    struct winsize ws = {24, 100, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        if (chdir(cwd.c_str()) < 0)
            _exit(126);
        // No PATH search is done, and a relative program path is resolved after the chdir. _exit
        // keeps the child from running the test's exit handlers or flushing its copied buffers.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
}

PtyProcess::~PtyProcess()
{
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

void PtyProcess::drain(int timeout_ms)
{
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
        return;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    // With the program's side closed poll returns at once, and the pause keeps the waiting loops
    // from spinning.
    if (n > 0)
        output_.append(buf, static_cast<size_t>(n));
    else if (status_ >= 0 || n < 0)
        usleep(10000); /* EIO once the program has ended */
}

bool PtyProcess::read_until(const std::string &text, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (output_.find(text) == std::string::npos) {
        long long left = end - now_ms();
        if (left <= 0)
            return false;
        drain(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

void PtyProcess::type(const std::string &keys) { (void)!write(master_, keys.data(), keys.size()); }

void PtyProcess::signal(int sig) { kill(pid_, sig); }

int PtyProcess::wait_exit(int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (status_ < 0) {
        int st;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // A death by signal is reported as in a shell: SIGKILL (9) gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (now_ms() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            // Any non-negative value marks the child as reaped, so the destructor does not signal
            // a pid that may be in use again.
            status_ = 999;
            return -1;
        }
        drain(20);
    }
    /* Whatever the program wrote last. */
    struct pollfd p = {master_, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, 0) > 0) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        output_.append(buf, static_cast<size_t>(n));
    }
    return status_;
}
