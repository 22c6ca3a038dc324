// NetBIOS sessions on loopback: the recorder's side listens through the same
// layer in an environment of its own, as another program would.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "cvi_settings.h"
#include "win_netbios.h"
#include "win_netbios_frame.h"

namespace {

// Plays both ends of NetBIOS sessions in one process and one thread, by switching between
// environments that have their own names and sessions and are joined by TCP on loopback. Settings
// text gives the address behind a name. A session takes a fixed order: reset the environment, add
// a name, call on one side and listen on the other, then send and receive with the session numbers
// these return. The selected environment is shared state that stays until the next switch, so the
// helpers select theirs before they act. The last test checks the frame and address parsers
// without sockets.
const int kPc = 0, kRecorder = 1, kSecondPc = 2;

// A loopback port that was free a moment ago, and a socket holding one.
int bound_socket(unsigned short *port, bool listening) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is still zero here, so the system chooses one and getsockname reads it back.
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  // The system completes connections to a listening socket without a call to accept, so a client
  // gets connected and then waits for an answer.
  if (listening) listen(fd, 4);
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// The socket had no connection, so closing it frees the port at once for the listener that a test
// opens later, or leaves an address where nobody listens.
unsigned short free_port() {
  unsigned short port;
  close(bound_socket(&port, false));
  return port;
}

// Name fields are 16 bytes padded with blanks and have no terminator: "PC1" is followed by 13
// blanks. The name must not be longer than the field.
void set_name(win::UCHAR *field, const char *name) {
  std::memset(field, ' ', 16);
  std::memcpy(field, name, std::strlen(name));
}

class NetBios : public ::testing::Test {
 protected:
  void SetUp() override {
    // RECORDER leads to a port that stays closed until a test adds that name in an environment.
    recorderPort_ = free_port();
    silent_ = bound_socket(&silentPort_, true);  // accepts, never answers
    settings("[Timeouts]\nFactor = 0.2\nConnect = 2\n[NetBIOS]\nRECORDER = 127.0.0.1:" + std::to_string(recorderPort_) +
             "\nSILENT = 127.0.0.1:" + std::to_string(silentPort_) + "\nNOBODY = 127.0.0.1:" +
             std::to_string(free_port()) + "\nBROKEN = 127.0.0.1\n");
  }
  void TearDown() override {
    // Environments outlive the fixture object. Without this, names and sessions would reach the
    // next test, and AdapterResetAndNames counts on a recorder environment that has had no reset.
    win::netbios_test_reset_all();
    win::netbios_test_use_environment(0);
    close(silent_);
    cvi_settings_reload();
  }
  static void settings(const std::string &text) { cvi_settings_use_text(text.c_str()); }

