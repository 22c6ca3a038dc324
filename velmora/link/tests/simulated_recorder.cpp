/*
 * Serves a recorder's file commands over NetBIOS session frames on a loopback TCP port, with a
 * local folder as its disk. One thread accepts a connection, cuts the byte stream into frames and
 * passes each message to answer(), whose result goes back as one frame. The test's thread scripts
 * replies and reads the logs meanwhile, so those lists are guarded by the mutex and the switches
 * are atomic. The open files belong to the serving thread alone until the destructor has joined
 * it.
 */
#include "simulated_recorder.h"

#include "free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "cvi_clock.h"
#include "win_netbios_frame.h"

using win::NbFrame;
using win::nb_make_frame;
using win::nb_parse_frame;

// Below the ephemeral range: a port the kernel handed out for a probe could
// be taken by a parallel test's outgoing connection before the listen.
int free_tcp_port(void) { return pq_test::FreePort(); }

SimulatedRecorder::SimulatedRecorder(int port, std::string folder) : port_(port), folder_(std::move(folder)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port_));
  // On failure no thread starts and ready() stays false; the destructor copes with that state.
  if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) return;
  ready_ = true;
  thread_ = std::thread([this] { run(); });
}

SimulatedRecorder::~SimulatedRecorder() {
  // Both loops look at this flag at least every 50 ms while idle, so the join ends soon. Files are
  // closed only after it, when nobody else uses them.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
  for (auto &f : files_) std::fclose(f.second);
}

void SimulatedRecorder::addMailboxReply(const std::string &reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.push_back(reply);
}

std::vector<std::string> SimulatedRecorder::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> SimulatedRecorder::mailbox() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mailbox_;
}

void SimulatedRecorder::run() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int connection = accept(listener_, nullptr, nullptr);
    // Served in this same thread, so one session runs at a time and further callers wait in the
    // listen queue.
    if (connection >= 0) serve(connection);
  }
}

