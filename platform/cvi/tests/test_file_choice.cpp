// The file-selection popup takes what its caller's button kind takes of the
// name typed into it: "select" and "load" an existing file, "save" and "OK"
// also a new name (the default extension added to a name typed without
// one, and where the extension is restricted to one of another type) and,
// where new folders are allowed, a name in a new folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "temp_dir.h"

namespace {

// A path that does not exist makes stat fail and counts as no folder, so the same check serves for
// folders that must not have been made.
bool is_folder(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    cvi_test_reset();
    // The upper-case SOUTH.DEF lets the tests see whether "*.def" matches in either case;
    // notes.txt is the file of another type.
    for (const char *name : {"north.def", "SOUTH.DEF", "euro.vdf", "notes.txt"}) std::ofstream(start_.file(name)) << "x";
    mkdir(start_.file("sub").c_str(), 0755);
  }
  void TearDown() override { cvi_test_reset(); }
  // start_ is the folder each popup opens in; elsewhere_ begins empty and is reached only through
  // whole typed paths. Both are new for each test, since gtest builds a fixture object per test.
  TempDir start_, elsewhere_;
};

}  // namespace

// All cases run in the same two folders, one after the other. "report" can be expected as a new
// file more than once because the popup only returns a path and creates no file. Folders it makes
// do stay, which is why the refused case types "copy2" and not "copy", a name an earlier case has
// already made.
TEST_F(FileChoice, EachButtonKindTakesWhatItsCallerAllows) {
  const std::string f = start_.path(), g = elsewhere_.path();
  struct Case {
    const char *what;
    const char *spec, *types;
    // button also serves as the index into kAccept below; the last three are flags passed straight
    // on to the popup.
    int button, restrictFolder, restrictExtension, newFolders;
    std::string typed;
    int result;          // 0: not taken (the popup answers as cancelled)
    // Empty where the name is not taken, so a refused choice must also clear the caller's buffer.
    std::string path;    // what the caller gets
    std::string folder;  // a folder the choice made ("" none)
  } cases[] = {
      {"select: an existing file", "*.def", "", VAL_SELECT_BUTTON, 0, 1, 0, "north.def", VAL_EXISTING_FILE_SELECTED,
       f + "/north.def", ""},
      {"select: of the type in either case", "*.def", "", VAL_SELECT_BUTTON, 0, 1, 0, "SOUTH.DEF",
       VAL_EXISTING_FILE_SELECTED, f + "/SOUTH.DEF", ""},
      {"select: no such file", "*.def", "", VAL_SELECT_BUTTON, 0, 1, 0, "missing.def", 0, "", ""},
      {"select: a file of another type", "*.def", "", VAL_SELECT_BUTTON, 0, 1, 0, "notes.txt", 0, "", ""},
      {"select: any type where it is not restricted", "*.def", "", VAL_SELECT_BUTTON, 0, 0, 0, "notes.txt",
       VAL_EXISTING_FILE_SELECTED, f + "/notes.txt", ""},
      {"select: a folder is entered, not taken", "*.def", "", VAL_SELECT_BUTTON, 0, 0, 0, "sub", 0, "", ""},
      {"load: a file of the second pattern", "*.def;*.vdf", "Definitions (*.def);Default definitions (*.vdf)",
       VAL_LOAD_BUTTON, 0, 0, 0, "euro.vdf", VAL_EXISTING_FILE_SELECTED, f + "/euro.vdf", ""},
      {"select: a typed path elsewhere", "*.def", "", VAL_SELECT_BUTTON, 0, 0, 0, f + "/north.def",
       VAL_EXISTING_FILE_SELECTED, f + "/north.def", ""},
      {"save: a new name gets the extension", "*.txt", "*.txt", VAL_SAVE_BUTTON, 0, 1, 1, "report",
       VAL_NEW_FILE_SELECTED, f + "/report.txt", ""},
      {"save: a name without an extension gets the default's where it is not restricted", "*.txt", "",
       VAL_SAVE_BUTTON, 0, 0, 1, "report", VAL_NEW_FILE_SELECTED, f + "/report.txt", ""},
      {"save: a typed extension stays where it is not restricted", "*.txt", "", VAL_SAVE_BUTTON, 0, 0, 1,
       "report.csv", VAL_NEW_FILE_SELECTED, f + "/report.csv", ""},
      {"save as a definition: the default pattern's extension, of a two-kind type list", "*.vdf", "*.vdf;*.def",
       VAL_SAVE_BUTTON, 0, 0, 1, "north_bay3_en50160", VAL_NEW_FILE_SELECTED, f + "/north_bay3_en50160.vdf", ""},
      {"save: no extension of a pattern of every file", "*.*", "", VAL_SAVE_BUTTON, 0, 0, 1, "notes",
       VAL_NEW_FILE_SELECTED, f + "/notes", ""},
      {"select: a name without an extension is looked for as typed", "*.def", "", VAL_SELECT_BUTTON, 0, 0, 0,
       "north", 0, "", ""},
      {"save: an existing file", "*.def", "*.def", VAL_SAVE_BUTTON, 0, 1, 1, "north.def", VAL_EXISTING_FILE_SELECTED,
       f + "/north.def", ""},
      {"save: a typed path elsewhere", "*.txt", "", VAL_SAVE_BUTTON, 0, 1, 0, g + "/table.txt", VAL_NEW_FILE_SELECTED,
       g + "/table.txt", ""},
      {"save: kept in its folder", "*.txt", "", VAL_SAVE_BUTTON, 1, 1, 0, g + "/table.txt", 0, "", ""},
      {"save: a folder is entered, not taken", "*.txt", "", VAL_SAVE_BUTTON, 0, 1, 1, "sub", 0, "", ""},
      {"save: no name after the folder", "*.txt", "", VAL_SAVE_BUTTON, 0, 1, 1, "sub/", 0, "", ""},
      {"OK: a name in new folders, the extension of the type list", "M.def", "*.def", VAL_OK_BUTTON, 0, 1, 1,
       "copy/day/M", VAL_NEW_FILE_SELECTED, f + "/copy/day/M.def", f + "/copy/day"},
      {"OK: a whole path in a new folder", "M.def", "*.def", VAL_OK_BUTTON, 0, 1, 1, g + "/new/run.def",
       VAL_NEW_FILE_SELECTED, g + "/new/run.def", g + "/new"},
      {"OK: no new folder where none is allowed", "M.def", "*.def", VAL_OK_BUTTON, 0, 1, 0, "copy2/M.def", 0, "", ""},
      {"OK: a new name in the start folder", "M.def", "*.def", VAL_OK_BUTTON, 0, 1, 0, "day", VAL_NEW_FILE_SELECTED,
       f + "/day.def", ""},
      {"nothing typed", "*.def", "", VAL_OK_BUTTON, 0, 1, 1, "", 0, "", ""},
  };
  // Each round queues one typed name, opens one popup, and checks the result, the path, the folder
  // made and the buttons shown.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the popups of earlier cases, so that the count of one below refers to this case
    // alone.
    cvi_test_clear_popups();
    cvi_test_queue_popup_answer(1, c.typed.c_str());
    // Starts with a text that no case expects, so a popup that leaves the buffer alone fails the
    // path check, for refused names too.
    char path[1024] = "unchanged";
    EXPECT_EQ(FileSelectPopup(f.c_str(), c.spec, c.types, "Choose", c.button, c.restrictFolder, c.restrictExtension, 1,
                              c.newFolders, path),
              c.result);
    EXPECT_EQ(std::string(path), c.path);
    // Only the folder is looked for on disk: for "copy/day/M" both levels, copy and copy/day, must
    // exist, while M.def is merely a path handed back.
    if (!c.folder.empty()) {
      EXPECT_TRUE(is_folder(c.folder));
    }
    const std::vector<CviPopupShown> shown = cvi_test_popups();
    // Stops the test here if no popup was recorded, since shown[0] would then read past the end of
    // an empty vector.
    ASSERT_EQ(shown.size(), 1u);
    // Indexed by the button constant, so the order of the texts must follow the constants' values:
    // the load case finds "Load" only if VAL_LOAD_BUTTON is 3.
    static const char *const kAccept[] = {"Select", "Save", "OK", "Load"};
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{kAccept[c.button], "Cancel"}));
  }
  // The case typing "copy2/M.def" is refused with result 0; this makes sure that the refusal came
  // without leaving the folder behind.
  EXPECT_FALSE(is_folder(f + "/copy2")) << "no folder made where none is allowed";
}

