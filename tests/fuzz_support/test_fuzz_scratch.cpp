// The fuzz targets' scratch folder, seen from outside the process that made
// it: where it is made, that it goes with everything in it when that process
// exits, and that nothing else takes it away.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fuzz_scratch.h"

namespace fs = std::filesystem;

namespace {

class FuzzScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz_scratch_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Parent = pattern;
    }
    void TearDown() override { fs::remove_all(Parent); }

    struct TChild {
        std::string Folder;  // as the child's folder() gave it
        int Status = -1;     // as waitpid gave it
    };

    // Runs `body` in a child whose TMPDIR is `tmpdir`; the child makes its
    // folder (below `preferred`, when given), fills it, runs `body` and
    // exits with 0 through exit(), so its exit handlers run.
    TChild RunChild(const std::string &tmpdir, const char *preferred, const std::function<void(const char *)> &body)
    {
        int channel[2];
        EXPECT_EQ(pipe(channel), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            setenv("TMPDIR", tmpdir.c_str(), 1);
            const char *folder = fuzz_scratch::folder(preferred);
            std::ofstream(fuzz_scratch::file("input")) << "bytes";
            fs::create_directories(std::string(folder) + "/VarListDef/deeper");
            std::ofstream(std::string(folder) + "/VarListDef/deeper/list.csv") << "a;b";
            const std::string line = std::string(folder) + "\n";
            if (write(channel[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                _exit(3);
            close(channel[1]);
            body(folder);
            std::exit(0);
        }
        close(channel[1]);
        TChild result;
        char buffer[4096];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
            result.Folder.append(buffer, static_cast<size_t>(n));
        close(channel[0]);
        if (!result.Folder.empty() && result.Folder.back() == '\n')
            result.Folder.pop_back();
        EXPECT_EQ(waitpid(child, &result.Status, 0), child);
        return result;
    }

    fs::path Parent;
};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST_F(FuzzScratch, MadeBelowTmpdirNamedAfterTheProgramAndRemovedWhole)
{
    const TChild child = RunChild(Parent.string(), nullptr, [](const char *) {});
    ASSERT_TRUE(ExitedWith(child.Status, 0));
    const fs::path folder(child.Folder);
    EXPECT_EQ(folder.parent_path(), Parent);
    EXPECT_EQ(folder.filename().string().rfind(std::string(program_invocation_short_name) + "_", 0), 0u)
        << folder;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(Parent));
}

TEST_F(FuzzScratch, PreferredParentFirstTmpdirWhenItCannotBeUsed)
{
    const fs::path preferred = Parent / "memory";
    fs::create_directory(preferred);
    const fs::path tmpdir = Parent / "tmpdir";
    fs::create_directory(tmpdir);
    struct {
        fs::path Preferred;
        fs::path Expected;
    } const cases[] = {
        {preferred, preferred},
        {Parent / "no such folder", tmpdir},
    };
    for (const auto &c : cases) {
        const TChild child = RunChild(tmpdir.string(), c.Preferred.c_str(), [](const char *) {});
        ASSERT_TRUE(ExitedWith(child.Status, 0)) << c.Preferred;
        EXPECT_EQ(fs::path(child.Folder).parent_path(), c.Expected) << c.Preferred;
        EXPECT_FALSE(fs::exists(child.Folder));
    }
    EXPECT_TRUE(fs::is_empty(preferred));
    EXPECT_TRUE(fs::is_empty(tmpdir));
}

// A process forked from the target (a reader that runs a helper, say) exits
// through the same handlers; it must leave the target's folder in place.
TEST_F(FuzzScratch, AForkedChildsExitKeepsTheFolder)
{
    const TChild child = RunChild(Parent.string(), nullptr, [](const char *folder) {
        std::fflush(nullptr);
        const pid_t grandchild = fork();
        if (grandchild == 0)
            std::exit(0);
        int status = 0;
        if (waitpid(grandchild, &status, 0) != grandchild || !ExitedWith(status, 0))
            _exit(4);
        if (!fs::exists(std::string(folder) + "/VarListDef/deeper/list.csv"))
            _exit(5);
    });
    EXPECT_TRUE(ExitedWith(child.Status, 0)) << "4: the grandchild failed, 5: its exit removed the folder";
    EXPECT_FALSE(fs::exists(child.Folder));
}

// A crash keeps the folder, with the files the failing input was given.
TEST_F(FuzzScratch, ACrashKeepsTheFolder)
{
    const TChild child = RunChild(Parent.string(), nullptr, [](const char *) {
        signal(SIGABRT, SIG_DFL);
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(child.Status));
    EXPECT_TRUE(fs::exists(fs::path(child.Folder) / "input"));
}

}  // namespace
