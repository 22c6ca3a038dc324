// The default document viewer is started without a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "cvi_display.h"
#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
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
  EXPECT_NE(cvi_test_last_log().find("cannot be started"), std::string::npos) << cvi_test_last_log();
  cvi_settings_reload();
}

// With nothing configured the desktop's opener shows the document, when there
// is a screen to show it on; a PATH of the test's own stands in for the
// desktop, so what would run is seen and nothing is opened.
TEST(Viewer, OnAScreenWithoutAConfiguredViewerXdgOpenShowsTheDocument) {
  cvi_test_reset();
  cvi_settings_use_text("");
  unsetenv("PQ_DOCUMENT_VIEWER");
  EXPECT_EQ(cvi::document_viewer(), "") << "headless: nothing to show it on";
  static const cvi::DisplayHooks screen = [] {
    cvi::DisplayHooks h;
    h.pump = h.sync = h.sync_now = [] {};
    h.wait = [](double) {};
    return h;
  }();
  cvi::set_display(&screen);
  EXPECT_EQ(cvi::document_viewer(), "xdg-open");
  TempDir dir;
  const std::string out = dir.file("args.txt");
  std::ofstream(dir.file("xdg-open")) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" end > '" << out << "'\n";
  chmod(dir.file("xdg-open").c_str(), 0755);
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.file("") + ":" + path).c_str(), 1);
  EXPECT_EQ(OpenDocumentInDefaultViewer("/tmp/EN50160_Protocol.rtf", 0), 0);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(wait_for_file(out), "1\n/tmp/EN50160_Protocol.rtf\nend\n");
  // A viewer named in the settings or the environment comes first.
  setenv("PQ_DOCUMENT_VIEWER", "true", 1);
  EXPECT_EQ(cvi::document_viewer(), "true");
  cvi_settings_use_text("[Viewer]\nCommand = evince\n");
  EXPECT_EQ(cvi::document_viewer(), "evince");
  unsetenv("PQ_DOCUMENT_VIEWER");
  cvi::set_display(nullptr);
  cvi_settings_reload();
}

namespace {

std::vector<std::pair<std::string, std::string>> g_told;
void told(const char *document, const char *why) { g_told.push_back({document, why}); }

// Runs the loop until a failure was told, within a bound for a loaded machine.
bool loop_until_told(size_t count) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (g_told.size() < count && std::chrono::steady_clock::now() < until) {
    ProcessSystemEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return g_told.size() >= count;
}

}  // namespace

// A viewer that cannot be started is told at once; one that ends in a
// failure (the desktop's opener finding nothing for the file) is told by the
// loop; one that shows the file is not told. Without any viewer nothing is.
TEST(Viewer, AViewerThatCannotShowTheDocumentIsToldWithThePath) {
  cvi_test_reset();
  g_told.clear();
  SetDocumentViewerFailedCallback(told);
  TempDir dir;
  cvi_settings_use_text("[Viewer]\nCommand = /nonexistent/viewer\n");
  EXPECT_LT(OpenDocumentInDefaultViewer("/tmp/report.rtf", 0), 0);
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_EQ(g_told[0].first, "/tmp/report.rtf");
  EXPECT_NE(g_told[0].second.find("cannot be started"), std::string::npos) << g_told[0].second;

  // A viewer that shows the document, then one that finds nothing for it.
  const std::string shows = dir.file("shows.sh"), shown = dir.file("shown.txt"), fails = dir.file("fails.sh");
  std::ofstream(shows) << "#!/bin/sh\nprintf '%s\\n' \"$1\" end > '" << shown << "'\n";
  std::ofstream(fails) << "#!/bin/sh\necho \"no method available for opening '$1'\" >&2\nexit 3\n";
  chmod(shows.c_str(), 0755);
  chmod(fails.c_str(), 0755);
  cvi_settings_use_text(("[Viewer]\nCommand = " + shows + "\n").c_str());
  EXPECT_EQ(OpenDocumentInDefaultViewer("/tmp/shown.xlsx", 0), 0);
  EXPECT_EQ(wait_for_file(shown), "/tmp/shown.xlsx\nend\n");
  cvi_settings_use_text(("[Viewer]\nCommand = " + fails + "\n").c_str());
  EXPECT_EQ(OpenDocumentInDefaultViewer("/tmp/EN50160_Protocol.rtf", 0), 0) << "started";
  ASSERT_TRUE(loop_until_told(2));
  ASSERT_EQ(g_told.size(), 2u) << "the viewer that showed its file is not told";
  EXPECT_EQ(g_told[1].first, "/tmp/EN50160_Protocol.rtf");
  EXPECT_NE(g_told[1].second.find("status 3"), std::string::npos) << g_told[1].second;

  // Headless and no viewer named: nothing could be shown, nothing is told.
  cvi_settings_use_text("");
  unsetenv("PQ_DOCUMENT_VIEWER");
  EXPECT_LT(OpenDocumentInDefaultViewer("/tmp/report.rtf", 0), 0);
  EXPECT_EQ(g_told.size(), 2u);
  SetDocumentViewerFailedCallback(nullptr);
  cvi_settings_reload();
}
