// Command lines over the serial link: the PC adds a check byte (the low 8 bits
// of the sum of the text's bytes) framed by blanks before CR LF, the recorder
// answers the same way once it has started to, and every exchange is retried
// at most five times at least 2 s apart. Waits run on the run-time's clock.
#include "serial_link.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_clock.h"
#include "cvi_rs232.h"
#include "cvi_userint.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

char vlmname[kVlmnameSize] = "";
int serial_retries = 0;
int serial_crc_seen = 0;
int serial_read_protocol = 0;

namespace {

const double kLineTimeout = 2.0;
const double kTrySpacing = 2.0;
const double kModemTimeout = 5.0;
const int kQueueSize = 32768;

char g_transmit[kSerialLineMax];
char g_reply[kSerialLineMax];
// Kept beside g_reply because a check byte of zero would end strlen early.
int g_replyLength = 0;
char g_empty[1] = "";

unsigned char byte_sum(const char *text, int count) {
  unsigned sum = 0;
  for (int i = 0; i < count; i++) sum += static_cast<unsigned char>(text[i]);
  return static_cast<unsigned char>(sum & 0xFF);
}

// Bytes of a line as it goes out: up to its first CR LF. A zero byte ends
// it, unless it is the check byte between two blanks right before CR LF.
int wire_length(const char *line, int limit) {
  for (int i = 0; i < limit; i++) {
    if (line[i] == '\r' && i + 1 < limit && line[i + 1] == '\n') return i + 2;
    if (line[i] == '\0') {
      // A line from addCRC whose byte sum is a multiple of 256 has a zero here; stopping at it
      // would cut off the last four bytes, CR LF included.
      bool checkByte = i >= 1 && line[i - 1] == ' ' && i + 3 < limit && line[i + 1] == ' ' && line[i + 2] == '\r' &&
                       line[i + 3] == '\n';
      if (!checkByte) return i;
    }
  }
  return limit;
}

char *empty_reply(void) {
  std::memset(g_reply, 0, sizeof g_reply);
  g_replyLength = 0;
  return g_reply;
}

bool open_port(int port, int baudRate) {
  currentcom = port;
  if (OpenComConfig(port, "", baudRate, kRS232_NoParity, 8, 1, kQueueSize, kQueueSize) < 0) {
    currentcom = 0;
    return false;
  }
  serial_retries = 0;
  serial_read_protocol = 0;
  // A new link may meet a recorder that sends plain replies, so check bytes are not demanded until
  // one has been seen.
  serial_crc_seen = 0;
  SetCTSMode(port, kRS232_HandshakeCtsRts);
  return true;
}

int list_index_port(int panel, int control) {
  // List positions count from 0 and ports from 1; a failed query or a negative index falls back to
  // port 1.
  int index = 0;
  if (GetCtrlIndex(panel, control, &index) < 0 || index < 0) index = 0;
  return index + 1;
}

// Asks the recorder for its name; the reply (cut after 255 characters) or null.
char *ask_name(int port) {
  char line[kSerialLineMax] = "getvlmname\r\n";
  char *reply = comtalkCRC(port, line);
  if (!reply[0]) return g_empty;
  char word[kVlmnameWord + 1] = "";
  if (std::sscanf(reply, "%40s", word) == 1) std::snprintf(vlmname, sizeof vlmname, "%s", word);
  if (std::strlen(reply) > 255) reply[255] = '\0';
  return reply;
}

}  // namespace

// The bytes of getvlmname add up to 1072, whose low 8 bits are 48, the character 0, so the line
// becomes getvlmname, blank, 0, blank, CR LF. A second call on the same line would add a second
// frame, so a line must be built afresh before it goes through comtalkCRC again.
int addCRC(char *line) {
  if (!line) return 0;
  char *cr = std::strchr(line, '\r');
  if (!cr) return 0;
  int textLength = static_cast<int>(cr - line);
  unsigned char sum = byte_sum(line, textLength);
  cr[0] = ' ';
  cr[1] = static_cast<char>(sum);
  cr[2] = ' ';
  cr[3] = '\r';
  cr[4] = '\n';
  cr[5] = '\0';
  return 1;
}

int checkCRC_n(const char *reply, int length) {
  if (!reply || length <= 0) return 0;
  int limit = length < kSerialLineMax - 1 ? length : kSerialLineMax - 1;
  int i = -1;
  // The first CR LF ends the reply. A check byte that happens to be CR is not mistaken for it,
  // since a blank follows it.
  for (int p = 0; p + 1 < length && p < limit; p++)
    if (reply[p] == '\r' && reply[p + 1] == '\n') {
      i = p;
      break;
    }
  if (i < 0) return 0;
  // With the CR at index i the check byte is at i - 2 and the text has i - 3 bytes. For getvlmname
  // with its frame, i is 13, the text has 10 bytes and the check byte is at 11.
  if (i >= 4 && reply[i - 3] == ' ' && reply[i - 1] == ' ') {
    if (byte_sum(reply, i - 3) != static_cast<unsigned char>(reply[i - 2])) return 0;
    serial_crc_seen = 1;
    return 1;
  }
  // A recorder that has once sent check bytes must always send them.
  return serial_crc_seen ? 0 : 1;
}

