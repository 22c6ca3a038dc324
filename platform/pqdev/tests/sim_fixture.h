/* A private simulator directory (PQ_ROOT in a temporary folder) and a
 * scenario given as text, for each test. */
#ifndef SIM_FIXTURE_H
#define SIM_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pqdev.h"

/* Gives each test its own recorder directory and removes it afterwards. SetUp points PQ_ROOT at a
   new folder before resetting the simulator, and TearDown resets again before deleting it. Tests
   then load a scenario and look at the files the simulator leaves in that folder. */
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pqdev_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("PQ_ROOT", root_.c_str(), 1);
        unsetenv("PQ_SIM");
        unsetenv("PQ_SIM_SPEED");
        pqdev_sim_reset();
    }

    void TearDown() override
    {
        pqdev_sim_reset();
        unsetenv("PQ_ROOT");
        std::filesystem::remove_all(root_);
    }

    void Load(const std::string &text)
    {
        char err[512] = "";
        /* A failed assertion returns from Load only; the calling test runs on. */
        ASSERT_EQ(pqdev_sim_load_text("test", text.c_str(), err, sizeof err), 0) << err;
    }

    std::string SimDir() const { return root_ + "/tmp/pq_sim"; }

    std::string FileText(const std::string &name) const
    {
        std::ifstream in(SimDir() + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /* One value of the shared state file, "" when absent. */
    std::string State(const std::string &key) const
    {
        std::istringstream in(FileText("state"));
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, key.size() + 1, key + " ") == 0)
                return line.substr(key.size() + 1);
        return "";
    }

    std::string root_;
};

#endif