  // Selecting and calling belong together: Netbios itself takes no environment, so it acts on the
  // one selected last.
  static win::UCHAR run(int environment, win::NCB *ncb) {
    win::netbios_test_use_environment(environment);
    return win::Netbios(ncb);
  }
  // The first three bytes of the call name carry the amounts asked for and, on return, the amounts
  // granted; out gives the caller the NCB to read them.
  static win::UCHAR reset(int environment, win::UCHAR sessions, win::UCHAR commands, win::UCHAR names, win::NCB *out = nullptr) {
    win::NCB ncb = {};
    ncb.ncb_command = win::NCBRESET;
    ncb.ncb_callname[0] = sessions;
    ncb.ncb_callname[1] = commands;
    ncb.ncb_callname[2] = names;
    win::UCHAR code = run(environment, &ncb);
    if (out) *out = ncb;
    return code;
  }
  static win::UCHAR add_name(int environment, const char *name, win::UCHAR *number = nullptr) {
    win::NCB ncb = {};
    ncb.ncb_command = win::NCBADDNAME;
    set_name(ncb.ncb_name, name);
    win::UCHAR code = run(environment, &ncb);
    if (number) *number = ncb.ncb_num;
    return code;
  }
  // Prepares the NCB without starting it. Once an asynchronous command runs, the caller's NCB must
  // stay where it is until completion, since the result is written there.
  static win::NCB call_ncb(const char *local, const char *remote, bool async) {
    win::NCB ncb = {};
    ncb.ncb_command = static_cast<win::UCHAR>(win::NCBCALL | (async ? win::ASYNCH : 0));
    set_name(ncb.ncb_name, local);
    set_name(ncb.ncb_callname, remote);
    // In units of 500 ms: 20 are 10 s, which the factor 0.2 in the settings brings down to 2 s.
    ncb.ncb_rto = ncb.ncb_sto = 20;
    return ncb;
  }
  // For a send, data is the message; for a receive, it is replaced by what arrived and room limits
  // the size. The buffer is local, so the command must not carry ASYNCH: it would outlive the
  // buffer.
  static win::UCHAR transfer(int environment, win::UCHAR command, win::UCHAR lsn, std::string *data, int room = 0) {
    win::NCB ncb = {};
    ncb.ncb_command = command;
    ncb.ncb_lsn = lsn;
    std::string buffer = command == win::NCBSEND ? *data : std::string(static_cast<size_t>(room), '\0');
    ncb.ncb_buffer = reinterpret_cast<win::UCHAR *>(&buffer[0]);
    // The field has 16 bits, so a buffer may have at most 65535 bytes.
    ncb.ncb_length = static_cast<std::uint16_t>(buffer.size());
    win::UCHAR code = run(environment, &ncb);
    // The length now holds the bytes received. The copy is made for error codes too, so a test can
    // look at the part delivered with NRC_INCOMP.
    if (command == win::NCBRECV) *data = buffer.substr(0, ncb.ncb_length);
    return code;
  }
  // Polls until the NCB completes, at most 5 s.
  static win::UCHAR wait(int environment, win::NCB *ncb) {
    win::netbios_test_use_environment(environment);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline turns a partner that does not answer into a failed check instead of a test that
    // hangs.
    while (win::NetbiosPollCompletion(ncb) == win::NRC_PENDING && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ncb->ncb_cmd_cplt;
  }
  // The PC calls the recorder and the recorder listens: the two session numbers.
  void open_session(win::UCHAR *pcLsn, win::UCHAR *recorderLsn) {
    // The recorder comes first because adding its name opens the port that the PC's call connects
    // to. A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(reset(kRecorder, 1, 1, 1), win::NRC_GOODRET);
    ASSERT_EQ(add_name(kRecorder, "RECORDER"), win::NRC_GOODRET);
    ASSERT_EQ(reset(kPc, 1, 1, 1), win::NRC_GOODRET);
    ASSERT_EQ(add_name(kPc, "PC1"), win::NRC_GOODRET);
    // Asynchronous, because this one thread has yet to issue the listen that the call waits for.
    // The lower-case name shows that case does not matter in finding the recorder.
    win::NCB call = call_ncb("PC1", "recorder", true);
    win::NCB listen = {};
    listen.ncb_command = win::NCBLISTEN | win::ASYNCH;
    set_name(listen.ncb_name, "RECORDER");
    set_name(listen.ncb_callname, "*");
    ASSERT_EQ(run(kPc, &call), win::NRC_PENDING);
    run(kRecorder, &listen);  // may complete at once: the call is already there
    ASSERT_EQ(wait(kPc, &call), win::NRC_GOODRET);
    ASSERT_EQ(wait(kRecorder, &listen), win::NRC_GOODRET);
    // The listen accepted any caller with "*"; on completion the field holds the caller's name.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(listen.ncb_callname), 16), "PC1             ");
    *pcLsn = call.ncb_lsn;
    *recorderLsn = listen.ncb_lsn;
  }

  // Kept for the test that connects to the recorder's port with a plain socket.
  unsigned short recorderPort_ = 0, silentPort_ = 0;
  int silent_ = -1;
};

// Seeds 1 and 2 give 1, 14, 27 and 2, 15, 28: the texts differ at every position, so bytes taken
// from the wrong message show up.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + seed) & 0xFF);
  return s;
}

}  // namespace

