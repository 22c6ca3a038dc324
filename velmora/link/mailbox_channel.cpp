#include "mailbox_channel.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cvi_clock.h"
#include "netbios_client.h"
#include "remote_files.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "stations/link_mode.h"

enum { kPathMax = 260, kPollAttempts = 500 };
static const double kPollSeconds = 20.0, kPollWait = 0.1;

static char g_folder[kPathMax], g_donePath[kPathMax], g_doPath[kPathMax];
static char g_reply[kMailboxLongReplyLimit + 1];
static void (*g_pollHook)(void) = nullptr;

void Mailbox_SetPollHook(void (*hook)(void)) { g_pollHook = hook; }

static char *answer(const char *text) {
  std::snprintf(g_reply, sizeof g_reply, "%s", text);
  return g_reply;
}

// A folder given as it is: a share path, or a local drive's mailbox
// ("D:\\k618_02\\komm", the device address of a local-drive connection).
static bool is_folder(const char *station) {
  return station[0] == '\\' || (std::isalpha(static_cast<unsigned char>(station[0])) && station[1] == ':');
}

// The folder and the two paths; false when they do not fit.
static bool build_paths(const char *station) {
  int n = is_folder(station) ? std::snprintf(g_folder, sizeof g_folder, "%s\\", station)
                             : std::snprintf(g_folder, sizeof g_folder, "\\\\%s\\komm\\", station);
  if (n < 0 || n >= kPathMax) return false;
  n = std::snprintf(g_donePath, sizeof g_donePath, "%sdone.txt", g_folder);
  if (n < 0 || n >= kPathMax) return false;
  n = std::snprintf(g_doPath, sizeof g_doPath, "%sdo.txt", g_folder);
  return n >= 0 && n < kPathMax;
}

// In process the write's answer is the command's outcome and the reply is
// read as usual; on every other link a command taken only in part must not
// be handed over.
static bool in_process(void) { return kommline == 3 && g_Interface_tcp; }

static char *exchange(const char *station, const char *command, int dialog) {
  if (!station || !command || !build_paths(station)) return answer("NOK DEVICE NOT AVAILABLE");
  bool flagged = command[0] == '@';
  const char *text = flagged ? command + 1 : command;
  int handle = gfopen(g_donePath, "wb");
  if (handle == 0) return answer("NOK DEVICE NOT AVAILABLE");
  int length = static_cast<int>(std::strlen(text));
  int written = gfwrite(text, 1, length, handle, dialog);
  gfclose(handle);
  if (written < length && !in_process()) {
    gremove(g_donePath);
    return answer("NOK DEVICE NOT AVAILABLE");
  }
  if (grename(g_donePath, g_doPath) != 0) return answer("NOK COMMAND IN PROCESS");

  double start = Timer();
  handle = 0;
  for (int attempt = 0; attempt < kPollAttempts; attempt++) {
    handle = gfopen(g_donePath, "rb");
    if (Timer() - start > kPollSeconds) break;
    Delay(kPollWait);
    if (g_pollHook) g_pollHook();
    if (handle != 0) break;
  }
  if (handle == 0) return answer("NOK RECEIVER TIMEOUT");
  int limit = flagged ? kMailboxLongReplyLimit : kMailboxReplyLimit;
  int got = gfread(g_reply, 1, limit, handle, dialog);
  gfclose(handle);
  // An empty reply is no answer: callers take anything but "N" for success.
  if (got <= 0) return answer("NOK READ ERROR");
  g_reply[got] = '\0';
  return g_reply;
}

char *vlmtalk(const char *station, const char *command) {
  char title[kMessageResultSize], cancel[kMessageResultSize];
  std::snprintf(title, sizeof title, "%s", LRST(49.001f));
  std::snprintf(cancel, sizeof cancel, "%s", LRST(49.002f));
  int dialog = CreateProgressTextDialog(title, "", 0, cancel);
  char *reply = exchange(station, command, dialog);
  if (dialog > 0) DiscardProgressTextDialog(dialog);
  return reply;
}
