// The legacy command dispatcher and the mailbox of the in-process file
// emulation: both tables against the command vocabulary, prefix matching in
// any case, the mailbox exchange of one command and its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"

namespace {

std::vector<std::string> g_hits;

#define RECORDING_HANDLER(name)                     \
  int name(char *text, int *length) {               \
    g_hits.push_back(std::string(#name) + ":" + std::string(text, static_cast<size_t>(*length))); \
    return 0;                                       \
  }
RECORDING_HANDLER(writesensidx)
RECORDING_HANDLER(writesensid)
RECORDING_HANDLER(getstatus)
RECORDING_HANDLER(stopmeasurement)

// A second-level command that answers like a recorder, with a reply of a
// chosen size (5000 bytes: "OK " and filler).
int g_replyBytes = 0;
int reply_of_size(char *, int *) {
  std::memset(reply, 'r', static_cast<size_t>(g_replyBytes));
  std::memcpy(reply, "OK ", 3);
  reply_size = g_replyBytes;
  return 0;
}

// What a handler saw of its text: the bytes up to the first zero.
std::string g_seen;
int remember_text(char *text, int *) {
  g_seen = text;
  return 0;
}

class LegacyDispatchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char *word : {"WRITESENSIDX", "WRITESENSID", "GETSTATUS", "STOPMEASUREMENT"})
      LegacyDispatch_Bind(word, nullptr);
    g_hits.clear();
    reply_size = 0;
    std::memset(emul_tab, 0, sizeof emul_tab);
  }
  // Runs a first-level command through process_buffer; the answer text.
  std::string run(const std::string &command, int *result = nullptr) {
    std::memcpy(buffer_, command.data(), command.size());
    length_ = static_cast<int>(command.size());
    int r = process_buffer(buffer_, &length_);
    if (result) *result = r;
    return std::string(buffer_, static_cast<size_t>(length_));
  }
  // "FWRITE n 1 50" with the command at offset 50.
  std::string write_command(const std::string &command, int *result = nullptr) {
    std::memset(buffer_, 0, 50);
    std::snprintf(buffer_, 50, "FWRITE %d 1 50\r\n", static_cast<int>(command.size()));
    std::memcpy(buffer_ + 50, command.data(), command.size());
    length_ = 50 + static_cast<int>(command.size());
    int r = process_buffer(buffer_, &length_);
    if (result) *result = r;
    return std::string(buffer_, static_cast<size_t>(length_));
  }
  char buffer_[kLegacyExchangeSize + 1] = {};
  int length_ = 0;
};

TEST_F(LegacyDispatchTest, BothTablesHoldTheVocabularyInItsOrder) {
  const std::vector<std::string> first = {"GETVLMNAME", "FOPEN", "FCLOSE", "FSEEK", "FTELL",
                                          "FREAD",      "FWRITE", "REMOVE", "RENAME", "GETEVENTMSG"};
  const std::vector<std::string> second = {
      "RTDATAON",       "TNDATAON",       "TRIGNOW",          "TNTRIGNOW",      "GETEVENTS",        "INITNEW",
      "INITPARTIAL",    "GETDEFNAME",     "GETSTATUS",        "GETEEGAIN",      "READSENSID",       "SETGAIN",
      "WRITESENSIDX",   "WRITESENSID",    "SETTIME",          "GETTIME",        "WIN311START",      "WIN311STOP",
      "CLRBOOT",        "BOOT",           "GETBAUD",          "SETBAUD",        "GETVLMTYPE",       "GETPWDFILENAME",
      "GETMDSTRING",    "SETMDSTRING",    "SETPWD",           "GETPWDRIGHTS",   "RENAME_TCP",       "RENAME_BEUI",
      "RESETALARM",     "SYNTSIGNAL",     "FLIKTEST",         "SETADCLR",       "SETDOAO",          "MOVE",
      "DIR",            "CHANGESECRET",   "ADDRIGHT",         "GETRIGHT",       "REMOVERIGHT",      "ADDUSER",
      "GETUSER",        "REMOVEUSER",     "GETMEASUREMENT",   "GETMEASURELIST", "CHANGEMEASUREMENT", "SETMEASUREMENT",
      "STARTMEASUREMENT", "STOPMEASUREMENT", "REMOVEMEASUREMENT", "RESETDATABASE", "SETGPS",          "GETGPS",
      "ADMINISTER",     "ALCLEAN"};
  ASSERT_EQ(first.size(), static_cast<size_t>(kFirstLevelRows));
  ASSERT_EQ(second.size(), static_cast<size_t>(kSecondLevelRows));
  for (int i = 0; i < kFirstLevelRows; i++) EXPECT_EQ(g_FirstLevelCommands[i].word, first[i]) << i;
  for (int i = 0; i < kSecondLevelRows; i++) EXPECT_EQ(g_SecondLevelCommands[i].word, second[i]) << i;
}