TEST_F(NetBios, AdapterResetAndNames) {
  win::LANA_ENUM lanas = {};
  win::NCB e = {};
  e.ncb_command = win::NCBENUM;
  e.ncb_buffer = reinterpret_cast<win::UCHAR *>(&lanas);
  e.ncb_length = sizeof lanas;
  ASSERT_EQ(run(kPc, &e), win::NRC_GOODRET);
  ASSERT_EQ(lanas.length, 1);
  EXPECT_EQ(lanas.lana[0], 0);

  // Zeros ask for the defaults 6, 12 and 8; requests above the limits succeed but are cut down to
  // them.
  struct Case { win::UCHAR asked[3]; win::UCHAR granted[3]; };
  static const Case cases[] = {
      {{1, 1, 1}, {1, 1, 1}},
      {{0, 0, 0}, {6, 12, 8}},
      {{200, 250, 100}, {win::kNbMaxSessions, win::kNbMaxCommands, win::kNbMaxNames}},
  };
  for (const auto &c : cases) {
    win::NCB out;
    ASSERT_EQ(reset(kPc, c.asked[0], c.asked[1], c.asked[2], &out), win::NRC_GOODRET);
    EXPECT_EQ(std::vector<int>(out.ncb_callname, out.ncb_callname + 3),
              std::vector<int>(c.granted, c.granted + 3));
  }
  win::UCHAR number = 0;
  // PC1 has no address in the settings: a name used for calling can be added without one.
  EXPECT_EQ(add_name(kPc, "PC1", &number), win::NRC_GOODRET);
  EXPECT_NE(number, 0);
  EXPECT_EQ(add_name(kPc, "PC1"), win::NRC_DUPNAME);
  EXPECT_EQ(add_name(kRecorder, "RECORDER"), win::NRC_ENVNOTDEF);  // no reset yet in that program
  win::NCB bad = {};
  bad.ncb_command = win::NCBRESET;
  // The enumeration above listed adapter 0 alone, so number 1 is refused.
  bad.ncb_lana_num = 1;
  EXPECT_EQ(run(kPc, &bad), win::NRC_BRIDGE);
  // The recorder's port is taken by another program holding the name.
  ASSERT_EQ(reset(kRecorder, 1, 1, 1), win::NRC_GOODRET);
  ASSERT_EQ(reset(kSecondPc, 1, 1, 2), win::NRC_GOODRET);
  EXPECT_EQ(add_name(kRecorder, "RECORDER"), win::NRC_GOODRET);
  EXPECT_EQ(add_name(kSecondPc, "RECORDER"), win::NRC_DUPNAME);
}

TEST_F(NetBios, WithoutConfiguredNamesThereIsNoAdapter) {
  settings("");
  win::LANA_ENUM lanas = {};
  // Set to something other than the expected 0, so that the check proves the call wrote it.
  lanas.length = 9;
  win::NCB e = {};
  e.ncb_command = win::NCBENUM;
  e.ncb_buffer = reinterpret_cast<win::UCHAR *>(&lanas);
  e.ncb_length = sizeof lanas;
  ASSERT_EQ(run(kPc, &e), win::NRC_GOODRET);
  EXPECT_EQ(lanas.length, 0);
  // Having no adapter is no error for the enumeration, but a reset has nothing to work on.
  EXPECT_EQ(reset(kPc, 1, 1, 1), win::NRC_BRIDGE);
}

