/*
 * Lets another program work on the recorder through text files in the "remote" folder. On a timer
 * tick remotetimer calls interpvlmcomm, which opens do.txt, lets run carry out its command line,
 * overwrites the file with the reply and renames it to done.txt. inStr takes the words off the
 * line one by one, and the function for the command returns the reply text. setrootpath has to
 * come first, since the paths are empty until then and no command is found. The open command file
 * is static, so one command runs at a time.
 */
#include "remote_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "cvi_utility.h"
#include "mailbox_channel.h"
#include "remote_files.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

enum { kArgumentMax = 259, kWordMax = 63, kCopyBlock = 500000 };
static const long kDefaultLength = 2000000000L;
static const double kFastTicks = 0.3;

static char g_folder[MAX_PATHNAME_LEN], g_doFile[MAX_PATHNAME_LEN], g_doneFile[MAX_PATHNAME_LEN];
static FILE *g_command = nullptr;
// g_firstCommand goes from 0 to 1 when a command file is first opened, and to 2 once the timer has
// its fast interval.
static int g_busy = 0, g_firstCommand = 0;

int setrootpath(void) {
  char dir[MAX_PATHNAME_LEN];
  GetProjectDir(dir);
  MakePathname(dir, "remote", g_folder);
  mkdir(g_folder, 0755);
  MakePathname(g_folder, "do.txt", g_doFile);
  MakePathname(g_folder, "done.txt", g_doneFile);
  return 0;
}

void RemoteControl_ResetForTests(void) {
  if (g_command) std::fclose(g_command);
  g_command = nullptr;
  g_busy = g_firstCommand = 0;
}

FILE *read_do(void) {
  g_command = g_doFile[0] ? std::fopen(g_doFile, "r+b") : nullptr;
  return g_command;
}

void write_done(void) {
  if (!g_command) return;
  std::fclose(g_command);
  g_command = nullptr;
  // Renaming after the close shows the other program only a finished reply. If it fails, do.txt is
  // deleted, or the next tick would take the reply for a command.
  if (std::rename(g_doFile, g_doneFile) != 0) std::remove(g_doFile);
}

static bool line_end(int c) { return c == '\r' || c == '\n' || c == '\0' || c == EOF; }

// The result lies in a static buffer that the next call overwrites, so callers copy what they
// still need before reading on. A quoted argument may contain spaces: GET "a b.bin" gives GET,
// then a b.bin. Null stands for no argument, a missing closing quote or more than 259 characters.
char *inStr(FILE *file) {
  static char argument[kArgumentMax + 1];
  int c = std::fgetc(file);
  while (c == ' ') c = std::fgetc(file);
  if (line_end(c)) {
    // Parks the file at its end, so further calls meet EOF and a second line is not taken for
    // arguments.
    std::fseek(file, 0, SEEK_END);
    return nullptr;
  }
  bool quoted = c == '"';
  if (quoted) c = std::fgetc(file);
  std::string text;
  for (;; c = std::fgetc(file)) {
    if (quoted ? c == '"' : c == ' ') break;
    if (line_end(c)) {
      // The line ends here: nothing follows this argument.
      std::fseek(file, 0, SEEK_END);
      if (quoted) return nullptr;
      break;
    }
    text += static_cast<char>(c);
  }
  if (text.size() > kArgumentMax) return nullptr;
  std::memcpy(argument, text.c_str(), text.size() + 1);
  return argument;
}

// Text without leading digits counts as 0; false means that inStr gave no argument.
bool inInt(FILE *file, long *value) {
  char *text = inStr(file);
  if (!text) return false;
  *value = std::strtol(text, nullptr, 10);
  return true;
}

// A local file of GET and PUT: a plain name inside the mailbox folder, so the
// other program cannot reach any other file of the PC through it.
static bool local_path(const char *name, std::string *path) {
  std::string text = name;
  if (text.empty() || text == "." || text == ".." || text.find_first_of("/\\:") != std::string::npos) return false;
  *path = std::string(g_folder) + "/" + text;
  return true;
}

static const char kOk[] = "OK \r\n", kNok[] = "NOK \r\n";

// Without a local name the data goes to getanswer.bin; an offset and then a length may follow the
// name.
static std::string do_get(FILE *file) {
  char *recorder = inStr(file);
  if (!recorder) return kNok;
  std::string remote = recorder, local = std::string(g_folder) + "/getanswer.bin";
  long offset = 0, length = kDefaultLength;
  if (char *name = inStr(file)) {
    if (!local_path(name, &local)) return kNok;
    if (inInt(file, &offset)) inInt(file, &length);
  }
  FILE *out = std::fopen(local.c_str(), "wb");
  int handle = gfopen(remote.c_str(), "rb");
  bool ok = out && handle != 0 && (offset == 0 || gfseek(handle, offset, 0) == 0);
  if (ok) {
    std::vector<char> block(kCopyBlock);
    // A length of 1200000 is read as 500000, 500000 and 200000 bytes. A short block also ends the
    // copy, which is how the default length stops at the end of the recorder's file.
    for (long done = 0; done < length;) {
      int want = length - done < kCopyBlock ? static_cast<int>(length - done) : kCopyBlock;
      int got = gfread(block.data(), 1, want, handle, 0);
      if (got > 0) std::fwrite(block.data(), 1, static_cast<size_t>(got), out);
      done += got;
      if (got < kCopyBlock) break;
    }
  }
  if (handle != 0) gfclose(handle);
  if (out) std::fclose(out);
  return ok ? kOk : kNok;
}

