// RS-232 library over termios: one raw, non-blocking descriptor per port;
// every wait is a poll against the call's deadline. Each port keeps an input
// queue of the size it was opened with, filled from the descriptor, because
// the terminal driver itself holds only a few kB and callers wait for whole
// blocks to be queued (GetInQLen).
#include "cvi_rs232.h"

#include <cerrno>
#include <deque>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "cvi_model.h"
#include "cvi_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drives serial ports through a table indexed by port number, in which a negative fd marks a
// closed port. OpenComConfig fills an entry and CloseCom empties it; the other calls get their
// descriptor through open_port and so need an open port. Reads drain the descriptor into the
// entry's queue, serve bytes from there and wait for more until the deadline, while writes go
// straight to the descriptor. Failures come back as negative codes, counts and bytes as 0 or more.
// The input queue is mostly used without the mutex and relies on one thread for each port.
struct Port {
  int fd = -1;
  double timeoutSeconds = 10.0;
  std::deque<char> input;  // bytes taken from the descriptor, not yet read
  size_t inputSize = 0;
};

std::mutex g_mutex;  // guards the table; calls on one port come from one thread
// Indexed by the port number itself, so the entry at 0 stays unused.
Port g_ports[kRS232_MaxPort + 1];

struct RateRow {
  long rate;
  speed_t speed;
};
// The termios speeds are constants of their own and not the plain rates, hence the table. A rate
// that is not listed is refused, not rounded.
const RateRow kRates[] = {
    {110, B110},     {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
};

// A setting for the port itself wins, such as Port3. Otherwise the device number is one below the
// port number: port 1 with the default prefix is /dev/ttyS0.
std::string device_of(int port) {
  std::string key = "Port" + std::to_string(port);
  std::string mapped = cvi::setting("Serial", key.c_str());
  if (!mapped.empty()) return mapped;
  return cvi::setting("Serial", "DevicePrefix", "/dev/ttyS") + std::to_string(port - 1);
}

// The open port's descriptor and time-out, or a negative code.
int open_port(int port, double *timeout) {
  // Comes first, because the number is about to index the table.
  if (port < 1 || port > kRS232_MaxPort) return kRS232_InvalidPortNumber;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_ports[port].fd < 0) return kRS232_PortNotOpen;
  if (timeout) *timeout = g_ports[port].timeoutSeconds;
  return g_ports[port].fd;
}

// Callers compute this once for each call, so several partial reads or writes share one time-out
// and do not each start a new one.
Clock::time_point deadline_after(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<long long>(cvi::scaled_timeout(seconds) * 1e6));
}

// 1 ready, 0 deadline passed, negative error.
int wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each pass, so a poll interrupted by a signal waits only for the time
    // still left.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative time as endless, so a deadline already passed becomes 0, which still
    // checks the line once.
    if (left < 0) left = 0;
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, static_cast<int>(left > INT_MAX ? INT_MAX : left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return kRS232_UnknownSystemError;
    // A hang-up or error without readable or writable state counts as time run out, and the caller
    // returns what it has. If data is still waiting, POLLIN is set too and the data is read first.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & (POLLIN | POLLOUT))) return 0;
    return r == 0 ? 0 : 1;
  }
}

