// The display tests' start-up of a private X server tells a machine that
// lacks Xvfb (its tests skipped) from an Xvfb that is there and does not
// come up (a fault, said with how it ended), and waits for one that is
// slow to report its display, as a loaded machine's is. Xvfb stand-ins on
// PATH play the server that ends, crashes or takes its time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "display_support.h"

namespace fs = std::filesystem;
using display_test::Started;

namespace {

class DisplaySupport : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "display_support_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = fs::absolute(name);
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    display_test::stop_x_server();
    setenv("PATH", path_.c_str(), 1);
    fs::remove_all(folder_);
  }
  // An Xvfb of the test's own, found first on PATH (alone on it when
  // `alone`): a shell script.
  void stand_in(const std::string &script, bool alone = false) {
    const fs::path file = folder_ / "Xvfb";
    std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(file, fs::perms::owner_all);
    setenv("PATH", alone ? folder_.c_str() : (folder_.string() + ":" + path_).c_str(), 1);
  }
  // The machine's own Xvfb, empty when it has none.
  std::string installed_xvfb() {
    std::stringstream folders(path_);
    for (std::string folder; std::getline(folders, folder, ':');)
      if (!folder.empty() && access((folder + "/Xvfb").c_str(), X_OK) == 0) return folder + "/Xvfb";
    return "";
  }
  fs::path folder_;
  std::string path_;
};

TEST_F(DisplaySupport, AMachineWithoutXvfbOrItsToolsLacksThem) {
  setenv("PATH", folder_.c_str(), 1);
  std::string why;
  EXPECT_EQ(display_test::start_x_server(&why), Started::Missing);
  EXPECT_EQ(why, "Xvfb is not installed (the package xvfb)");
  EXPECT_EQ(display_test::start_window_manager(&why), Started::Missing);
  EXPECT_EQ(why, "openbox is not installed (the package openbox)");
  EXPECT_EQ(display_test::require_tools({"sh", "xdotool"}, &why), Started::Missing);
  EXPECT_EQ(why, "sh is not installed");
}

// Installed and not coming up is a fault, said with how it ended.
TEST_F(DisplaySupport, AnXvfbThatEndsOrCrashesBeforeItsDisplayFails) {
  const struct {
    const char *script, *why;
  } cases[] = {
      {"exit 3", "Xvfb ended with status 3 before it reported its display"},
      {"kill -SEGV $$", "Xvfb was ended by signal 11 before it reported its display"},
  };
  for (const auto &c : cases) {
    stand_in(c.script);
    std::string why;
    EXPECT_EQ(display_test::start_x_server(&why), Started::Failed) << c.script;
    // Its end may come before or after it closed the pipe it was to report on.
    EXPECT_TRUE(why == c.why || why == "Xvfb closed its display pipe without reporting a display") << why;
  }
}

// A server that takes longer than the 20 s a start was once given, as on a
// loaded machine: waited for, and used.
TEST_F(DisplaySupport, ASlowXvfbIsWaitedFor) {
  const std::string xvfb = installed_xvfb();
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  stand_in("sleep 25\nexec '" + xvfb + "' \"$@\"");
  std::string why;
  EXPECT_EQ(display_test::start_x_server(&why, 640, 480), Started::Ready) << why;
  const char *display = std::getenv("DISPLAY");
  EXPECT_TRUE(display && display[0] == ':') << (display ? display : "no DISPLAY");
}

}  // namespace