TEST_F(NetBios, AsynchronousCallWaitsForTheListenThenMessagesKeepTheirBoundaries) {
  ASSERT_EQ(reset(kRecorder, 1, 1, 1), win::NRC_GOODRET);
  ASSERT_EQ(add_name(kRecorder, "RECORDER"), win::NRC_GOODRET);
  ASSERT_EQ(reset(kPc, 1, 1, 1), win::NRC_GOODRET);
  ASSERT_EQ(add_name(kPc, "PC1"), win::NRC_GOODRET);
  // The steps of open_session are written out here so that the call can be watched while it is
  // pending.
  win::NCB call = call_ncb("PC1", "recorder", true);
  ASSERT_EQ(run(kPc, &call), win::NRC_PENDING);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No environment is selected here: the run above left the PC's in place.
    EXPECT_EQ(win::NetbiosPollCompletion(&call), win::NRC_PENDING);  // nobody listens yet
    EXPECT_EQ(call.ncb_retcode, win::NRC_PENDING);
  }
  win::NCB listen = {};
  listen.ncb_command = win::NCBLISTEN | win::ASYNCH;
  set_name(listen.ncb_name, "RECORDER");
  set_name(listen.ncb_callname, "*");
  run(kRecorder, &listen);
  ASSERT_EQ(wait(kPc, &call), win::NRC_GOODRET);
  ASSERT_EQ(wait(kRecorder, &listen), win::NRC_GOODRET);
  EXPECT_NE(call.ncb_lsn, 0);
  EXPECT_NE(listen.ncb_lsn, 0);

  std::string first = pattern(300, 1), second = pattern(300, 2), got;
  // Both sends finish before the recorder asks for data, so two messages are waiting when the
  // first receive starts.
  ASSERT_EQ(transfer(kPc, win::NCBSEND, call.ncb_lsn, &first), win::NRC_GOODRET);
  ASSERT_EQ(transfer(kPc, win::NCBSEND, call.ncb_lsn, &second), win::NRC_GOODRET);
  // Room for 1000 bytes, yet 300 arrive: a receive ends at the message's end and does not run on
  // into the next.
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, listen.ncb_lsn, &got, 1000), win::NRC_GOODRET);
  EXPECT_EQ(got, first);
  // A message longer than the room is delivered in parts: 100 bytes with NRC_INCOMP, and the other
  // 200 stay for the next receive.
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, listen.ncb_lsn, &got, 100), win::NRC_INCOMP);
  EXPECT_EQ(got, second.substr(0, 100));
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, listen.ncb_lsn, &got, 1000), win::NRC_GOODRET);
  EXPECT_EQ(got, second.substr(100));
  std::string answer = "O 42";
  ASSERT_EQ(transfer(kRecorder, win::NCBSEND, listen.ncb_lsn, &answer), win::NRC_GOODRET);
  EXPECT_EQ(transfer(kPc, win::NCBRECV, call.ncb_lsn, &got, 64000), win::NRC_GOODRET);
  EXPECT_EQ(got, "O 42");
}

TEST_F(NetBios, BusyUnknownSilentAndClosedPartners) {
  win::UCHAR pc = 0, recorder = 0;
  open_session(&pc, &recorder);
  // The recorder's one session is in use.
  ASSERT_EQ(reset(kSecondPc, 1, 1, 1), win::NRC_GOODRET);
  ASSERT_EQ(add_name(kSecondPc, "PC2"), win::NRC_GOODRET);
  struct Case { const char *name; win::UCHAR expected; };
  static const Case cases[] = {
      {"RECORDER", win::NRC_REMTFUL},
      {"UNMAPPED", win::NRC_NOCALL},
      {"NOBODY", win::NRC_NOCALL},   // nothing listens at its address
      {"SILENT", win::NRC_NOCALL},   // connected, but no answer within the call time-out
      {"BROKEN", win::NRC_NOCALL},   // no port in the settings
  };
  for (const auto &c : cases) {
    // A blocking call, so the recorder's refusal has to come while its program issues no command.
    win::NCB call = call_ncb("PC2", c.name, false);
    EXPECT_EQ(run(kSecondPc, &call), c.expected) << c.name;
  }
  // The PC hangs up: the recorder's next receive reports the closed session.
  win::NCB hangup = {};
  hangup.ncb_command = win::NCBHANGUP;
  hangup.ncb_lsn = pc;
  EXPECT_EQ(run(kPc, &hangup), win::NRC_GOODRET);
  std::string got;
  // The loss of the session is reported once; that report also retires the number, so the second
  // receive finds it unknown.
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, recorder, &got, 100), win::NRC_SCLOSED);
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, recorder, &got, 100), win::NRC_SNUMOUT);
  // On the side that hung up, the number is gone right after the hang-up.
  EXPECT_EQ(run(kPc, &hangup), win::NRC_SNUMOUT);
}