// Moves what the descriptor holds into the port's input queue, up to its
// size; 0, or a negative code when the line failed and nothing is queued.
int fill_input(int port, int fd) {
  Port &p = g_ports[port];
  char chunk[4096];
  while (p.input.size() < p.inputSize) {
    // Never takes more than the queue may hold: with a size of 4096 and 4000 bytes queued, at most
    // 96 are read, and the rest waits in the driver.
    size_t room = p.inputSize - p.input.size();
    ssize_t n = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
    if (n > 0) {
      p.input.insert(p.input.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Raw mode without VMIN reads 0 when nothing is queued.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // While bytes are queued, a line error is held back so that they can still be read; it shows
    // once the queue is empty.
    return p.input.empty() ? kRS232_UnknownSystemError : 0;
  }
  return 0;
}

// Reads up to count bytes, stopping after the terminator when one is given.
int read_bytes(int port, char *buffer, int count, int terminator) {
  double timeout = 0;
  int fd = open_port(port, &timeout);
  if (fd < 0) return fd;
  if (count < 0 || (count > 0 && !buffer)) return kRS232_InvalidArgument;
  Clock::time_point deadline = deadline_after(timeout);
  std::deque<char> &input = g_ports[port].input;
  int got = 0;
  while (got < count) {
    // Filling comes before waiting, so bytes that have already arrived are returned even with a
    // time-out of 0.
    int r = fill_input(port, fd);
    if (r < 0) return got > 0 ? got : r;
    bool ended = false;
    while (got < count && !input.empty() && !ended) {
      buffer[got++] = input.front();
      input.pop_front();
      // The terminator is stored and counted like any other byte. With terminator 13 and the input
      // "OK", 13, 10 the call returns 3, and the 10 stays queued for the next read. The cast lets
      // bytes above 127 match; a negative terminator matches nothing.
      ended = terminator >= 0 && static_cast<unsigned char>(buffer[got - 1]) == terminator;
    }
    if (ended || got >= count) break;
    // A hung-up line shows as POLLHUP without data.
    r = wait_for(fd, POLLIN, deadline);
    if (r < 0) return got > 0 ? got : r;
    if (r == 0) break;
  }
  return got;
}

}  // namespace

int OpenComConfig(int port, const char *, long baudRate, int parity, int dataBits, int stopBits, int inputQueueSize,
                  int) {
  if (port < 1 || port > kRS232_MaxPort) return kRS232_InvalidPortNumber;
  speed_t speed = 0;
  bool known = false;
  for (const auto &row : kRates)
    if (row.rate == baudRate) speed = row.speed, known = true;
  if (!known) return kRS232_InvalidBaudRate;
  if (parity < kRS232_NoParity || parity > kRS232_EvenParity) return kRS232_InvalidParity;
  if (dataBits < 5 || dataBits > 8) return kRS232_InvalidDataBits;
  if (stopBits != 1 && stopBits != 2) return kRS232_InvalidStopBits;
  // Comes after the argument checks, so a call with bad settings leaves an open port running. The
  // result is ignored, since the port may well be closed already.
  CloseCom(port);
  std::string device = device_of(port);
  // O_NONBLOCK keeps open from waiting for a carrier signal and later reads and writes from
  // blocking. O_NOCTTY keeps the line from becoming the program's controlling terminal.
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    cvi::log_line("serial port %d: cannot open \"%s\"", port, device.c_str());
    return kRS232_CannotOpenPort;
  }
  struct termios t;
  bool ok = tcgetattr(fd, &t) == 0;
  if (ok) {
    cfmakeraw(&t);
    // cfmakeraw does not clear IXOFF and IXANY; with the flow-control flags off, the XON and XOFF
    // characters pass as plain data.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // 8 data bits pick index 3, CS8. CLOCAL ignores the modem control lines and CREAD turns the
    // receiver on.
    t.c_cflag |= kSizes[dataBits - 5] | CLOCAL | CREAD;
    if (parity != kRS232_NoParity) t.c_cflag |= PARENB;
    if (parity == kRS232_OddParity) t.c_cflag |= PARODD;
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    // With both at 0, a read returns at once even when nothing has arrived; fill_input depends on
    // that.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ok = cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0 && tcsetattr(fd, TCSANOW, &t) == 0;
  }
  // tcsetattr succeeds when any part was applied: read back what the device took.
  struct termios back;
  // The && chain stops at the first failure, so back is compared only after tcgetattr has filled
  // it.
  ok = ok && tcgetattr(fd, &back) == 0 && cfgetospeed(&back) == speed && (back.c_cflag & CSIZE) == (t.c_cflag & CSIZE) &&
       (back.c_cflag & (PARENB | PARODD | CSTOPB)) == (t.c_cflag & (PARENB | PARODD | CSTOPB));
  if (!ok) {
    close(fd);
    cvi::log_line("serial port %d: \"%s\" refused the configuration", port, device.c_str());
    return kRS232_UnknownSystemError;
  }
  // Drops what the driver gathered before the new settings took hold.
  tcflush(fd, TCIOFLUSH);
  std::lock_guard<std::mutex> lock(g_mutex);
  // The entry is filled only now, so a failed open or configuration leaves the port closed.
  g_ports[port].fd = fd;
  g_ports[port].timeoutSeconds = 10.0;
  g_ports[port].input.clear();
  // A queue below the driver's own would lose nothing but could never hold a block.
  g_ports[port].inputSize = inputQueueSize > 4096 ? static_cast<size_t>(inputQueueSize) : 4096;
  return 0;
}