int checkCRC(const char *reply) {
  if (!reply) return 0;
  int length = reply == g_reply ? g_replyLength : static_cast<int>(std::strlen(reply));
  return checkCRC_n(reply, length);
}

int comtalk_reply_state(const char *reply, int length) {
  if (length < 2 || reply[length - 1] != '\n') return -1;
  char before = reply[length - 2];
  if (before == '\r') return 0;
  // A check byte of 10 is an LF itself and stops the first read early. The blank before it gives
  // that away, and comtalk then reads on for the remaining blank, CR and LF.
  if (before == ' ') return 1;
  return -1;
}

char *comtalk(int port, const char *line, int) {
  std::memset(g_transmit, 0, sizeof g_transmit);
  empty_reply();
  FlushInQ(port);
  FlushOutQ(port);
  SetComTime(port, kLineTimeout);
  if (!line) return g_reply;
  int length = wire_length(line, kSerialLineMax - 1);
  std::memcpy(g_transmit, line, static_cast<size_t>(length));
  if (ComWrt(port, g_transmit, length) != length) return g_reply;
  int got = ComRdTerm(port, g_reply, kSerialLineMax - 1, '\n');
  if (got <= 0) return empty_reply();
  int state = comtalk_reply_state(g_reply, got);
  if (state < 0) return empty_reply();
  if (state == 1) {
    int room = kSerialLineMax - 1 - got;
    int more = room > 0 ? ComRdTerm(port, g_reply + got, room, '\n') : 0;
    if (more <= 0 || g_reply[got + more - 1] != '\n') return empty_reply();
    got += more;
  }
  g_reply[got] = '\0';
  g_replyLength = got;
  return g_reply;
}

char *comtalkCRC(int port, char *line) {
  addCRC(line);
  // A failed command leaves the counter at 5. Lowered to 4, it lets the loop run once, so a dead
  // link costs one try per command until a good reply sets it to 0.
  if (serial_retries >= kSerialTries) serial_retries = kSerialTries - 1;
  double previous = 0;
  bool first = true;
  while (serial_retries < kSerialTries) {
    if (!first) {
      // The gap is measured from the start of the previous try: one that failed after 0.5 s is
      // followed by a wait of 1.5 s.
      double left = kTrySpacing - (Timer() - previous);
      if (left > 0) Delay(left);
    }
    first = false;
    previous = Timer();
    char *reply = comtalk(port, line, 1);
    if (checkCRC(reply)) {
      serial_retries = 0;
      return reply;
    }
    empty_reply();
    serial_retries++;
  }
  return empty_reply();
}

char *initserdir(int panel, int baudRate) {
  vlmname[0] = '\0';
  int port = list_index_port(panel, kLinkSerialPortList);
  if (!open_port(port, baudRate)) return g_empty;
  // Whatever the recorder still has waiting goes with the answer to this.
  char flush[261];
  ComWrt(port, "dummy\r\n", 7);
  ComRdTerm(port, flush, 260, '\n');
  return ask_name(port);
}