TEST_F(NetBios, ReceiveTimeOutAndAPeerAnnouncingTooLongAMessage) {
  ASSERT_EQ(reset(kRecorder, 1, 2, 1), win::NRC_GOODRET);
  ASSERT_EQ(add_name(kRecorder, "RECORDER"), win::NRC_GOODRET);
  // A peer of our own speaking the frames directly.
  int peer = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(recorderPort_);
  ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  // The request carries two 16-byte names, the one called and then the caller's, padded with
  // blanks.
  std::string names(32, ' ');
  names.replace(0, 8, "RECORDER");
  names.replace(16, 4, "PEER");
  std::string request = win::nb_make_frame('C', names);
  // Sent before the listen is issued, so the blocking listen below finds the request waiting and
  // needs no second thread.
  ASSERT_EQ(write(peer, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  win::NCB listen = {};
  listen.ncb_command = win::NCBLISTEN;
  set_name(listen.ncb_name, "RECORDER");
  set_name(listen.ncb_callname, "PEER");
  listen.ncb_rto = 1;  // 500 ms, a fifth of it here
  ASSERT_EQ(run(kRecorder, &listen), win::NRC_GOODRET);
  // A frame starts with five bytes, its type and a four-byte length; the acceptance is read as
  // just these.
  char accepted[5];
  ASSERT_EQ(read(peer, accepted, 5), 5);
  EXPECT_EQ(accepted[0], 'A');

  std::string got;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, listen.ncb_lsn, &got, 100), win::NRC_CMDTMO);
  // The time-out is 100 ms; the bound of 90 ms allows for coarse timing. The session survives it,
  // as the next receive still gets an answer about this number.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.09);

  const unsigned char tooLong[] = {'M', 0x00, 0x01, 0x00, 0x00};  // 65536 bytes announced
  ASSERT_EQ(write(peer, tooLong, sizeof tooLong), 5);
  // The announced length alone ends the session: no byte of the message has been sent, and the
  // receive does not wait for it.
  EXPECT_EQ(transfer(kRecorder, win::NCBRECV, listen.ncb_lsn, &got, 100), win::NRC_SABORT);
  close(peer);
}

TEST(NetBiosFrames, ParsedAsAnnounced) {
  win::NbFrame f;
  struct Case { std::string bytes; long expected; char type; };
  // A positive result is the number of bytes the frame takes up, five for the head plus its
  // content: "abc" gives 8. With one of these cut off, the frame is incomplete, not malformed.
  // Content may have up to 65535 bytes, and a 'C' frame of 31 is refused as its two names need 32.
  const Case cases[] = {
      {win::nb_make_frame('M', "abc"), 8, 'M'},
      {win::nb_make_frame('M', std::string(65535, 'x')), 5 + 65535, 'M'},
      {win::nb_make_frame('M', "abc").substr(0, 7), win::kNbFrameIncomplete, 0},
      {std::string("M\x00\x01\x00\x00", 5), win::kNbFrameTooLong, 0},
      {win::nb_make_frame('C', std::string(31, ' ')), win::kNbFrameMalformed, 0},
      {win::nb_make_frame('R', std::string(1, '\x12')), 6, 'R'},
      {win::nb_make_frame('X', ""), win::kNbFrameMalformed, 0},
      {"", win::kNbFrameIncomplete, 0},
  };
  for (const auto &c : cases) {
    // Cleared for each case, so the type 0 expected on failure is not a value left by the case
    // before.
    f = win::NbFrame();
    EXPECT_EQ(win::nb_parse_frame(reinterpret_cast<const unsigned char *>(c.bytes.data()), c.bytes.size(), &f), c.expected);
    EXPECT_EQ(f.type, c.type);
  }
  std::string host;
  uint16_t port = 0;
  EXPECT_TRUE(win::nb_parse_address("127.0.0.1:4711", &host, &port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 4711);
  // Refused are a missing port, host or number, the port 0, one beyond 16 bits, and digits
  // followed by a letter.
  for (const char *bad : {"127.0.0.1", ":80", "host:", "host:0", "host:65536", "host:8x"})
    EXPECT_FALSE(win::nb_parse_address(bad, &host, &port)) << bad;
}
