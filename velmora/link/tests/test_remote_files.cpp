// The remote file layer in the plain-file mode: recorder shares and drives
// reached through the "Shares" folders of the program ini, C-library
// semantics behind integer handles, byte counts from gfread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "link/remote_files.h"
#include "link/share_paths.h"
#include "link_fixture.h"
#include "shell/vlm695.h"

class RemoteFilesTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    setkomm(0);
    share_ = file("share_k618");
    drive_ = file("drive_e");
    mkdir(share_.c_str(), 0755);
    mkdir((share_ + "/komm").c_str(), 0755);
    mkdir(drive_.c_str(), 0755);
    WriteAppIniFile("Shares", "k618_02", share_.c_str(), 0);
    WriteAppIniFile("Shares", "E:", drive_.c_str(), 0);
  }
  void TearDown() override {
    setkomm(0);
    LinkTest::TearDown();
  }
  std::string share_, drive_;
};

TEST_F(RemoteFilesTest, PathsMapThroughTheSharesSection) {
  struct Case {
    const char *path;
    std::string expected;  // "" : unreachable
  };
  const Case cases[] = {
      {"\\\\k618_02\\komm\\done.txt", share_ + "/komm/done.txt"},
      {"\\\\k618_02", share_},
      {"E:\\k618_02\\komm", drive_ + "/k618_02/komm"},
      {"\\\\other\\komm\\done.txt", ""},
      {"\\\\\\komm", ""},
      {"F:\\x", ""},
      {"local\\sub\\file.bin", "local/sub/file.bin"},
  };
  for (const Case &c : cases) {
    char out[512] = "?";
    int result = SharePath_Resolve(c.path, out, sizeof out);
    if (c.expected.empty()) {
      EXPECT_EQ(result, -1) << c.path;
    } else {
      EXPECT_EQ(result, 0) << c.path;
      EXPECT_EQ(std::string(out), c.expected) << c.path;
    }
  }
  char tiny[8];
  EXPECT_EQ(SharePath_Resolve("\\\\k618_02\\komm\\done.txt", tiny, sizeof tiny), -1);
}

TEST_F(RemoteFilesTest, PlainFilesBehaveAsTheCLibraryBehindIntegerHandles) {
  int handle = gfopen("\\\\k618_02\\komm\\do.txt", "wb");
  ASSERT_GT(handle, 0);
  const char text[] = "GETSTATUS\r\n";
  EXPECT_EQ(gfwrite(text, 1, 11, handle, 0), 11);
  EXPECT_EQ(gftell(handle), 11);
  EXPECT_EQ(gfclose(handle), 0);
  EXPECT_EQ(gfclose(handle), -1);  // a closed handle is gone
  EXPECT_EQ(readFile(share_ + "/komm/do.txt"), "GETSTATUS\r\n");

  handle = gfopen("\\\\k618_02\\komm\\do.txt", "rb");
  ASSERT_GT(handle, 0);
  char buffer[32] = {};
  EXPECT_EQ(gfread(buffer, 4, 1, handle, 0), 4);  // bytes, not items
  EXPECT_EQ(std::string(buffer, 4), "GETS");
  EXPECT_EQ(gfseek(handle, -2, 2), 0);
  EXPECT_EQ(gftell(handle), 9);
  EXPECT_EQ(gfread(buffer, 1, 20, handle, 0), 2);  // end of file
  EXPECT_EQ(gfclose(handle), 0);

  EXPECT_EQ(grename("\\\\k618_02\\komm\\do.txt", "\\\\k618_02\\komm\\done.txt"), 0);
  EXPECT_EQ(readFile(share_ + "/komm/done.txt"), "GETSTATUS\r\n");
  EXPECT_EQ(gremove("\\\\k618_02\\komm\\done.txt"), 0);
  EXPECT_EQ(gremove("\\\\k618_02\\komm\\done.txt"), -1);

  EXPECT_EQ(gfopen("\\\\k618_02\\komm", "rb"), 0);  // a folder is no file
  EXPECT_EQ(gfopen("\\\\unknown\\komm\\done.txt", "wb"), 0);  // as an unreachable share
  EXPECT_EQ(gremove("\\\\unknown\\komm\\done.txt"), -1);
  EXPECT_EQ(grename("\\\\unknown\\a", "\\\\k618_02\\b"), -1);
  EXPECT_EQ(gfread(buffer, 1, 4, 0, 0), 0);
  EXPECT_EQ(gfseek(77, 0, 0), -1);
  EXPECT_EQ(gftell(77), -1);
}

TEST_F(RemoteFilesTest, DrivePathsReachTheDriveFolder) {
  writeFile(drive_ + "/k618_02.def", std::string(5000, 'd') + "tail");
  int handle = gfopen("E:\\k618_02.def", "rb");
  ASSERT_GT(handle, 0);
  std::string buffer(6000, '\0');
  // Longer than the first 1500-byte read: the rest follows in one read.
  EXPECT_EQ(gfread(&buffer[0], 1, 6000, handle, 0), 5004);
  EXPECT_EQ(buffer.substr(4990, 14), std::string(10, 'd') + "tail");
  EXPECT_EQ(gfclose(handle), 0);
}

TEST_F(RemoteFilesTest, SetkommStoresTheModeAndAHandleOfMode0IsNotACommandHandle) {
  int handle = gfopen("\\\\k618_02\\komm\\x.bin", "wb");
  ASSERT_GT(handle, 0);
  setkomm(2);
  EXPECT_EQ(kommline, 2);
  EXPECT_EQ(currentcom, 0);
  // No serial transport is linked yet: the exchange fails, the file is untouched.
  EXPECT_EQ(gfwrite("abc", 1, 3, handle, 0), 0);
  EXPECT_EQ(gfopen("\\\\k618_02\\komm\\y.bin", "wb"), 0);
  setkomm(0);
  EXPECT_EQ(gfclose(handle), 0);
  EXPECT_EQ(readFile(share_ + "/komm/x.bin"), "");
}