static std::string do_put(FILE *file) {
  char *name = inStr(file);
  if (!name) return kNok;
  std::string local;
  if (!local_path(name, &local)) return kNok;
  char *recorder = inStr(file);
  if (!recorder) return kNok;
  FILE *in = std::fopen(local.c_str(), "rb");
  // The recorder's file is opened only once the local one is, so a missing local file leaves it
  // untouched.
  int handle = in ? gfopen(recorder, "wb") : 0;
  bool ok = in && handle != 0;
  if (ok) {
    std::vector<char> block(kCopyBlock);
    for (;;) {
      int got = static_cast<int>(std::fread(block.data(), 1, kCopyBlock, in));
      if (got > 0 && gfwrite(block.data(), 1, got, handle, 0) < got) {
        ok = false;
        break;
      }
      if (got < kCopyBlock) break;
    }
  }
  if (handle != 0) gfclose(handle);
  if (in) std::fclose(in);
  return ok ? kOk : kNok;
}

// DIRECT passes only the command words the program ini lists.
static bool direct_allowed(const char *command) {
  char list[kIniValueMax + 1] = "";
  ReadAppIniFile("PROGRAM", "RemoteDirectCommands", list, "", 0);
  // Only the first word is compared, without one leading @ and without regard to case: "@ver 1" is
  // looked up as VER. It must equal a whole entry, so an entry VERSION does not admit it.
  std::string word(command, std::strcspn(command, " "));
  if (!word.empty() && word[0] == '@') word.erase(0, 1);
  for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string entries = list;
  for (char &c : entries) c = c == ',' || c == ';' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t at = 0;
  while (at < entries.size()) {
    size_t start = entries.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    size_t end = entries.find(' ', start);
    if (entries.substr(start, end == std::string::npos ? std::string::npos : end - start) == word) return !word.empty();
    at = end == std::string::npos ? entries.size() : end;
  }
  return false;
}

static std::string run(FILE *file) {
  char *first = inStr(file);
  std::string word = first ? first : "";
  for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An emptied word matches no command and gets the unknown-command reply.
  if (word.size() > kWordMax) word.clear();
  if (word == "GET") return do_get(file);
  if (word == "PUT") return do_put(file);
  if (word == "RENAME" || word == "DELETE") {
    char *a = inStr(file);
    if (!a) return kNok;
    std::string from = a;
    if (word == "DELETE") return gremove(from.c_str()) == 0 ? kOk : kNok;
    char *b = inStr(file);
    return b && grename(from.c_str(), b) == 0 ? kOk : kNok;
  }
  if (word == "DIRECT") {
    char *command = inStr(file);
    if (!command || !direct_allowed(command)) return kNok;
    std::string text = command;
    char device[64] = "";
    get_device(0, nullptr, device, nullptr);
    return std::string(vlmtalk(device, text.c_str())) + " \r\n";
  }
  return "NOK UNKNOWN COMMAND\r\n";
}

static bool switched_on(void) {
  int on = 0;
  ReadAppIniFile_Integer("PROGRAM", "RemoteControl", &on, 0);
  return on == 1;
}

void interpvlmcomm(void) {
  if (!switched_on()) return;
  FILE *file = read_do();
  if (file) {
    if (g_firstCommand == 0) g_firstCommand = 1;
    std::string reply = run(file);
    // The reply file holds the reply and nothing of the command behind it
    // (should the cut fail, the rest of the command stays behind it).
    std::rewind(file);
    std::fwrite(reply.data(), 1, reply.size(), file);
    // The reply has to leave the stream's buffer before the cut, which works on the descriptor
    // beneath it.
    std::fflush(file);
    int cut = ftruncate(fileno(file), static_cast<off_t>(reply.size()));
    (void)cut;
  }
  write_done();
}

int remotetimer(int panel, int control, int event, void *, int, int) {
  // A tick that arrives while a command is still running is ignored, so the static state is not
  // entered twice.
  if (event != EVENT_TIMER_TICK || g_busy) return 0;
  g_busy = 1;
  interpvlmcomm();
  g_busy = 0;
  if (g_firstCommand == 1) {
    SetCtrlAttribute(panel, control, ATTR_INTERVAL, kFastTicks);
    g_firstCommand = 2;
  }
  return 0;
}
