// A private simulated recorder for a test: PQ_ROOT names a fresh directory,
// so no other run shares the simulator's state files.
#ifndef SIM_ROOT_H
#define SIM_ROOT_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pqdev.h"

// Creates /tmp/<prefix>XXXXXX, points PQ_ROOT at it and resets the
// simulator; the directory, or "" when none could be made.
inline std::string MakeSimRoot(const std::string &prefix)
{
    std::string name = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    if (mkdtemp(tmpl.data()) == nullptr)
        return "";
    std::string root = tmpl.data();
    setenv("PQ_ROOT", root.c_str(), 1);
    pqdev_sim_reset();
    return root;
}

// A setting of the simulated recorder as its control device recorded it
// in the state file, "" when absent.
inline std::string SimState(const std::string &key)
{
    char dir[512];
    int r = pqdev_sim_dir(dir, sizeof dir);
    EXPECT_EQ(r, 0);
    if (r != 0)
        return "";
    std::ifstream in(std::string(dir) + "/state");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

inline void RemoveSimRoot(const std::string &root)
{
    pqdev_sim_reset();
    unsetenv("PQ_ROOT");
    std::filesystem::remove_all(root);
}

#endif
