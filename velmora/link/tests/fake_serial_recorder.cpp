/*
 * Plays the recorder's end of a serial line on the master side of a pseudo-terminal and builds the
 * framed blocks such a recorder sends. The constructor opens the pair and names its terminal as
 * port 1 in the settings; run() then hands the script to a thread, which talks through send() and
 * the timed reads. Those reads all rest on byte(). The master must outlive the script, so the
 * destructor joins the thread before it closes the descriptor.
 */
#include "fake_serial_recorder.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "cvi_settings.h"

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}
}  // namespace

FakeSerialRecorder::FakeSerialRecorder() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    close(master_);
    master_ = -1;
    return;
  }
  // Copied into a string at once, because ptsname returns a static buffer that a later call
  // overwrites.
  terminal_ = ptsname(master_);
  cvi_settings_use_text(("[Timeouts]\nFactor = 0.2\n[Serial]\nDevicePrefix = /nonexistent/tty\nPort1 = " + terminal_ + "\n").c_str());
}

FakeSerialRecorder::~FakeSerialRecorder() {
  join();
  if (master_ >= 0) close(master_);
  cvi_settings_reload();
}

void FakeSerialRecorder::run(std::function<void(FakeSerialRecorder &)> script) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier script is
  // waited for first.
  join();
  thread_ = std::thread([this, script] { script(*this); });
}

void FakeSerialRecorder::join() {
  if (thread_.joinable()) thread_.join();
}

void FakeSerialRecorder::send(const std::string &data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = write(master_, data.data() + sent, data.size() - sent);
    // A partial write moves on by n; an interrupted or momentarily full line is tried again, and
    // another error ends the call with the rest unsent.
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}

int FakeSerialRecorder::byte(double seconds) {
  auto until = after(seconds);
  while (Clock::now() < until) {
    struct pollfd p = {master_, POLLIN, 0};
    // The 20 ms slices let the deadline be checked again. A hang-up without data does not end the
    // wait, so the program may open the terminal later.
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    unsigned char c;
    if (read(master_, &c, 1) == 1) return c;
  }
  return -1;
}

std::string FakeSerialRecorder::bytes(size_t count, double seconds) {
  std::string got;
  auto until = after(seconds);
  while (got.size() < count && Clock::now() < until) {
    double left = std::chrono::duration<double>(until - Clock::now()).count();
    int c = byte(left > 0 ? left : 0);
    if (c >= 0) got += static_cast<char>(c);
  }
  return got;
}

std::string FakeSerialRecorder::line(double seconds) {
  std::string got;
  auto until = after(seconds);
  while (Clock::now() < until) {
    double left = std::chrono::duration<double>(until - Clock::now()).count();
    int c = byte(left > 0 ? left : 0);
    // A time-out in the middle of a line drops what had arrived.
    if (c < 0) break;
    got += static_cast<char>(c);
    if (got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0) {
      if (got == "\r\n") {
        // Skipping an empty line does not extend the deadline.
        got.clear();
        continue;
      }
      return got;
    }
  }
  return "";
}

std::string FakeSerialRecorder::drain(double quietSeconds) {
  std::string got;
  // The quiet time starts again with each byte, so the total wait has no bound of its own.
  for (int c; (c = byte(quietSeconds)) >= 0;) got += static_cast<char>(c);
  return got;
}

std::string FakeSerialRecorder::checked(const std::string &text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  // The sum covers the text alone: "A1" is 65 + 49 = 114, which is 'r', giving "A1 r \r\n".
  return text + " " + static_cast<char>(sum & 0xFF) + " \r\n";
}

// Low byte first: le(258, 2) gives the bytes 02 01.
static std::string le(unsigned value, int width) {
  std::string s;
  for (int i = 0; i < width; i++) s += static_cast<char>((value >> (8 * i)) & 0xFF);
  return s;
}

// 300 bytes of data become sub-blocks of 256 and 44 bytes, each with 4 bytes behind it (index, its
// complement, 16-bit sum), so the body is 308 bytes. With 8 bytes of header and 2 at the end the
// block takes 318.
std::string FakeSerialRecorder::freads_block(const std::string &data, int number) {
  std::string body;
  for (size_t at = 0, k = 0; at < data.size(); at += 256, k++) {
    std::string part = data.substr(at, 256);
    unsigned sum = 0;
    for (unsigned char c : part) sum += c;
    body += part + static_cast<char>(k & 0xFF) + static_cast<char>(~k & 0xFF) + le(sum & 0xFFFF, 2);
  }
  // The block sum includes the sub-blocks' own trailers but not the header.
  unsigned total = 0;
  for (unsigned char c : body) total += c;
  unsigned length = static_cast<unsigned>(body.size());
  return le(length, 2) + le(~length & 0xFFFF, 2) + le(static_cast<unsigned>(number), 4) + body +
         static_cast<char>(total & 0xFF) + '\0';
}

std::string FakeSerialRecorder::fread_block(const std::string &data) {
  unsigned sum = 0;
  for (unsigned char c : data) sum += c;
  // The length counts the data only: "AB" becomes 02 00 41 42 83 00.
  return le(static_cast<unsigned>(data.size()), 2) + data + static_cast<char>(sum & 0xFF) + '\0';
}
