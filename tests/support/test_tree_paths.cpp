// The path macros as the tests see them after the build rewrote them to
// tree-relative calls: each still names the file it named as a literal.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TreePaths, SourceDefinitionNamesThisFolder)
{
    EXPECT_TRUE(fs::is_regular_file(std::string(TREE_PATHS_TEST_DIR) + "/test_tree_paths.cpp"));
    // pq_joined_path adds no separator, so the tail brings its own slash, while pq_source_path
    // puts one in itself.
    EXPECT_TRUE(fs::is_regular_file(pq_joined_path(TREE_PATHS_TEST_DIR, "/tree_paths.h")));
    EXPECT_TRUE(fs::is_regular_file(pq_source_path("cmake/PqTreePaths.cmake")));
    EXPECT_EQ(fs::path(pq_source_path("tests/support")), fs::path(TREE_PATHS_TEST_DIR));
}

TEST(TreePaths, ProgramDefinitionNamesThisProgram)
{
    char self[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back keep the text
    // terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Compares the files themselves, so a path spelled differently or through a symlink still
    // passes.
    EXPECT_TRUE(fs::equivalent(TREE_PATHS_TEST_PROGRAM, self)) << TREE_PATHS_TEST_PROGRAM;
}

TEST(TreePaths, BuildRootHoldsTheCache)
{
    EXPECT_TRUE(fs::is_regular_file(pq_binary_path("CMakeCache.txt")));
    // An empty request yields the root without a trailing slash.
    EXPECT_TRUE(fs::is_regular_file(std::string(pq_binary_path("")) + "/CMakeCache.txt"));
    EXPECT_TRUE(fs::is_regular_file(std::string(pq_source_path("")) + "/CMakeLists.txt"));
}

TEST(TreePaths, TextsStayPutAndAreSharedPerPath)
{
    const char *first = pq_source_path("tests/integration/corpus");
    const std::string copy = first;
    // Adds 2000 entries to the store from temporary strings, so a store that moved its texts would
    // invalidate first.
    for (int i = 0; i < 1000; ++i) {
        pq_source_path(("other/" + std::to_string(i)).c_str());
        pq_joined_path(first, ("/" + std::to_string(i)).c_str());
    }
    // Two char pointers compare by address: the repeated request must return the same stored text.
    EXPECT_EQ(pq_source_path("tests/integration/corpus"), first);
    EXPECT_EQ(copy, first);
    EXPECT_EQ(std::string(pq_joined_path(first, "/x.scn")), copy + "/x.scn");
}
