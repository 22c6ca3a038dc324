/*
 * Carries one command buffer to the recorder and brings its reply back, over a NetBIOS session or
 * through the dispatcher in the same process, as g_Interface_tcp selects. A caller first runs
 * init_netbios_communication, then fills the buffer from get_netbios_buffer and calls
 * netbios_send_receive, which leaves the reply in that same buffer. In session mode the adapter,
 * names and session number found at the start stay in g_nb, and a failed send uses them to call
 * the recorder again.
 */
#include "netbios_client.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cv2_exchange.h"
#include "cvi_clock.h"
#include "cvi_utility.h"
#include "legacy_dispatch.h"
#include "mailbox_emulation.h"
#include "netbios_wrapper.h"
#include "share_paths.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/progress_text_dialog.h"
#include "win_profile.h"

int g_Interface_tcp = 0;
int DisablePing = 0;
int UseLocalHost = 0;

namespace {

// One set per transport: the NetBIOS session's and the in-process one's.
struct TransportSet {
  char buffer[kNetbiosBufferSize + 1];  // room for the dispatcher's terminating zero
  int startBlock = kStartBlockBytes;
  char callName[17] = "";
};
// Each set keeps its buffer and start block while the other is in force, so a pointer from
// get_netbios_buffer must be fetched again after g_Interface_tcp changes.
TransportSet g_session, g_inProcess;

TransportSet &in_force(void) { return g_Interface_tcp ? g_inProcess : g_session; }

// The recorder's directory reachable as a file share.
int share_reachable(const char *callName) {
  char path[300], local[1024];
  std::snprintf(path, sizeof path, "\\\\%s\\komm\\done.txt", callName);
  if (SharePath_Resolve(path, local, sizeof local) != 0) return 0;
  // Opening for writing creates done.txt or empties an existing one, so success proves write
  // access to the folder, not just that it can be seen.
  FILE *file = std::fopen(local, "wb");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

// The session to a first-generation recorder.
struct Session {
  char localName[kNbNameLength + 1] = "";
  char callName[kNbNameLength + 1] = "";
  int lana = 0;
  int session = -1;
};
Session g_nb;

enum { kMaxLana = 255, kCallTimeout = 20, kCancelled = 254 };
const double kReconnectQuietSeconds = 10, kReconnectDialogSeconds = 3;

// Pads with blanks or cuts to 16 characters plus the final zero; null gives 16 blanks. out must
// hold kNbNameLength + 1 bytes.
void pad_name(char *out, const char *text) {
  std::snprintf(out, kNbNameLength + 1, "%-16.16s", text ? text : "");
}

// Opens a new session on the chosen adapter: the name registered again (with
// a dialog), then the call. 0, the failing code, or 254 after a cancel.
int reconnect_netbios_session(int dialog, const std::string &text) {
  double start = Timer();
  enum Step { kPollName, kSubmitCall, kPollCall } step = kSubmitCall;
  NB_NCB *pending = nullptr;
  // A dialog is open only after a quiet attempt has failed, so now the adapter is reset and the
  // local name registered anew. The quiet attempt goes straight to the call.
  if (dialog > 0) {
    NBCode code = NBReset(g_nb.lana, 1, 1, 1);
    if (code != 0) return code;
    code = NBAddNameAsync(g_nb.lana, g_nb.localName, &pending);
    if (code != 0) return code;
    step = kPollName;
  }
  int last = 0;
  for (;;) {
    NBCode code = 0;
    bool failed = false;
    if (step == kPollName) {
      code = NBAddNamePoll(pending, nullptr);
      if (code == 0) step = kSubmitCall;
      else failed = code != kNbPending;
    } else if (step == kSubmitCall) {
      code = NBCallAsync(g_nb.lana, g_nb.localName, g_nb.callName, kCallTimeout, kCallTimeout, &pending);
      if (code == 0) step = kPollCall;
      else failed = true;
    } else {
      int session = -1;
      code = NBCallPoll(pending, &session);
      if (code == 0) {
        g_nb.session = session;
        return 0;
      }
      failed = code != kNbPending;
      if (failed) step = kSubmitCall;
    }
    if (code != kNbPending) last = code;
    double elapsed = Timer() - start;
    // Without a dialog the first failure ends the attempt. With one, failures are retried for 3
    // seconds: a call refused after 2.5 s is submitted again, one refused after 3.2 s returns its
    // code. A step that stays pending under the dialog has no time limit here, only the user's
    // cancel.
    if (dialog <= 0) {
      if (failed) return code;
      if (elapsed > kReconnectQuietSeconds) return last;
    } else {
      if (UpdateProgressTextDialog(dialog, text.c_str(), 1) == 1) return kCancelled;
      if (failed && elapsed > kReconnectDialogSeconds) return code;
    }
    // Give the network (and the run-time's clock) a moment between steps.
    Delay(0.01);
  }
}

// Returns 2 when the recorder was reached by a call, 1 when only its share can be written, 0
// otherwise. stationName is lower-cased in place, so it must be writable.
int init_session(char *stationName, int timeoutSeconds) {
  g_session.startBlock = kStartBlockBytes;
  unsigned char lanas[kMaxLana] = {};
  int count = 0;
  if (NBEnum(lanas, &count) != 0) return 0;
  string_to_lower_case(stationName);
  // Zero-filled and read with one byte less than its size, so the name stays terminated whatever
  // the registry holds.
  char computer[kNbNameLength + 2] = "";
  unsigned size = 0;
  if (RegReadString(HKEY_LOCAL_MACHINE_ID, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                         "ComputerName", reinterpret_cast<unsigned char *>(computer), sizeof computer - 1, &size) != 0)
    return 0;
  NetbiosClient_LocalName(computer, static_cast<unsigned>(std::time(nullptr)), g_nb.localName);
  pad_name(g_nb.callName, stationName);

  struct Adapter {
    int lana;
    enum { kNamePending, kNameAdded, kCallPending, kOut } state;
    NB_NCB *ncb;
  };
  std::vector<Adapter> adapters;
  for (int i = 0; i < count; i++)
    if (NBReset(lanas[i], 1, 1, 1) == 0) adapters.push_back({lanas[i], Adapter::kOut, nullptr});
  for (Adapter &a : adapters)
    if (NBAddNameAsync(a.lana, g_nb.localName, &a.ncb) == 0) a.state = Adapter::kNamePending;

  // 18: the recorder is busy with another partner, yet reached; the first
  // send fails and reconnects.
  auto reached = [](const Adapter &a, int session) {
    g_nb.lana = a.lana;
    g_nb.session = session;
    return 2;
  };
  double start = Timer();
  // Each pass moves an adapter by at most one step, so all of them register and call side by side,
  // and the first to reach the recorder is kept in g_nb.
  for (;;) {
    bool alive = false;
    for (Adapter &a : adapters) {
      if (a.state == Adapter::kNamePending) {
        NBCode code = NBAddNamePoll(a.ncb, nullptr);
        if (code == 0) a.state = Adapter::kNameAdded;
        else if (code != kNbPending) a.state = Adapter::kOut;
      } else if (a.state == Adapter::kNameAdded) {
        // A recorder that answers at once ends the call inside its
        // submission, with the answer's code.
        NBCode code = NBCallAsync(a.lana, g_nb.localName, g_nb.callName, kCallTimeout, kCallTimeout, &a.ncb);
        if (code == 18) return reached(a, -1);
        a.state = code == 0 ? Adapter::kCallPending : Adapter::kOut;
      } else if (a.state == Adapter::kCallPending) {
        int session = -1;
        NBCode code = NBCallPoll(a.ncb, &session);
        if (code == 0 || code == 18) return reached(a, code == 0 ? session : -1);
        if (code != kNbPending) a.state = Adapter::kOut;
      }
      // When no adapter is left in play, the share is tried at once instead of after the full
      // timeout.
      alive = alive || a.state != Adapter::kOut;
    }
    if (!alive || Timer() - start > timeoutSeconds) break;
  }
  // The call name without its padding names the share.
  return share_reachable(stationName);
}

// Repeats the send until it succeeds or the user cancels. The command survives the retries because
// the reply overwrites the buffer only after a successful send. *length changes only on success.
int session_send_receive(int *length) {
  NBCode code = NBSend(g_nb.lana, g_nb.session, *length, g_session.buffer);
  int dialog = 0;
  std::string text;
  while (code != 0) {
    // The first round runs without a dialog, so a brief loss of the session is repaired unseen;
    // later rounds run under the dialog opened below.
    int result = reconnect_netbios_session(dialog, text);
    if (result == kCancelled) {
      DiscardProgressTextDialog(dialog);
      return 1;
    }
    if (result != 0) {
      // The dialog keeps the text of the failure that opened it.
      if (dialog <= 0) {
        text = NetbiosClient_ReconnectText(result);
        char title[kMessageResultSize], cancel[kMessageResultSize];
        std::snprintf(title, sizeof title, "%s", LRST(19.001f));
        std::snprintf(cancel, sizeof cancel, "%s", LRST(19.002f));
        dialog = CreateProgressTextDialog(title, text.c_str(), 0, cancel);
        if (dialog <= 0) return 1;  // without a dialog nobody could end the retries
      }
      continue;
    }
    code = NBSend(g_nb.lana, g_nb.session, *length, g_session.buffer);
  }
  if (dialog > 0) DiscardProgressTextDialog(dialog);
  // Passes the buffer's capacity in and takes the received length out.
  int room = kNetbiosBufferSize;
  if (NBReceive(g_nb.lana, g_nb.session, &room, g_session.buffer) != 0) return 1;
  *length = room;
  return 0;
}

}  // namespace

int init_netbios_communication(char *stationName, int timeoutSeconds) {
  if (!g_Interface_tcp) return init_session(stationName, timeoutSeconds);
  // Either switch set to 1 reports the recorder as reached without testing. This transport answers
  // 2 or 0, never the 1 of a share.
  if (UseLocalHost == 1 || DisablePing == 1) return 2;
  // Checked at the port the command sets will go to: where no ping can be
  // sent, a recorder on another port would pass for an absent one.
  int reachable = 0;
  if (InetReachable(stationName, Cv2_RecorderPort(), &reachable, timeoutSeconds * 100) >= 0 && reachable) return 2;
  return 0;
}

int netbios_send_receive(int *length) {
  if (!length) return 1;
  if (!g_Interface_tcp) return session_send_receive(length);
  // A full buffer is accepted, since the array has one byte more for the terminating zero.
  if (*length < 0 || *length > kNetbiosBufferSize) return 1;
  return process_buffer(g_inProcess.buffer, length) == 0 ? 0 : 1;
}

char *get_netbios_buffer(void) { return in_force().buffer; }
void set_start_noofbytes(int bytes) { in_force().startBlock = bytes; }
int get_start_noofbytes(void) { return in_force().startBlock; }

// Code 18, a busy recorder, has its own message; all other codes share one.
std::string NetbiosClient_ReconnectText(int code) {
  char text[kMessageResultSize];
  std::snprintf(text, sizeof text, "\n\n%s", LRST(code == 18 ? 19.003f : 19.004f));
  Convert_String(text, 0);
  return text;
}

// Puts seconds modulo 64 after at most 14 characters of the computer name, so the one or two
// digits always fit into 16. "WORKSTATION-0042" at second 130 gives 130 % 64 = 2, thus
// "WORKSTATION-002" and one blank.
void NetbiosClient_LocalName(const char *computerName, unsigned seconds, char *out) {
  char name[kNbNameLength + 8];
  std::snprintf(name, sizeof name, "%.16s", computerName ? computerName : "");
  size_t at = std::strlen(name) >= 14 ? 14 : std::strlen(name);
  std::snprintf(name + at, sizeof name - at, "%u", seconds % 64);
  pad_name(out, name);
}

// Ignored in session mode, where init_session sets the call name from the station.
void set_CallName(const char *name) {
  if (g_Interface_tcp) std::snprintf(g_inProcess.callName, sizeof g_inProcess.callName, "%s", name ? name : "");
}