namespace {

const char *line_end_of(const std::string &token) {
  if (token == "CR") return "\r";
  if (token == "LF") return "\n";
  return "\r\n";
}

void show_answer(int panel, const char *answer) {
  std::string shown = answer;
  for (char &c : shown)
    if (c == '\r' || c == '\n') c = ' ';
  SetCtrlVal(panel, kModemDialAnswers, shown.c_str());
}

// Hang-up discards the panel while wait_for_connect is still running; a negative result shows that
// it no longer exists.
bool panel_alive(int panel) {
  int visible = 0;
  return GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

// Sends the commands of "modem.dat"; false when it is missing or the modem
// leaves one unanswered.
bool send_modem_setup(int port, int modemPanel, std::string *lineEnd) {
  char path[1024] = "";
  AppFilePath("modem.dat", path);
  FILE *f = std::fopen(path, "r");
  if (!f) return false;
  char token[512];
  if (std::fscanf(f, "%511s", token) != 1) token[0] = '\0';
  *lineEnd = line_end_of(token);
  // The format splits at white space, so a command in the file must not contain blanks. The first
  // word of the file has already set the line end.
  while (std::fscanf(f, "%511s", token) == 1) {
    std::string command = std::string(token) + *lineEnd;
    FlushInQ(port);
    FlushOutQ(port);
    ComWrt(port, command.data(), static_cast<int>(command.size()));
    // The modem gets 1 s to answer; the short time-out below then collects what has arrived.
    Delay(1.0);
    char answer[260] = "";
    SetComTime(port, 0.1);
    int got = ComRd(port, answer, 259);
    SetComTime(port, kModemTimeout);
    if (got <= 0) {
      std::fclose(f);
      DiscardPanel(modemPanel);
      return false;
    }
    answer[got] = '\0';
    show_answer(modemPanel, answer);
  }
  std::fclose(f);
  return true;
}

// Reads the modem's answers byte by byte until "C" is followed by "O";
// false when the hang-up button closed the port meanwhile.
bool wait_for_connect(int port, int modemPanel) {
  std::string shown;
  for (;;) {
    int c = ComRdByte(port);
    ProcessSystemEvents();
    // ProcessSystemEvents can run hangup, which closes the port and sets currentcom to 0; the port
    // must not be touched after that.
    if (currentcom != port) return false;
    if (c < 0) continue;
    if (shown.size() < 258) shown += static_cast<char>(c);
    if (panel_alive(modemPanel)) show_answer(modemPanel, shown.c_str());
    if (c != 'C' && c != 'c') continue;
    // The pause gives the rest of the word time to arrive. CONNECT leaves ONNECT and succeeds; NO
    // CARRIER leaves ARRIER, so the wait goes on.
    Delay(1.0);
    int room = 250 - static_cast<int>(shown.size());
    char rest[260] = "";
    int got = room > 0 ? ComRd(port, rest, room) : 0;
    if (got > 0) {
      shown.append(rest, static_cast<size_t>(got));
      if (panel_alive(modemPanel)) show_answer(modemPanel, shown.c_str());
      if (rest[0] == 'O' || rest[0] == 'o') return true;
    }
  }
}

}  // namespace

char *initmodem(int panel, int baudRate) {
  vlmname[0] = '\0';
  int port = list_index_port(panel, kLinkModemPortList);
  if (!open_port(port, baudRate)) {
    DiscardPanel(panel);
    return g_empty;
  }
  Delay(0.5);
  SetComTime(port, kModemTimeout);
  int dialling = 0;
  GetCtrlIndex(panel, kLinkModemDialling, &dialling);
  char number[256] = "";
  GetCtrlVal(panel, kLinkModemNumber, number);
  DiscardPanel(panel);

  int modemPanel = LoadPanel(0, "vlm695.uir", kModemDialPanel);
  if (modemPanel < 0) return g_empty;
  SetPanelAttribute(modemPanel, ATTR_TITLE, LRST(40.001f));
  char caption[300];
  std::snprintf(caption, sizeof caption, "Modemverbindung mit Tel. %s", number);
  SetCtrlVal(modemPanel, kModemDialNumber, caption);
  SetCtrlAttribute(modemPanel, kModemDialHangup, ATTR_LABEL_TEXT, LRST(40.002f));
  InstallCtrlCallback(modemPanel, kModemDialHangup, hangup, nullptr);
  DisplayPanel(modemPanel);

  std::string lineEnd;
  if (!send_modem_setup(port, modemPanel, &lineEnd)) return g_empty;
  // The first list entry dials by tone (ATDT), the others by pulse (ATDP).
  std::string dial = std::string(dialling == 0 ? "ATDT" : "ATDP") + number + lineEnd;
  FlushInQ(port);
  FlushOutQ(port);
  ComWrt(port, dial.data(), static_cast<int>(dial.size()));
  // Short, so that wait_for_connect can serve the hang-up button about ten times a second.
  SetComTime(port, 0.1);
  if (!wait_for_connect(port, modemPanel)) return g_empty;
  SetComTime(port, kModemTimeout);
  Delay(1.0);
  ComWrt(port, "\r\n\r\n", 4);
  Delay(1.0);
  ComWrt(port, "\r\n\r\n", 4);
  Delay(0.5);
  return ask_name(port);
}

int hangup(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  int port = currentcom;
  if (port != 0) {
    SetCtrlVal(panel, kModemDialAnswers, "ATH0");
    ComWrt(port, "+++", 3);
    // A modem takes +++ as the switch to command mode when silence surrounds it, so ATH0 must
    // wait.
    Delay(4.0);
    SetComTime(port, kModemTimeout);
    ComWrt(port, "ATH0\r\n", 6);
    char line[201];
    // Reads up to three lines of the modem's answer and stops at the first failed read.
    for (int i = 0; i < 3 && ComRdTerm(port, line, 200, '\n') > 0; i++) {
    }
    CloseCom(port);
    // wait_for_connect sees this when it regains control and returns false.
    currentcom = 0;
  }
  DiscardPanel(panel);
  SetWaitCursor(0);
  return 0;
}
