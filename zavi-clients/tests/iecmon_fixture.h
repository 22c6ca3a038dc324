/* A private working directory per test and iecmon's settings back at
 * their defaults, since the program keeps them process-wide. */
#ifndef IECMON_FIXTURE_H
#define IECMON_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "iecmon.h"

class IecmonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/iecmon_test_XXXXXX";
        /* mkdtemp replaces the X characters in place, hence the writable array. */
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        input_filename = "iecmon.in";
        display_output = 0;
        update_frequency = 100;
        value_integral = 5;
        value_precision = 5;
        value_length = 11;
        quiet = verbose = 0;
        command_line_date_time_acc = -1;
        command_line_date_time = timestamp_t{0, 0};
        /* A test that ran cleanup or read_data to its end leaves this at 1, which would stop the
           next reading at once. */
        terminate = 0;
    }
    void TearDown() override
    {
        /* The entry list is global too, so entries left here would be counted by the next test. */
        del_all_entries();
        /* Leaves the directory before it is removed. */
        ASSERT_EQ(chdir(old_cwd), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    /* Relative names land in the test's own directory, because SetUp has made it the current one. */
    void write_file(const std::string &name, const std::string &content)
    {
        std::ofstream f(name, std::ios::binary);
        f << content;
    }
    static std::string read_file(const std::string &name)
    {
        std::ifstream f(name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string socket_path() const { return dir + "/sock"; }
    int entries() const
    {
        int n = 0;
        /* The list is a ring whose head is no entry; a head that points to itself gives 0. */
        for (pqlist_head_t *p = pqlist_cap.next; p != &pqlist_cap; p = p->next)
            n++;
        return n;
    }
    /* Counts from 0 in list order. k must be less than entries(), since a further step reaches the
       head, which lies in no capentry_t. */
    capentry_t *entry(int k) const
    {
        pqlist_head_t *p = pqlist_cap.next;
        while (k-- > 0)
            p = p->next;
        return pqlist_entry(p, capentry_t, list);
    }

    std::string dir;
    char old_cwd[4096];
};

#endif
