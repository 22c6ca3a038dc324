// Utility library, toolbox list and progress dialog, and the metrics stand-ins.
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "cvi_metrics.h"
#include "cvi_test_fixture.h"
#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_utility.h"
#include "temp_dir.h"

// Creates the file or replaces its content. Binary mode keeps the bytes as given, so the size test
// can count them, and the temporary stream closes the file before the function returns.
static void touch(const std::string &path, const std::string &content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

// True for folders as well as files, since it asks only whether stat() finds the path.
static bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(Utility, PathsSplitAndJoin) {
  struct Case { const char *path, *drive, *dir, *file; };
  // The drive keeps its colon and the folder its last separator, so the three parts put together
  // give the path again. Parts that are absent come back as empty strings.
  static const Case cases[] = {
      {"C:\\Programme\\velmora\\program.ini", "C:", "\\Programme\\velmora\\", "program.ini"},
      {"/home/pq/data/m1.def", "", "/home/pq/data/", "m1.def"},
      {"plain.txt", "", "", "plain.txt"},
      {"dir/", "", "dir/", ""},
  };
  for (const auto &c : cases) {
    char drive[MAX_DRIVENAME_LEN], dir[MAX_DIRNAME_LEN], file[MAX_FILENAME_LEN];
    ASSERT_EQ(SplitPath(c.path, drive, dir, file), 0);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(file, c.file) << c.path;
  }
  char path[MAX_PATHNAME_LEN];
  // A separator is added only where the folder lacks one; both calls give the same path.
  MakePathname("/a/b", "c.tmp", path);
  EXPECT_STREQ(path, "/a/b/c.tmp");
  MakePathname("/a/b/", "c.tmp", path);
  EXPECT_STREQ(path, "/a/b/c.tmp");
  cvi_set_project_dir("/opt/velmora");
  GetProjectDir(path);
  EXPECT_STREQ(path, "/opt/velmora");
  GetFullPathFromProject("sensors.dat", path);
  EXPECT_STREQ(path, "/opt/velmora/sensors.dat");
  // Null drops the folder set above and returns to the default one.
  cvi_set_project_dir(nullptr);
  GetProjectDir(path);
  EXPECT_NE(std::string(path).find("tests"), std::string::npos);  // the test executable's folder
}

TEST(Utility, FileEnumerationWithWildcardsAndAttributes) {
  TempDir dir;
  touch(dir.file("a.def"));
  touch(dir.file("B.DEF"));
  touch(dir.file("c.txt"));
  touch(dir.file(".hidden.def"));
  mkdir(dir.file("sub.def").c_str(), 0777);
  touch(dir.file("ro.def"));
  chmod(dir.file("ro.def").c_str(), 0444);
  // Mode 0444 does not stop root, for whom the file counts as writable. The expectations that
  // depend on the read-only state therefore follow this flag.
  bool root = access(dir.file("ro.def").c_str(), W_OK) == 0;  // root writes anything

  // Collects the names of one search; system files are never asked for. GetNextFile() takes no
  // pattern, it continues the search GetFirstFile() began, so one search has to end before the
  // next starts. The set makes the comparison independent of the order in which the folder lists
  // its files.
  auto list = [&](const std::string &pattern, int normal, int ro, int hidden, int archive, int folders) {
    std::set<std::string> names;
    char name[MAX_FILENAME_LEN];
    for (int rc = GetFirstFile(pattern.c_str(), normal, ro, 0, hidden, archive, folders, name); rc == 0;
         rc = GetNextFile(name))
      names.insert(name);
    return names;
  };
  // The pattern ignores case, so *.def finds B.DEF too. The dot file, the folder and, except for
  // root, the read-only file stay out because their kinds were not requested.
  std::set<std::string> plain = {"B.DEF", "a.def"};
  if (root) plain.insert("ro.def");
  EXPECT_EQ(list(dir.path() + "\\*.def", 0, 0, 0, 1, 0), plain);  // archive only, '\\' as separator
  std::set<std::string> withRo = {"B.DEF", "a.def", "ro.def"};
  EXPECT_EQ(list(dir.path() + "/*.def", 1, 1, 0, 0, 0), withRo);
  EXPECT_EQ(list(dir.path() + "/*.def", 0, 0, 0, 0, 1), std::set<std::string>{"sub.def"});
  // A name with a leading dot counts as hidden.
  EXPECT_EQ(list(dir.path() + "/*.def", 0, 0, 1, 1, 0).count(".hidden.def"), 1u);
  EXPECT_EQ(list(dir.path() + "/*.*", 1, 0, 0, 0, 0).count("c.txt"), 1u);
  char name[MAX_FILENAME_LEN];
  // Every kind is allowed here, so the result comes from the pattern alone.
  EXPECT_EQ(GetFirstFile((dir.path() + "/*.xyz").c_str(), 1, 1, 1, 1, 1, 1, name), UTIL_NOT_FOUND);

  int ro = -1, sys, hidden, archive;
  EXPECT_EQ(GetFileAttrs(dir.file("a.def").c_str(), &ro, &sys, &hidden, &archive), 0);
  EXPECT_EQ(ro, 0);
  EXPECT_EQ(archive, 1);
  EXPECT_EQ(GetFileAttrs(dir.file("ro.def").c_str(), &ro, &sys, &hidden, &archive), 0);
  if (!root) {
    EXPECT_EQ(ro, 1);
  }
  // A folder gives 1, set apart from 0 for a file and from the error for a missing path.
  EXPECT_EQ(GetFileAttrs(dir.file("sub.def").c_str(), &ro, &sys, &hidden, &archive), 1);
  EXPECT_EQ(GetFileAttrs(dir.file("none").c_str(), &ro, &sys, &hidden, &archive), UTIL_NOT_FOUND);
  long size = 0;
  touch(dir.file("five.bin"), "12345");
  EXPECT_EQ(GetFileSize(dir.file("five.bin").c_str(), &size), 0);
  EXPECT_EQ(size, 5);
  // Here 1 means found and 0 missing, while GetFileSize() above returns 0 on success.
  EXPECT_EQ(GetFileInfo(dir.file("five.bin").c_str(), &size), 1);
  EXPECT_EQ(GetFileInfo(dir.file("none").c_str(), &size), 0);
}

TEST(Utility, CopyDeleteRenameAndFolders) {
  TempDir dir;
  ASSERT_EQ(MakeDir(dir.file("remote").c_str()), 0);
  EXPECT_EQ(MakeDir(dir.file("remote").c_str()), 0);  // existing: no error
  // Makes one level only; missing parent folders are an error.
  EXPECT_LT(MakeDir(dir.file("no/such/parent").c_str()), 0);
  touch(dir.file("ini7100.def"), "template");
  ASSERT_EQ(CopyFile(dir.file("ini7100.def").c_str(), dir.file("ini.def").c_str()), 0);
  std::ifstream in(dir.file("ini.def"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "template");
  touch(dir.file("m1.ndf"));
  touch(dir.file("m2.ndf"));
  // With a folder as the target, each matching file is copied into it under its own name.
  ASSERT_EQ(CopyFile(dir.file("*.ndf").c_str(), dir.file("remote").c_str()), 0);
  EXPECT_TRUE(exists(dir.file("remote/m1.ndf")));
  EXPECT_TRUE(exists(dir.file("remote/m2.ndf")));

  // The star in the new name stands for what the star in the old one matched: m1.ndf becomes
  // m1.def. The copies in remote are not touched.
  ASSERT_EQ(RenameFile((dir.path() + "\\*.ndf").c_str(), (dir.path() + "\\*.def").c_str()), 0);
  EXPECT_TRUE(exists(dir.file("m1.def")));
  EXPECT_FALSE(exists(dir.file("m2.ndf")));
  touch(dir.file("a.ndf"));
  touch(dir.file("b.ndf"));
  touch(dir.file("a.def"), "keep");
  // a.def exists and b.def does not. One name that is taken makes the whole call report
  // UTIL_EXISTS, but does not stop the remaining files.
  EXPECT_EQ(RenameFile(dir.file("*.ndf").c_str(), dir.file("*.def").c_str()), UTIL_EXISTS);
  EXPECT_TRUE(exists(dir.file("a.ndf")));  // its new name was taken
  EXPECT_TRUE(exists(dir.file("b.def")));  // the other one still moved
  touch(dir.file("x.tmp"));
  EXPECT_EQ(RenameFile(dir.file("x.tmp").c_str(), dir.file("m1.def").c_str()), UTIL_EXISTS);  // never overwrites
  EXPECT_TRUE(exists(dir.file("x.tmp")));
  EXPECT_EQ(RenameFile(dir.file("gone.tmp").c_str(), dir.file("y.tmp").c_str()), UTIL_NOT_FOUND);

  touch(dir.file("y.tmp"));
  ASSERT_EQ(DeleteFile(dir.file("*.tmp").c_str()), 0);
  EXPECT_FALSE(exists(dir.file("x.tmp")));
  EXPECT_FALSE(exists(dir.file("y.tmp")));
  EXPECT_TRUE(exists(dir.file("m1.def")));
  // The call before removed both .tmp files, and a pattern without a match is an error, not an
  // empty success.
  EXPECT_EQ(DeleteFile(dir.file("*.tmp").c_str()), UTIL_NOT_FOUND);
  EXPECT_EQ(CopyFile(dir.file("none").c_str(), dir.file("x").c_str()), UTIL_NOT_FOUND);
  EXPECT_NE(cvi_test_last_log().find("copy"), std::string::npos);

  char tmp1[MAX_PATHNAME_LEN], tmp2[MAX_PATHNAME_LEN];
  ASSERT_NE(cvi_tmpnam(tmp1), nullptr);
  ASSERT_NE(cvi_tmpnam(tmp2), nullptr);
  // The names differ although no file was created under the first one in between.
  EXPECT_STRNE(tmp1, tmp2);
  EXPECT_FALSE(exists(tmp1));
}

struct Station {
  int id;
  char name[16];
};

// 0 means equal, as in strcmp(). Only the id is compared, so a search key can leave the name
// empty.
static int SameId(void *a, void *b) {
  return static_cast<Station *>(a)->id == static_cast<Station *>(b)->id ? 0 : -1;
}

TEST(ListModule, OneBasedPositionsAndSearch) {
  ListType list = ListCreate(sizeof(Station));
  ASSERT_NE(list, nullptr);
  Station s1 = {1, "eins"}, s2 = {2, "zwei"}, s3 = {3, "drei"}, got;
  // The order built here is 1, 2, 3: station 2 goes into the empty list, 1 before it, and 3 at
  // position 3, one past the end, which still appends. Position 9 would leave a gap and is refused
  // with 0.
  EXPECT_EQ(ListInsertItem(list, &s2, END_OF_LIST), 1);
  EXPECT_EQ(ListInsertItem(list, &s1, FRONT_OF_LIST), 1);
  EXPECT_EQ(ListInsertItem(list, &s3, 3), 1);
  EXPECT_EQ(ListInsertItem(list, &s3, 9), 0);
  EXPECT_EQ(ListNumItems(list), 3u);
  ListGetItem(list, &got, 1);
  EXPECT_EQ(got.id, 1);
  ListGetItem(list, &got, END_OF_LIST);
  EXPECT_EQ(got.id, 3);
  Station key = {2, ""};
  EXPECT_EQ(ListFindItem(list, &key, FRONT_OF_LIST, SameId), 2u);
  // The search starts at position 3, behind the match at 2; 0 means not found, as positions count
  // from 1.
  EXPECT_EQ(ListFindItem(list, &key, 3, SameId), 0u);
  Station repl = {2, "ZWEI"};
  ListReplaceItem(list, &repl, 2);
  EXPECT_STREQ(static_cast<Station *>(ListGetPtrToItem(list, 2))->name, "ZWEI");
  EXPECT_EQ(ListRemoveItem(list, &got, 1), 1);
  EXPECT_EQ(got.id, 1);
  // The list has two items left, so position 5 removes nothing. Null is passed because no copy is
  // wanted.
  EXPECT_EQ(ListRemoveItem(list, nullptr, 5), 0);
  EXPECT_EQ(ListNumItems(list), 2u);
  EXPECT_EQ(ListGetItem(list, &got, 0), 1);  // END_OF_LIST
  ListDispose(list);
}

TEST_F(UiTest, ProgressDialogReportsCancelAndClamps) {
  int p = CreateProgressDialog("Transfer", "[ % ]", 1, VAL_FULL_MARKERS, "Cancel");
  ASSERT_GT(p, 0);
  EXPECT_EQ(GetActivePopup(), p);
  void *raw = nullptr;
  GetPanelAttribute(p, ATTR_CALLBACK_DATA, &raw);
  // The dialog hands out its control numbers and cancel flag through the panel's callback data.
  // They are read before DiscardProgressDialog() below.
  auto *data = static_cast<ProgressDialogData *>(raw);
  ASSERT_NE(data, nullptr);
  // Progress is held between 0 and 100, so 150 shows as 100 and -5 as 0.
  EXPECT_EQ(UpdateProgressDialog(p, 150, 1), 0);
  double shown = 0;
  GetCtrlVal(p, data->indicator, &shown);
  EXPECT_EQ(shown, 100.0);
  UpdateProgressDialog(p, -5, 0);
  GetCtrlVal(p, data->indicator, &shown);
  EXPECT_EQ(shown, 0.0);
  cvi_input_commit(p, data->cancelButton);
  // The return value changes from 0 to 1 once Cancel was pressed; this is how a running transfer
  // learns that it should stop.
  EXPECT_EQ(UpdateProgressDialog(p, 50, 1), 1);
  EXPECT_EQ(data->cancelRequested, 1);
  EXPECT_EQ(DiscardProgressDialog(p), 0);
  EXPECT_EQ(GetActivePopup(), 0);
  // On a second screen left of a 1280 x 1024 primary one, the 320 x 80
  // dialog stands in the primary screen's middle: (472, 480).
  const int tops[] = {0, 0}, lefts[] = {0, -1920}, heights[] = {1024, 1080}, widths[] = {1280, 1920};
  // The arrays run in parallel, one entry per screen, with the primary one first. The negative
  // left edge of the second must not pull the dialog away from the primary screen's middle.
  cvi_set_monitors(2, tops, lefts, heights, widths);
  int noCancel = CreateProgressDialog("Download rate", "[ kB/sec ]", 0, VAL_NO_INNER_MARKERS, nullptr);
  int top = -1, left = -1;
  GetPanelAttribute(noCancel, ATTR_TOP, &top);
  GetPanelAttribute(noCancel, ATTR_LEFT, &left);
  EXPECT_EQ(top, (1024 - 80) / 2);
  EXPECT_EQ(left, (1280 - 320) / 2);
  // Created with 0 as its third argument, this dialog is no popup, unlike the first one with 1.
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_EQ(UpdateProgressDialog(noCancel, 10, 1), 0);
  DiscardProgressDialog(noCancel);
  cvi_set_monitors(0, nullptr, nullptr, nullptr, nullptr);  // back to the one default screen
}

TEST_F(UiTest, ChainedPanelDataIsFoundByTypeName) {
  int p = NewPanel(0, "eval", 0, 0, 100, 100);
  int record = 5, dimm = 6;
  ASSERT_EQ(ChainPanelCallback(p, nullptr, &record, "data"), 0);
  ASSERT_EQ(ChainPanelCallback(p, nullptr, &dimm, "dimm_data"), 0);
  // The name is the key for the lookup, so a second entry called data is refused and the first one
  // keeps its pointer.
  EXPECT_LT(ChainPanelCallback(p, nullptr, &dimm, "data"), 0);
  void *got = nullptr;
  EXPECT_EQ(GetChainedPanelCallbackData(p, "data", &got), 0);
  EXPECT_EQ(got, &record);
  EXPECT_EQ(GetChainedPanelCallbackData(p, "dimm_data", &got), 0);
  EXPECT_EQ(got, &dimm);
  EXPECT_LT(GetChainedPanelCallbackData(p, "other", &got), 0);
  cvi_input_close(p);  // entries without a function are skipped in dispatch
  // The close still counts as one handled event although neither chained entry has a function to
  // call.
  EXPECT_EQ(cvi_test_run_until_idle(), 1);
}

TEST(Metrics, TextSizesAndMonitorsAreFixed) {
  CreateMetaFont("__TmpMetaFont", "Courier New", 20, 1, 0, 0, 0);
  int h = 0, w = 0;
  GetTextDisplaySize("abcd", "__TmpMetaFont", &h, &w);
  // 20 * 4 / 3 is 26.67, rounded to 27.
  EXPECT_EQ(h, 27);      // 20 pt * 4 / 3
  EXPECT_EQ(w, 4 * 12);  // 11 px average + 1 for bold
  // An unknown font falls back to lines of 18 px and characters of 7 px. The height counts both
  // lines and the width takes the longer one, six characters.
  GetTextDisplaySize("ab\nabcdef", "unknown", &h, &w);
  EXPECT_EQ(h, 2 * 18);
  EXPECT_EQ(w, 6 * 7);
  EXPECT_LT(CreateMetaFont("x", "Arial", 0, 0, 0, 0, 0), 0);

  const int tops[] = {0, 0}, lefts[] = {0, 1280}, heights[] = {1024, 900}, widths[] = {1280, 1600};
  cvi_set_monitors(2, tops, lefts, heights, widths);
  int primary, next, width, count;
  GetSystemAttribute(ATTR_PRIMARY_MONITOR, &primary);
  GetSystemAttribute(ATTR_NUM_MONITORS, &count);
  GetMonitorAttribute(primary, ATTR_NEXT_MONITOR, &next);
  GetMonitorAttribute(next, ATTR_WIDTH, &width);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(width, 1600);
  GetMonitorAttribute(next, ATTR_NEXT_MONITOR, &next);
  // 0 ends the chain of monitors, so a loop over them can stop there.
  EXPECT_EQ(next, 0);
  cvi_test_reset();
  int p = NewPanel(0, "right", 100, 1500, 100, 100);
  int monitor = 0;
  GetMonitorFromPanel(p, &monitor);
  // The panel's left edge, 1500, lies on the second screen, which spans x 1280 to 2879. The
  // screens set above have outlasted cvi_test_reset(), so the test puts the default back itself at
  // the end.
  EXPECT_EQ(monitor, 2);
  EXPECT_LT(GetMonitorAttribute(3, ATTR_WIDTH, &width), 0);
  cvi_set_monitors(0, nullptr, nullptr, nullptr, nullptr);
  cvi_test_reset();
}