// The chooser lists the files of its first filter: the spec's patterns, or,
// for a proposed name, the type list's first entry.
TEST_F(FileChoice, TheFirstFilterListsTheFilesOfTheTypeList) {
  const std::string f = start_.path();
  struct Case {
    const char *spec, *types;
    // Compared in order as well as content: names stand in byte order, upper case before lower, so
    // SOUTH.DEF precedes euro.vdf. The folder sub is not among them, even for "*.*".
    std::vector<std::string> listed;
  } cases[] = {
      {"*.def;*.vdf", "Definitions (*.def);Default definitions (*.vdf)", {"SOUTH.DEF", "euro.vdf", "north.def"}},
      {"*.def", "*.def", {"SOUTH.DEF", "north.def"}},
      {"EN50160_Protocol.txt", "*.txt", {"notes.txt"}},
      {"*.*", "", {"SOUTH.DEF", "euro.vdf", "north.def", "notes.txt"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.spec) + " | " + c.types);
    cvi_test_clear_popups();
    char path[1024];
    // No answer is queued and the result is ignored, because only the recorded list matters here.
    // No restriction is set, so the list depends on spec and types alone.
    FileSelectPopup(f.c_str(), c.spec, c.types, "Choose", VAL_SELECT_BUTTON, 0, 0, 1, 0, path);
    const std::vector<CviPopupShown> shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].listed, c.listed);
  }
}

// A name the chooser would not take answers as cancelled, and the log says why.
TEST_F(FileChoice, ANameNotTakenIsLoggedWithWhy) {
  // The extension fits the restriction passed below, which leaves the missing file as the reason
  // for the refusal.
  cvi_test_queue_popup_answer(1, "missing.def");
  char path[1024];
  EXPECT_EQ(FileSelectPopup(start_.path().c_str(), "*.def", "", "Open a definition", VAL_SELECT_BUTTON, 0, 1, 1, 0, path),
            VAL_NO_FILE_SELECTED);
  // The log line holds the popup's title, the name as it was typed, and the full path it was
  // resolved to, start folder first.
  EXPECT_EQ(cvi_test_last_log(), "file popup \"Open a definition\": \"missing.def\" is not taken: there is no file \"" +
                                     start_.path() + "/missing.def\"");
}