int CloseCom(int port) {
  if (port < 1 || port > kRS232_MaxPort) return kRS232_InvalidPortNumber;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_ports[port].fd < 0) return kRS232_PortNotOpen;
  close(g_ports[port].fd);
  // The system may give the closed number to another file, so the table must forget it.
  g_ports[port].fd = -1;
  g_ports[port].input.clear();
  return 0;
}

int SetComTime(int port, double seconds) {
  // Written as a negated test so that NaN is refused along with negative times.
  if (!(seconds >= 0)) return kRS232_InvalidArgument;
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  // Taken only after open_port has returned, because that function locks the same mutex, which is
  // not recursive.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_ports[port].timeoutSeconds = seconds;
  return 0;
}

// Changes only the CTS/RTS flag of the current settings. OpenComConfig switches it off, so the
// mode has to be set again after each open.
int SetCTSMode(int port, int mode) {
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  if (mode != kRS232_HandshakeOff && mode != kRS232_HandshakeCtsRts) return kRS232_InvalidArgument;
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return kRS232_UnknownSystemError;
  if (mode == kRS232_HandshakeOff) t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  else t.c_cflag |= CRTSCTS;
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : kRS232_UnknownSystemError;
}

int FlushInQ(int port) {
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  // Input waits in two places, this queue and the driver's, and both must be emptied.
  g_ports[port].input.clear();
  return tcflush(fd, TCIFLUSH) == 0 ? 0 : kRS232_UnknownSystemError;
}

int FlushOutQ(int port) {
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  return tcflush(fd, TCOFLUSH) == 0 ? 0 : kRS232_UnknownSystemError;
}

// Returns the number of bytes the driver accepted, which is less than count when the time runs out
// or the line fails partway.
int ComWrt(int port, const char *buffer, int count) {
  double timeout = 0;
  int fd = open_port(port, &timeout);
  if (fd < 0) return fd;
  if (count < 0 || (count > 0 && !buffer)) return kRS232_InvalidArgument;
  Clock::time_point deadline = deadline_after(timeout);
  int sent = 0;
  while (sent < count) {
    ssize_t n = write(fd, buffer + sent, static_cast<size_t>(count - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return sent > 0 ? sent : kRS232_UnknownSystemError;
    // The driver's buffer is full, so wait until it takes more or the deadline passes.
    int r = wait_for(fd, POLLOUT, deadline);
    if (r <= 0) break;
  }
  return sent;
}

int ComWrtByte(int port, int byte) {
  // Only the low eight bits are sent: 0x141 goes out as 0x41.
  char c = static_cast<char>(byte & 0xFF);
  int n = ComWrt(port, &c, 1);
  if (n < 0) return n;
  return n == 1 ? 1 : kRS232_TimeOut;
}

int ComRd(int port, char *buffer, int count) { return read_bytes(port, buffer, count, -1); }

int ComRdTerm(int port, char *buffer, int count, int terminationByte) {
  // The mask keeps the terminator within 0 to 255, so it cannot turn into the -1 that means none;
  // -1 passed here stops at byte 255.
  return read_bytes(port, buffer, count, terminationByte & 0xFF);
}

int ComRdByte(int port) {
  char c = 0;
  int n = read_bytes(port, &c, 1, -1);
  if (n < 0) return n;
  // The unsigned step returns byte 0xFF as 255 and not as -1, which would look like an error code.
  return n == 1 ? static_cast<int>(static_cast<unsigned char>(c)) : static_cast<int>(kRS232_TimeOut);
}

int GetInQLen(int port) {
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  // Fetches waiting bytes first, so the count includes them. It cannot exceed the queue size,
  // which is at least 4096 whatever smaller size was asked for at opening.
  int r = fill_input(port, fd);
  if (r < 0) return r;
  return static_cast<int>(g_ports[port].input.size());
}

int GetOutQLen(int port) {
  int fd = open_port(port, nullptr);
  if (fd < 0) return fd;
  int n = 0;
  // Asks the driver how many bytes it still has to send, as this library keeps no output queue of
  // its own.
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : kRS232_UnknownSystemError;
}
