// The default document viewer is started without a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_utility.h"
#include "temp_dir.h"

namespace {

std::string wait_for_file(const std::string &path) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("end\n") != std::string::npos) return text.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

}  // namespace

TEST(Viewer, TheConfiguredViewerGetsThePathAsOneArgument) {
  TempDir dir;
  const std::string script = dir.file("viewer.sh"), out = dir.file("args.txt");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" end > '" << out << "'\n";
  chmod(script.c_str(), 0755);
  cvi_settings_use_text(("[Viewer]\nCommand = " + script + "\n").c_str());
  const std::string document = dir.file("licence \"2024\"; rm -rf x.txt");
  EXPECT_EQ(OpenDocumentInDefaultViewer(document.c_str(), 0), 0);
  EXPECT_EQ(wait_for_file(out), "1\n" + document + "\nend\n");
  cvi_settings_reload();
}

TEST(Viewer, WithoutAViewerTheRequestIsLoggedAndRefused) {
  cvi_test_reset();
  cvi_settings_use_text("");
  EXPECT_LT(OpenDocumentInDefaultViewer("/tmp/licence.txt", 0), 0);
  EXPECT_NE(cvi_test_last_log().find("/tmp/licence.txt"), std::string::npos);
  cvi_settings_use_text("[Viewer]\nCommand = /nonexistent/viewer\n");
  EXPECT_LT(OpenDocumentInDefaultViewer("/tmp/licence.txt", 0), 0);
  EXPECT_NE(cvi_test_last_log().find("could not be started"), std::string::npos);
  cvi_settings_reload();
}