TEST_F(LegacyDispatchTest, TheFirstRowWhoseWordBeginsTheTextWinsInAnyCase) {
  for (const char *open : {"fopen", "FOPEN", "FoPeN"}) {
    std::memset(emul_tab, 0, sizeof emul_tab);
    EXPECT_EQ(run(std::string(open) + " \\\\127.0.0.1\\komm\\done.txt wb\r\n"), "O1") << open;
  }
  ASSERT_EQ(LegacyDispatch_Bind("WRITESENSIDX", writesensidx), 0);
  ASSERT_EQ(LegacyDispatch_Bind("WRITESENSID", writesensid), 0);
  ASSERT_EQ(LegacyDispatch_Bind("GETSTATUS", getstatus), 0);
  ASSERT_EQ(LegacyDispatch_Bind("STOPMEASUREMENT", stopmeasurement), 0);
  EXPECT_EQ(LegacyDispatch_Bind("NOSUCHWORD", getstatus), -1);
  const struct {
    std::string text, hit;
  } cases[] = {
      {"WRITESENSIDX 1 0 abc", "writesensidx"},
      {"WRITESENSID 1 abc", "writesensid"},
      {"GETSTATUSX", "getstatus"},
      {"stopmeasurement abc 3", "stopmeasurement"},
  };
  for (const auto &c : cases) {
    g_hits.clear();
    std::string text = c.text;
    int length = static_cast<int>(text.size());
    EXPECT_EQ(process_second_level_protocol(&text[0], &length), 0) << c.text;
    ASSERT_EQ(g_hits.size(), 1u) << c.text;
    EXPECT_EQ(g_hits[0], c.hit + ":" + c.text);
  }
  // No row: the text ends at its count, and the result is 1.
  char text[] = "FOO BAR";
  int length = 3;
  EXPECT_EQ(process_second_level_protocol(text, &length), 1);
  EXPECT_STREQ(text, "FOO");
  char first[] = "XOPEN \\\\h\\a b";
  length = 5;
  EXPECT_EQ(process_first_level_protocol(first, &length), 1);
  EXPECT_STREQ(first, "XOPEN");
}

TEST_F(LegacyDispatchTest, AShortCommandIsNotReadWithTheRestOfALongerOne) {
  ASSERT_EQ(LegacyDispatch_Bind("GETSTATUS", remember_text), 0);
  write_command("GETSTATUS AND A LONG TAIL OF WORDS");
  EXPECT_EQ(g_seen, "GETSTATUS AND A LONG TAIL OF WORDS");
  write_command("GETSTATUS");
  EXPECT_EQ(g_seen, "GETSTATUS");
}

