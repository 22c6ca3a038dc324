/* A private directory per test for sockets, input files and run
 * directories of the console clients. */
#ifndef CLIENTS_FIXTURE_H
#define CLIENTS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

/* Each test gets its own directory, so tests running at the same time share no files. */
class ClientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pq_clients_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        /* TearDown also runs when SetUp failed; dir is then empty and the command removes nothing. */
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    void write_file(const std::string &name, const std::string &content)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << content;
    }
    std::string read_file(const std::string &name)
    {
        /* A file that cannot be opened reads as an empty string, just like an empty file. */
        std::ifstream f(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string sock() const { return dir + "/sock"; }
    std::string dir;
};

#endif
