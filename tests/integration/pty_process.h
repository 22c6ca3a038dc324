/* Runs a program in a pseudo-terminal for a test: its standard input,
 * output and error are the terminal, as on the recorder's console. */
#ifndef PTY_PROCESS_H
#define PTY_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

class PtyProcess {
public:
    /* env entries "NAME=value" are added to the test's environment. */
    PtyProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env, const std::string &cwd);
    ~PtyProcess();
    PtyProcess(const PtyProcess &) = delete;
    PtyProcess &operator=(const PtyProcess &) = delete;

    /* Reads output until it contains text; false on time-out. */
    bool read_until(const std::string &text, int timeout_ms);
    void type(const std::string &keys);
    void signal(int sig);
    /* Exit status, or -1 when the program did not end in time (it is then killed). */
    int wait_exit(int timeout_ms);
    const std::string &output() const { return output_; }
    int master() const { return master_; }
    pid_t pid() const { return pid_; }

private:
    void drain(int timeout_ms);
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string output_;
};

#endif