// One session: the call accepted, then one answer per message until hang-up.
void SimulatedRecorder::serve(int connection) {
  // Holds bytes across reads, since TCP may split a frame or deliver several together.
  std::string in;
  while (!stop_) {
    pollfd p{connection, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char chunk[65536];
    ssize_t n = read(connection, chunk, sizeof chunk);
    if (n <= 0) break;
    in.append(chunk, static_cast<size_t>(n));
    for (;;) {
      NbFrame frame;
      long used = nb_parse_frame(reinterpret_cast<const unsigned char *>(in.data()), in.size(), &frame);
      // The remaining bytes stay in the buffer until the next read adds to them.
      if (used <= 0) break;
      in.erase(0, static_cast<size_t>(used));
      std::string out;
      // A refused caller gets the code as a single byte; the connection itself stays open until
      // the peer ends it.
      if (frame.type == 'C') out = refuse_ ? nb_make_frame('R', std::string(1, static_cast<char>(refuse_))) : nb_make_frame('A', "");
      if (frame.type == 'H') {
        close(connection);
        return;
      }
      if (frame.type == 'M') {
        std::string reply = answer(frame.payload);
        // Advanced before the reply is sent, so the caller finds the time already passed when it
        // reads the answer.
        if (secondsPerExchange_ > 0) cvi_clock_advance(secondsPerExchange_);
        out = nb_make_frame('M', reply);
      }
      for (size_t sent = 0; sent < out.size();) {
        ssize_t w = write(connection, out.data() + sent, out.size() - sent);
        if (w <= 0) break;
        sent += static_cast<size_t>(w);
      }
    }
  }
  close(connection);
}

// Drops the machine name and turns the separators: \\REC\data\a.txt becomes data/a.txt below the
// folder. A name with nothing behind it gives the folder itself.
std::string SimulatedRecorder::local(const std::string &path) const {
  std::string rest = path;
  if (rest.rfind("\\\\", 0) == 0) {
    size_t end = rest.find('\\', 2);
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }
  for (char &c : rest)
    if (c == '\\') c = '/';
  return folder_ + "/" + rest;
}

// Replies start with "O" and the result, or are "N" when the command is unknown or its file cannot
// be used; some failed operations give "O-1" instead.
std::string SimulatedRecorder::answer(const std::string &request) {
  // Binary data of a write follows this line and stays in the request. Without a line feed, find()
  // gives npos, npos + 1 wraps to 0, and the empty line ends in "N".
  std::string line = request.substr(0, request.find('\n') + 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(line);
  }
  char word[32] = "", a[512] = "", b[512] = "", c[64] = "";
  std::sscanf(line.c_str(), "%31s %511s %511s %63s", word, a, b, c);
  std::string w = word;
  for (char &ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Text that is no number reads as handle 0, which is never given out because handles start at 1.
  auto file = [&](const char *text) -> FILE * {
    auto it = files_.find(static_cast<unsigned>(std::strtoul(text, nullptr, 10)));
    return it == files_.end() ? nullptr : it->second;
  };
  if (w == "FOPEN") {
    FILE *f = std::fopen(local(a).c_str(), b);
    if (!f) return "N";
    files_[nextHandle_] = f;
    return "O" + std::to_string(nextHandle_++);
  }
  if (w == "FCLOSE") {
    FILE *f = file(a);
    if (!f) return "N";
    // Taken out of the map before closing, so that the destructor does not close it a second time.
    files_.erase(static_cast<unsigned>(std::strtoul(a, nullptr, 10)));
    return std::fclose(f) == 0 ? "O0" : "O-1";
  }
  if (w == "FSEEK") {
    FILE *f = file(a);
    // Words other than SEEK_END and SEEK_CUR count as SEEK_SET.
    int whence = std::strcmp(c, "SEEK_END") == 0 ? SEEK_END : std::strcmp(c, "SEEK_CUR") == 0 ? SEEK_CUR : SEEK_SET;
    return f && std::fseek(f, std::strtol(b, nullptr, 10), whence) == 0 ? "O0" : "O-1";
  }
  if (w == "FTELL") {
    FILE *f = file(a);
    return f ? "O" + std::to_string(std::ftell(f)) : "N";
  }
  if (w == "FREAD") {
    FILE *f = file(b);
    if (!f) return "N";
    std::string data(static_cast<size_t>(std::atoi(a)), '\0');
    // Cut to what was really read: asking for 10 bytes with 4 left gives "O" and 4 bytes, and at
    // the end of the file "O" alone.
    data.resize(std::fread(&data[0], 1, data.size(), f));
    return "O" + data;
  }
  if (w == "FWRITE") {
    FILE *f = file(b);
    int count = std::atoi(a), offset = std::atoi(c);
    // The offset counts from the start of the whole request: in "FWRITE 3 1 14\nabc" the line
    // takes 14 bytes, the data starts at 14, and 14 + 3 just fits the 17 bytes.
    if (!f || offset + count > static_cast<int>(request.size())) return "N";
    size_t given = static_cast<size_t>(count > 0 && shortWrites_ ? count - 1 : count);
    std::uint32_t taken = static_cast<std::uint32_t>(std::fwrite(request.data() + offset, 1, given, f));
    // Brings the data into the file before the reply, so a test can read it while the handle is
    // still open.
    std::fflush(f);
    std::string reply = "O";
    // The count goes back as four raw bytes, low byte first, not as decimal digits as in the other
    // replies: 3 is 03 00 00 00.
    for (int i = 0; i < 4; i++) reply += static_cast<char>((taken >> (8 * i)) & 0xFF);
    return reply;
  }
  if (w == "REMOVE") return std::remove(local(a).c_str()) == 0 ? "O0" : "O-1";
  if (w == "RENAME") {
    if (std::rename(local(a).c_str(), local(b).c_str()) != 0) return "O-1";
    std::string to = b;
    // Only the end of the target name is compared, so the mailbox may lie in any subfolder.
    if (to.size() >= 6 && to.compare(to.size() - 6, 6, "do.txt") == 0) {
      // The mailbox: run the command, leave the reply in a new done.txt.
      FILE *command = std::fopen(local(b).c_str(), "rb");
      char text[4096] = {};
      size_t n = command ? std::fread(text, 1, sizeof text - 1, command) : 0;
      if (command) std::fclose(command);
      // Removed before done.txt appears, so the mailbox is free again once the reply can be seen.
      std::remove(local(b).c_str());
      std::lock_guard<std::mutex> lock(mutex_);
      mailbox_.push_back(std::string(text, n));
      // Scripted replies are used up in order; with none left the command is answered "NOK".
      std::string reply = replies_.empty() ? "NOK" : replies_.front();
      if (!replies_.empty()) replies_.erase(replies_.begin());
      std::string done = local(b);
      done.replace(done.size() - 6, 6, "done.txt");
      FILE *out = std::fopen(done.c_str(), "wb");
      std::fwrite(reply.data(), 1, reply.size(), out);
      std::fclose(out);
    }
    return "O0";
  }
  return "N";
}
