// NetBIOS session layer over TCP. All work happens inside calls of the layer,
// under one lock: sockets are polled, frames read and written and pending
// NCBs completed by the thread that entered.
#include "win_netbios.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "cvi_settings.h"
#include "win_netbios_frame.h"

namespace win {

namespace {

using Clock = std::chrono::steady_clock;

// Carries NetBIOS commands over TCP connections. submit checks an NCB and either answers at once
// or queues an Op; advance_env then moves sockets and Ops forward until complete writes the result
// into the NCB. A caller's Op holds its connection until the accept frame arrives, while the
// called side keeps it as an Incoming until a matching listen is found; both then become a
// Session. This state lives in one Env per environment number, which a reset must make ready
// before names or sessions can be used. Post routines are collected under the lock and run after
// it is released.
const size_t kReadBacklog = 1 << 20;  // queued bytes of a session before reading pauses
const int kDefaultSessions = 6, kDefaultCommands = 12, kDefaultNames = 8;

// A deadline that was not set does not pass, so commands without a time-out wait without limit.
struct Deadline {
  bool set = false;
  Clock::time_point at;
  bool passed() const { return set && Clock::now() >= at; }
};

Deadline after_seconds(double seconds) {
  Deadline d;
  // Zero or less means no limit and leaves the deadline unset.
  if (seconds <= 0) return d;
  d.set = true;
  d.at = Clock::now() + std::chrono::microseconds(static_cast<long long>(cvi::scaled_timeout(seconds) * 1e6));
  return d;
}

// One end of an established connection. Raw bytes collect in in until they form a frame; whole
// messages wait in messages for a receive, and out holds frames the socket has not taken yet.
struct Session {
  int fd = -1;
  std::string localName, remoteName;
  std::string in, out;
  std::deque<std::string> messages;
  // frontOffset counts the bytes of the first message already handed out, and queued the bytes
  // still to deliver. After 30 bytes of a single 100-byte message are read, they are 30 and 70.
  size_t frontOffset = 0, queued = 0;
  // The entry stays in the map after the connection has ended, so that a later command on it can
  // report how: closed in order, or aborted.
  bool peerClosed = false, aborted = false;
  UCHAR rto = 0, sto = 0;
};

struct Name {
  std::string name;
  UCHAR number = 0;
  // Stays -1 for a name without an address in the settings; such a name can place calls but cannot
  // be reached.
  int listenFd = -1;
};

// A connection a caller opened to one of our names, before it is a session.
struct Incoming {
  int fd = -1;
  std::string name;  // ours, which it reached
  std::string in;
  bool requested = false;
  std::string called, calling;
};

// A queued command. The NCB belongs to the program and must stay valid until the command
// completes, since the result is written there.
struct Op {
  NCB *ncb = nullptr;
  UCHAR command = 0;
  Deadline deadline;
  // Completed Ops are marked and removed at the end of advance_env, so loops over pending are not
  // disturbed by a completion.
  bool done = false;
  // A call: its connection until the answer arrives.
  int fd = -1;
  bool connected = false;
  std::string out, in;
  UCHAR rto = 0, sto = 0;
};

struct Env {
  // Until a reset sets this, submit answers NRC_ENVNOTDEF to commands other than the enumeration
  // and the reset itself, once the adapter check has passed.
  bool ready = false;  // reset done
  int maxSessions = 0, maxCommands = 0, maxNames = 0;
  std::vector<Name> names;
  std::map<UCHAR, Session> sessions;
  std::vector<Incoming> incoming;
  std::vector<std::unique_ptr<Op>> pending;
  UCHAR nextLsn = 1, nextNum = 1;
};

std::mutex g_mutex;
std::map<int, Env> g_envs;
std::vector<NCB *> g_posts;  // post routines to run once the lock is released
// Selects the environment a thread works in, so that tests can play several machines within one
// process.
thread_local int t_env = 0;

// Resets the descriptor to -1, which makes a second call do nothing and marks the owner as closed.
void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool adapter_present() { return !cvi::setting_section("NetBIOS").empty(); }

// The first entry with a matching name decides, even if its address cannot be parsed.
bool mapped_address(const std::string &name, std::string *host, uint16_t *port) {
  for (const auto &kv : cvi::setting_section("NetBIOS"))
    if (nb_same_name(kv.first, name)) return nb_parse_address(kv.second, host, port);
  return false;
}

bool resolve(const std::string &host, uint16_t port, struct sockaddr_in *out) {
  struct addrinfo hints, *list = nullptr;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
  // Takes the first address found; the IPv4 hint guarantees that it fits a sockaddr_in.
  std::memcpy(out, list->ai_addr, sizeof *out);
  out->sin_port = htons(port);
  freeaddrinfo(list);
  return true;
}

// Writes a name in its fixed-width form: filled with spaces, without a NUL, and cut if longer.
void pad_name(UCHAR *to, const std::string &name) {
  std::memset(to, ' ', kNbNameLength);
  std::memcpy(to, name.data(), std::min<size_t>(name.size(), kNbNameLength));
}

// Ends a command. It closes the connection still held in op.fd, so code that hands the connection
// to a session must set op.fd to -1 first.
void complete(Op &op, UCHAR code) {
  op.done = true;
  close_fd(op.fd);
  op.ncb->ncb_retcode = code;
  op.ncb->ncb_cmd_cplt = code;  // written last: the program reads the fields once this is set
  // The routine is not called here because the lock is held; run_posts does it later.
  if ((op.ncb->ncb_command & ASYNCH) && op.ncb->ncb_post) g_posts.push_back(op.ncb);
}

Name *find_name(Env &env, const std::string &name) {
  for (auto &n : env.names)
    if (nb_same_name(n.name, name)) return &n;
  return nullptr;
}

// Hands out numbers 1 to 254 in turn, wrapping from 254 to 1, so a number just released is not
// reused at once. Returns 0 when none is free.
UCHAR free_lsn(Env &env) {
  for (int tries = 0; tries < 255; ++tries) {
    UCHAR lsn = env.nextLsn;
    env.nextLsn = static_cast<UCHAR>(env.nextLsn == 254 ? 1 : env.nextLsn + 1);
    if (!env.sessions.count(lsn)) return lsn;
  }
  return 0;
}

// Writes what is queued; false when the connection failed.
bool flush(int fd, std::string &out) {
  while (!out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer is no failure: the rest stays in out. Callers that need everything
    // written must also check that out is empty.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Reads what is there; 1 data or nothing yet, 0 orderly end, -1 failure.
int fill(int fd, std::string &in) {
  char buf[16384];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      in.append(buf, static_cast<size_t>(n));
      // Stops a fast sender from holding the lock in this loop without end.
      if (in.size() > kReadBacklog) return 1;
      continue;
    }
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 1 : -1;
  }
}

// Leaves the entry in the map; a later send or receive reports NRC_SABORT and removes it.
void abort_session(Session &s) {
  s.aborted = true;
  close_fd(s.fd);
}

void read_session(Session &s) {
  // Above the backlog nothing more is read, so TCP's flow control slows the sender until receives
  // have taken some of the messages.
  if (s.fd < 0 || s.peerClosed || s.queued > kReadBacklog) return;
  int r = fill(s.fd, s.in);
  for (;;) {
    NbFrame f;
    long used = nb_parse_frame(reinterpret_cast<const unsigned char *>(s.in.data()), s.in.size(), &f);
    if (used == kNbFrameIncomplete) break;
    if (used < 0 || (f.type != 'M' && f.type != 'H')) {
      abort_session(s);  // a malformed frame or a message longer than 65535 bytes
      return;
    }
    s.in.erase(0, static_cast<size_t>(used));
    if (f.type == 'H') {
      // Messages queued before the hang-up stay and can still be received.
      s.peerClosed = true;
      close_fd(s.fd);
      return;
    }
    // The size has to be added before the payload is moved away in the next line.
    s.queued += f.payload.size();
    s.messages.push_back(std::move(f.payload));
  }
  // The loop above took out the whole frames, so bytes still left here belong to a frame that was
  // cut off.
  if (r == 0) {
    if (s.in.empty()) s.peerClosed = true, close_fd(s.fd);
    else abort_session(s);  // ended inside a frame
  } else if (r < 0) {
    abort_session(s);
  }
}

void finish_session_op(Env &env, Op &op);

void read_incoming(Incoming &c) {
  if (c.fd < 0 || c.requested) return;
  int r = fill(c.fd, c.in);
  NbFrame f;
  long used = nb_parse_frame(reinterpret_cast<const unsigned char *>(c.in.data()), c.in.size(), &f);
  if (used > 0 && f.type == 'C') {
    c.requested = true;
    // The payload holds the called name first and the caller's second, in the order submit wrote
    // them.
    c.called = nb_trimmed_name(reinterpret_cast<const unsigned char *>(f.payload.data()));
    c.calling = nb_trimmed_name(reinterpret_cast<const unsigned char *>(f.payload.data()) + kNbNameLength);
    // Bytes that followed the call frame are kept and passed on to the session.
    c.in.erase(0, static_cast<size_t>(used));
  } else if (used != kNbFrameIncomplete || r <= 0) {
    close_fd(c.fd);  // not a caller of this layer, or gone
  }
}

// Sends the reason and closes. The other side puts this code into its caller's NCB; the write is
// tried once, without waiting.
void refuse(Incoming &c, UCHAR code) {
  std::string frame = nb_make_frame('R', std::string(1, static_cast<char>(code)));
  flush(c.fd, frame);
  close_fd(c.fd);
}

// Matches calls that arrived with the listens posted for them.
void answer_incoming(Env &env) {
  for (auto &c : env.incoming) {
    if (c.fd < 0 || !c.requested) continue;
    if (!nb_same_name(c.called, c.name)) {
      refuse(c, NRC_NOCALL);
      continue;
    }
    if (static_cast<int>(env.sessions.size()) >= env.maxSessions) {
      refuse(c, NRC_REMTFUL);
      continue;
    }
    for (auto &op : env.pending) {
      // Listens are tried in the order they were posted, and the first that fits takes the call.
      if (op->done || op->command != NCBLISTEN) continue;
      std::string wanted = nb_trimmed_name(op->ncb->ncb_callname);
      if (!nb_same_name(nb_trimmed_name(op->ncb->ncb_name), c.name)) continue;
      // A listen for "*" takes a call from anyone; otherwise the caller's name has to match.
      if (wanted != "*" && !nb_same_name(wanted, c.calling)) continue;
      std::string accept = nb_make_frame('A', "");
      UCHAR lsn = free_lsn(env);
      // The session starts only if the accept frame went out whole. On failure just the connection
      // is dropped, and the listen goes on waiting for the next call.
      if (!flush(c.fd, accept) || !accept.empty() || lsn == 0) {
        close_fd(c.fd);
        break;
      }
      Session &s = env.sessions[lsn];
      s.fd = c.fd;
      // The session owns the descriptor now; -1 also marks this entry for the removal below.
      c.fd = -1;
      s.localName = c.name;
      s.remoteName = c.calling;
      s.in = c.in;
      s.rto = op->ncb->ncb_rto;
      s.sto = op->ncb->ncb_sto;
      read_session(s);  // messages that came with the call
      // The number and the caller's name must be in the NCB before complete reports it as
      // finished.
      op->ncb->ncb_lsn = lsn;
      pad_name(op->ncb->ncb_callname, c.calling);
      complete(*op, NRC_GOODRET);
      break;
    }
  }
  env.incoming.erase(std::remove_if(env.incoming.begin(), env.incoming.end(), [](const Incoming &c) { return c.fd < 0; }),
                     env.incoming.end());
}

// Takes an outgoing call one step further with each pass: wait for the connection, send the call
// frame, then read the answer. What cannot proceed yet is left for the next pass.
void advance_call(Env &env, Op &op) {
  if (op.fd >= 0 && !op.connected) {
    struct pollfd p = {op.fd, POLLOUT, 0};
    // A failed connection also ends the wait, so SO_ERROR has to tell success from failure.
    if (poll(&p, 1, 0) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      if (getsockopt(op.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return complete(op, NRC_NOCALL);
      op.connected = true;
    }
  }
  if (op.connected) {
    if (!flush(op.fd, op.out)) return complete(op, NRC_NOCALL);
    int r = fill(op.fd, op.in);
    NbFrame f;
    long used = nb_parse_frame(reinterpret_cast<const unsigned char *>(op.in.data()), op.in.size(), &f);
    if (used > 0 && f.type == 'A') {
      UCHAR lsn = free_lsn(env);
      if (lsn == 0) return complete(op, NRC_LOCTFUL);
      Session &s = env.sessions[lsn];
      s.fd = op.fd;
      // Without this, complete would close the connection that the session has just taken over.
      op.fd = -1;
      s.localName = nb_trimmed_name(op.ncb->ncb_name);
      s.remoteName = nb_trimmed_name(op.ncb->ncb_callname);
      // Messages may have arrived directly behind the accept frame; they belong to the session.
      s.in = op.in.substr(static_cast<size_t>(used));
      s.rto = op.rto;
      s.sto = op.sto;
      read_session(s);
      op.ncb->ncb_lsn = lsn;
      return complete(op, NRC_GOODRET);
    }
    // The refusing side's code is passed on unchanged, for example NRC_REMTFUL when its session
    // table is full.
    if (used > 0 && f.type == 'R') return complete(op, static_cast<UCHAR>(f.payload[0]));
    // Reached with an unexpected or malformed frame, or when the connection ended before a whole
    // answer had come.
    if (used != kNbFrameIncomplete || r <= 0) return complete(op, NRC_NOCALL);
  }
  if (op.deadline.passed()) complete(op, NRC_NOCALL);  // nobody answered in time
}

// Tries a queued send or receive again; returning without complete leaves it pending for the next
// pass.
void finish_session_op(Env &env, Op &op) {
  auto it = env.sessions.find(op.ncb->ncb_lsn);
  if (it == env.sessions.end()) return complete(op, NRC_SNUMOUT);
  Session &s = it->second;
  if (op.command == NCBRECV) {
    // Messages come before the check for a closed session, so what arrived before the end is still
    // delivered.
    if (!s.messages.empty()) {
      std::string &m = s.messages.front();
      // A long message is handed out in parts. With 100 bytes and room for 40, three receives
      // return 40, 40 and 20 bytes; the first two end with NRC_INCOMP and the last with
      // NRC_GOODRET.
      size_t left = m.size() - s.frontOffset;
      size_t room = op.ncb->ncb_buffer ? op.ncb->ncb_length : 0;
      size_t n = std::min(left, room);
      if (n) std::memcpy(op.ncb->ncb_buffer, m.data() + s.frontOffset, n);
      // The field goes in as the room and comes back as the count; n is at most that room, so it
      // fits 16 bits.
      op.ncb->ncb_length = static_cast<std::uint16_t>(n);
      if (n < left) {
        s.frontOffset += n;  // the rest comes with the next receive
        s.queued -= n;
        return complete(op, NRC_INCOMP);
      }
      s.queued -= n;
      s.frontOffset = 0;
      s.messages.pop_front();
      return complete(op, NRC_GOODRET);
    }
    if (s.aborted || s.peerClosed) {
      // Worked out first, because erasing the entry leaves s referring to nothing.
      UCHAR code = s.aborted ? NRC_SABORT : NRC_SCLOSED;
      op.ncb->ncb_length = 0;
      env.sessions.erase(it);
      return complete(op, code);
    }
    if (op.deadline.passed()) return complete(op, NRC_CMDTMO);
    return;
  }
  // NCBSEND: its frame was queued when submitted; done when all is written.
  if (s.aborted || s.peerClosed) {
    UCHAR code = s.aborted ? NRC_SABORT : NRC_SCLOSED;
    env.sessions.erase(it);
    return complete(op, code);
  }
  if (!flush(s.fd, s.out)) {
    abort_session(s);
    return complete(op, NRC_SABORT);
  }
  // Sends of one session share the queue, so a send is finished once the whole queue is written,
  // including frames added after its own.
  if (s.out.empty()) return complete(op, NRC_GOODRET);
  if (op.deadline.passed()) {
    abort_session(s);  // a send that timed out leaves the session unusable
    return complete(op, NRC_CMDTMO);
  }
}

// One pass over an environment. Connections are accepted and read before calls are matched with
// listens, and queued commands come last, so they see what has arrived in this same pass.
void advance_env(Env &env) {
  for (auto &n : env.names) {
    if (n.listenFd < 0) continue;
    // Several callers may be waiting, so it accepts until the non-blocking listener has no more.
    for (;;) {
      int fd = accept4(n.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      Incoming c;
      c.fd = fd;
      c.name = n.name;
      env.incoming.push_back(c);
    }
  }
  for (auto &c : env.incoming) read_incoming(c);
  for (auto &kv : env.sessions) {
    read_session(kv.second);
    if (kv.second.fd >= 0 && !flush(kv.second.fd, kv.second.out)) abort_session(kv.second);
  }
  answer_incoming(env);
  for (auto &op : env.pending) {
    // Listens are skipped in this loop because answer_incoming has already dealt with them.
    if (op->done) continue;
    if (op->command == NCBCALL) advance_call(env, *op);
    else if (op->command == NCBSEND || op->command == NCBRECV) finish_session_op(env, *op);
  }
  env.pending.erase(std::remove_if(env.pending.begin(), env.pending.end(),
                                   [](const std::unique_ptr<Op> &op) { return op->done; }),
                    env.pending.end());
}

// Waits up to waitMs for any socket of the layer, then advances every environment.
void advance_all(int waitMs) {
  if (waitMs > 0) {
    std::vector<struct pollfd> fds;
    // Waits on the sockets of all environments, since the other end of a session may live in a
    // different one.
    for (auto &e : g_envs) {
      Env &env = e.second;
      for (auto &n : env.names)
        if (n.listenFd >= 0) fds.push_back({n.listenFd, POLLIN, 0});
      for (auto &c : env.incoming) fds.push_back({c.fd, POLLIN, 0});
      // Write readiness is asked for only while data is queued; an idle socket is nearly always
      // writable and would end the wait at once.
      for (auto &kv : env.sessions)
        if (kv.second.fd >= 0) fds.push_back({kv.second.fd, static_cast<short>(POLLIN | (kv.second.out.empty() ? 0 : POLLOUT)), 0});
      // While connecting, write readiness signals the outcome; after that it is the answer that is
      // awaited.
      for (auto &op : env.pending)
        if (op->fd >= 0) fds.push_back({op->fd, static_cast<short>(op->connected ? POLLIN : POLLOUT), 0});
    }
    if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
      // nothing to wait for: the deadlines still run
    }
  }
  for (auto &e : g_envs) advance_env(e.second);
}

// Pending commands end as cancelled unless their NCBs may be gone (tests).
void drop_everything(Env &env, bool completePending) {
  for (auto &n : env.names) close_fd(n.listenFd);
  for (auto &c : env.incoming) close_fd(c.fd);
  for (auto &kv : env.sessions) close_fd(kv.second.fd);
  for (auto &op : env.pending)
    if (!op->done && completePending) complete(*op, NRC_CMDCAN);
  env.names.clear();
  env.incoming.clear();
  env.sessions.clear();
  env.pending.clear();
}

// Zero asks for the default; the result is then held to the limit, and do_reset reports it back to
// the program.
UCHAR granted(UCHAR requested, int defaultCount, int limit) {
  int n = requested == 0 ? defaultCount : requested;
  return static_cast<UCHAR>(std::min(n, limit));
}

UCHAR do_reset(Env &env, NCB *ncb) {
  // A reset starts from nothing: names, sessions and connections go, and commands still waiting
  // end with NRC_CMDCAN.
  drop_everything(env, true);
  env.maxSessions = granted(ncb->ncb_callname[0], kDefaultSessions, kNbMaxSessions);
  env.maxCommands = granted(ncb->ncb_callname[1], kDefaultCommands, kNbMaxCommands);
  env.maxNames = granted(ncb->ncb_callname[2], kDefaultNames, kNbMaxNames);
  // The first three bytes of the call name carry the requested counts in and the granted ones out.
  ncb->ncb_callname[0] = static_cast<UCHAR>(env.maxSessions);
  ncb->ncb_callname[1] = static_cast<UCHAR>(env.maxCommands);
  ncb->ncb_callname[2] = static_cast<UCHAR>(env.maxNames);
  env.ready = true;
  return NRC_GOODRET;
}

// Registers a name. With an address in the settings it also opens the listening socket; without
// one the name is valid for outgoing calls alone.
UCHAR do_add_name(Env &env, NCB *ncb) {
  std::string name = nb_trimmed_name(ncb->ncb_name);
  if (name.empty() || name == "*") return NRC_NOWILD;
  if (find_name(env, name)) return NRC_DUPNAME;
  if (static_cast<int>(env.names.size()) >= env.maxNames) return NRC_NAMTFUL;
  Name n;
  n.name = name;
  std::string host;
  uint16_t port = 0;
  struct sockaddr_in address;
  if (mapped_address(name, &host, &port)) {
    // The name listens where the settings put it; taken there means someone holds the name.
    if (!resolve(host, port, &address)) return NRC_SYSTEM;
    n.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets the name be taken again while old connections on the port are still in TIME_WAIT; on
    // Linux an active listener still makes the bind fail.
    setsockopt(n.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (n.listenFd < 0 || bind(n.listenFd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0 ||
        listen(n.listenFd, 8) != 0) {
      // errno is read before the socket is closed, since closing could overwrite it.
      UCHAR code = errno == EADDRINUSE ? NRC_DUPNAME : NRC_SYSTEM;
      close_fd(n.listenFd);
      return code;
    }
  }
  // Picks a number from 1 to 254 in turn and passes over those held by other names.
  for (int tries = 0; tries < 255 && n.number == 0; ++tries) {
    UCHAR candidate = env.nextNum;
    env.nextNum = static_cast<UCHAR>(env.nextNum == 254 ? 1 : env.nextNum + 1);
    bool used = false;
    for (auto &other : env.names) used = used || other.number == candidate;
    if (!used) n.number = candidate;
  }
  ncb->ncb_num = n.number;
  env.names.push_back(n);
  return NRC_GOODRET;
}

UCHAR do_hang_up(Env &env, NCB *ncb) {
  auto it = env.sessions.find(ncb->ncb_lsn);
  if (it == env.sessions.end()) return NRC_SNUMOUT;
  Session &s = it->second;
  if (s.fd >= 0) {
    // Appended behind frames not yet written, so the peer gets them in order. The flush is a
    // single attempt, after which the connection closes.
    s.out += nb_make_frame('H', "");
    flush(s.fd, s.out);
  }
  close_fd(s.fd);
  // Commands waiting on this session are ended before the entry is erased; otherwise they would
  // later end with NRC_SNUMOUT.
  for (auto &op : env.pending)
    if (!op->done && (op->command == NCBSEND || op->command == NCBRECV) && op->ncb->ncb_lsn == ncb->ncb_lsn)
      complete(*op, NRC_SCLOSED);
  env.sessions.erase(it);
  return NRC_GOODRET;
}

// Starts a command; the immediate code, or NRC_PENDING with *op queued.
UCHAR submit(Env &env, NCB *ncb, UCHAR command, Op **queued) {
  *queued = nullptr;
  // Handled before the adapter and reset checks, since a program uses this command to find out
  // whether there is an adapter at all.
  if (command == NCBENUM) {
    if (!ncb->ncb_buffer || ncb->ncb_length < 1) return NRC_BUFLEN;
    bool present = adapter_present();
    if (present && ncb->ncb_length < 2) return NRC_BUFLEN;
    // The buffer gets the number of adapters and then their numbers; the one adapter is number 0,
    // so two bytes are needed.
    ncb->ncb_buffer[0] = present ? 1 : 0;
    if (present) ncb->ncb_buffer[1] = 0;
    return NRC_GOODRET;
  }
  if (command != NCBRESET && command != NCBADDNAME && command != NCBCALL && command != NCBLISTEN &&
      command != NCBSEND && command != NCBRECV && command != NCBHANGUP)
    return NRC_ILLCMD;
  if (ncb->ncb_lana_num != 0 || !adapter_present()) return NRC_BRIDGE;
  if (command == NCBRESET) return do_reset(env, ncb);
  if (!env.ready) return NRC_ENVNOTDEF;
  if (command == NCBADDNAME) return do_add_name(env, ncb);
  if (command == NCBHANGUP) return do_hang_up(env, ncb);
  int open = 0;
  // Counts just the commands still waiting against the limit granted at reset.
  for (auto &op : env.pending) open += op->done ? 0 : 1;
  if (open >= env.maxCommands) return NRC_NORES;
  auto op = std::make_unique<Op>();
  op->ncb = ncb;
  op->command = command;
  if (command == NCBCALL || command == NCBLISTEN) {
    if (!find_name(env, nb_trimmed_name(ncb->ncb_name))) return NRC_NOWILD;
    if (static_cast<int>(env.sessions.size()) >= env.maxSessions) return NRC_LOCTFUL;
  }
  if (command == NCBCALL) {
    std::string called = nb_trimmed_name(ncb->ncb_callname), host;
    uint16_t port = 0;
    struct sockaddr_in address;
    if (!mapped_address(called, &host, &port) || !resolve(host, port, &address)) return NRC_NOCALL;
    op->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (op->fd < 0) return NRC_SYSTEM;
    // A non-blocking connect normally reports EINPROGRESS; advance_call finds out later how it
    // ended.
    if (connect(op->fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
      close_fd(op->fd);
      return NRC_NOCALL;
    }
    // The called name goes first and our own second, each padded to full width.
    std::string names(2 * kNbNameLength, ' ');
    pad_name(reinterpret_cast<UCHAR *>(&names[0]), called);
    pad_name(reinterpret_cast<UCHAR *>(&names[kNbNameLength]), nb_trimmed_name(ncb->ncb_name));
    op->out = nb_make_frame('C', names);
    op->rto = ncb->ncb_rto;
    op->sto = ncb->ncb_sto;
    // Limits the entire call, from connecting to the answer; 10 seconds unless the settings say
    // otherwise.
    op->deadline = after_seconds(cvi::setting_number("Timeouts", "Connect", 10));
  } else if (command == NCBSEND || command == NCBRECV) {
    auto it = env.sessions.find(ncb->ncb_lsn);
    if (it == env.sessions.end()) return NRC_SNUMOUT;
    if (ncb->ncb_length > 0 && !ncb->ncb_buffer) return NRC_BUFLEN;
    UCHAR units = command == NCBSEND ? it->second.sto : it->second.rto;
    // The time-outs count half seconds: 5 gives 2.5 seconds, and 0 gives no limit.
    op->deadline = after_seconds(units * 0.5);
    // The data is copied into the session's queue here, and a length of 0 sends an empty message.
    // On an ended session nothing is queued; finish_session_op then reports the reason.
    if (command == NCBSEND && !it->second.aborted && !it->second.peerClosed)
      it->second.out += nb_make_frame(
          'M', ncb->ncb_length ? std::string(reinterpret_cast<const char *>(ncb->ncb_buffer), ncb->ncb_length) : "");
  }
  *queued = op.get();
  env.pending.push_back(std::move(op));
  return NRC_PENDING;
}

// Takes the list under the lock and calls the routines without it. A routine may issue another
// command, and that would deadlock on this non-recursive mutex if it were still held.
void run_posts() {
  std::vector<NCB *> posts;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    posts.swap(g_posts);
  }
  for (NCB *ncb : posts) ncb->ncb_post(ncb);
}

}  // namespace

UCHAR Netbios(NCB *ncb) {
  if (!ncb) return NRC_ILLCMD;
  UCHAR result;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Env &env = g_envs[t_env];
    bool async = (ncb->ncb_command & ASYNCH) != 0;
    UCHAR command = ncb->ncb_command & static_cast<UCHAR>(~ASYNCH);
    // Marked as pending before submit, so that a result written by complete is not overwritten
    // afterwards.
    ncb->ncb_retcode = NRC_PENDING;
    ncb->ncb_cmd_cplt = NRC_PENDING;
    // Later tells just whether the command was queued. The Op itself may be deleted while the
    // layer advances, so the outcome is read from the NCB.
    Op *op = nullptr;
    UCHAR code = submit(env, ncb, command, &op);
    if (!op) {
      ncb->ncb_retcode = code;
      ncb->ncb_cmd_cplt = code;
      // An asynchronous command that ends at once still gets its post routine called.
      if (async && ncb->ncb_post) g_posts.push_back(ncb);
    }
    // Gives the new command a first try, so one that can finish without waiting is complete before
    // the call returns.
    advance_all(0);
    // A synchronous command waits here, and the layer keeps working meanwhile
    // (the other end of a session may be in this program too).
    while (op && !async && ncb->ncb_cmd_cplt == NRC_PENDING) advance_all(20);
    // Read before the post routines run, because a routine may reuse the NCB for its next command.
    result = ncb->ncb_retcode;
  }
  run_posts();
  return result;
}

// Lets a program that waits on an asynchronous command keep the layer moving: no thread works in
// the background, so nothing completes between calls.
UCHAR NetbiosPollCompletion(NCB *ncb) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    advance_all(0);
  }
  run_posts();
  return ncb ? ncb->ncb_cmd_cplt : static_cast<UCHAR>(NRC_ILLCMD);
}

void netbios_test_use_environment(int environment) { t_env = environment; }

void netbios_test_reset_all(void) {
  // Queued NCBs and post routines are dropped without being touched or called, since the test that
  // owned them may have ended.
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto &e : g_envs) drop_everything(e.second, false);
  g_envs.clear();
  g_posts.clear();
}

}  // namespace win
