#pragma once
// What a shell command prints on standard output, for tests that check a
// file with an independent tool (Python, xmllint). Empty when it cannot run.

#include <cstdio>
#include <string>

namespace pq_test {

inline std::string CommandOutput(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

} // namespace pq_test