TEST_F(LegacyDispatchTest, OneMailboxCommandFromOpenToTheReadAnswer) {
  ASSERT_EQ(LegacyDispatch_Bind("GETSTATUS", reply_of_size), 0);
  g_replyBytes = 5000;
  EXPECT_EQ(run("fopen \\\\127.0.0.1\\komm\\done.txt wb\r\n"), "O1");
  EXPECT_STREQ(emul_tab[1].host, "127.0.0.1");
  EXPECT_STREQ(emul_tab[1].name, "done");
  int result = -1;
  // The answer carries the count asked, as 4 bytes little-endian.
  EXPECT_EQ(write_command("GETSTATUS", &result), std::string("O\x09\0\0\0", 5));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run("fclose 1\r\n").substr(0, 2), "O0");
  EXPECT_EQ(run("rename \\\\127.0.0.1\\komm\\done.txt \\\\127.0.0.1\\komm\\do.txt\r\n").substr(0, 2), "O0");
  EXPECT_STREQ(emul_tab[1].host, "127.0.0.1");  // stays for later commands
  EXPECT_EQ(run("fopen \\\\127.0.0.1\\komm\\done.txt rb\r\n"), "O2");
  // Never more than asked, then nothing left.
  std::string answer = run("FREAD 1024 2\r\n");
  ASSERT_EQ(answer.size(), 1025u);
  EXPECT_EQ(answer.substr(0, 4), "OOK ");
  EXPECT_EQ(run("FREAD 1024 2\r\n"), "N");
  EXPECT_EQ(run("fclose 2\r\n").substr(0, 2), "O0");

  // A command without a handler: the write fails, the mailbox answers
  // "NOK Unknown command" (19 bytes).
  run("fopen \\\\127.0.0.1\\komm\\done.txt wb\r\n");
  EXPECT_EQ(write_command("FOO", &result), "N");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(reply_size, 19);
  EXPECT_EQ(std::string(reply, 19), "NOK Unknown command");
}

TEST_F(LegacyDispatchTest, OpensSeeksAndTellsOfTheMailboxKinds) {
  const struct {
    std::string command, answer;
  } opens[] = {
      {"fopen komm\\done.txt wb\r\n", "N"},                        // no host
      {"fopen \\\\rec1\\komm\\done.txt ab\r\n", "N"},              // no kind for that mode
      {"fopen \\\\rec1\\komm\\done.txt rb+\r\n", "N"},             // the mailbox compares the whole mode
      {"fopen \\\\rec1\\komm\\x.def rb\r\n", "N"},                 // a kind not emulated yet
      {"fopen \\\\" + std::string(20, 'h') + "\\komm\\done.txt wb\r\n", "N"},  // host beyond 19
      {"fopen \\\\rec1\\" + std::string(95, 'k') + "\\done.txt wb\r\n", "N"},   // path beyond 99
      {"fopen \\\\rec1\\komm\\done.txt wbwbwbwbwbwb\r\n", "N"},      // mode beyond 11
      {"fopen \\\\Rec7\\KOMM\\DONE.TXT rb\r\n", "O2"},
  };
  for (const auto &c : opens) EXPECT_EQ(run(c.command), c.answer) << c.command;
  EXPECT_STREQ(emul_tab[2].host, "Rec7");  // in the path's own case
  EXPECT_STREQ(emul_tab[2].name, "done");

  int result = -1;
  EXPECT_EQ(run("fseek 2 7 SEEK_SET\r\n", &result), "O7");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run("fseek 2 3 seek_cur\r\n"), "O10");
  EXPECT_EQ(run("ftell 2\r\n"), "O10");
  EXPECT_EQ(run("fseek 2 99 SEEK_END\r\n"), "O0");  // the mailbox's length is 0
  for (const char *command : {"ftell 0\r\n", "ftell 41\r\n", "fseek 1 0 SEEK_SET\r\n"}) {
    EXPECT_EQ(run(command, &result), "O0") << command;  // not open
    EXPECT_EQ(result, 1) << command;
  }
  EXPECT_EQ(run("fclose 41\r\n", &result).substr(0, 2), "O0");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run("FWRITE 3 2 50\r\n", &result), "N");  // kind 2 is read only
  EXPECT_EQ(result, 1);
  EXPECT_EQ(run("FREAD 10 9\r\n"), "N");
  // A data offset or count beyond the request is refused.
  EXPECT_EQ(run("FWRITE 500 1 50\r\n", &result), "N");
  EXPECT_EQ(result, 1);

  EXPECT_EQ(run("RENAME \\\\r\\komm\\do.txt \\\\r\\komm\\done.txt\r\n"), "N");
  EXPECT_EQ(run("rename \\\\r\\a.txt \\\\r\\b.txt\r\n"), "N");
}

}  // namespace
