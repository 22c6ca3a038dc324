/*
 * Opens a serial device, replaces its termios settings and moves bytes, with a timeout on reads.
 * The constructor runs Open, which relies on Configure to save the old settings, apply the new
 * ones and reopen the device. Descriptor is the shared state: at -1, Read, Write and Close return
 * at once. Close puts the saved settings back before it gives up the descriptor.
 */
#include "core/TSerial.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

static void Report(const char *message)
{
    std::cerr << "SERIAL: " << message << std::endl;
}

TSerial::TSerial(const TSerialSettings &settings) : Settings(settings)
{
    std::memset(&SavedSettings, 0, sizeof SavedSettings);
    std::memset(&AppliedSettings, 0, sizeof AppliedSettings);
    Open();
}

TSerial::~TSerial()
{
    Close();
}

// Only an exact rate matches: 9600 gives B9600, while 9601 returns false and leaves *code
// untouched.
bool TSerial::SpeedCode(int baudRate, speed_t *code)
{
    static const struct {
        int rate;
        speed_t code;
    } table[] = {
        {0, B0},           {50, B50},         {75, B75},         {110, B110},       {134, B134},
        {150, B150},       {200, B200},       {300, B300},       {600, B600},       {1200, B1200},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    };
    for (const auto &row : table) {
        if (row.rate == baudRate) {
            *code = row.code;
            return true;
        }
    }
    return false;
}

void TSerial::Open()
{
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process.
    Descriptor = open(Settings.Device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Descriptor < 0) {
        Descriptor = -1;
        return;
    }
    // A failed reopen inside Configure has already left -1, hence the second test.
    if (!Configure() && Descriptor >= 0) {
        // Nothing was applied to the line yet, or applying failed: a port
        // that is open but unconfigured would read garbage, so close it.
        close(Descriptor);
        Descriptor = -1;
    }
}

bool TSerial::Configure()
{
    std::memset(&SavedSettings, 0, sizeof SavedSettings);
    std::memset(&AppliedSettings, 0, sizeof AppliedSettings);
    if (tcgetattr(Descriptor, &SavedSettings) == -1) {
        Report("Failed to get original serial port settings");
        return false;
    }
    // Read again as a base: only the flag words and the speed are replaced, so the control
    // characters stay as the device had them.
    tcgetattr(Descriptor, &AppliedSettings);
    AppliedSettings.c_cflag = static_cast<tcflag_t>(Settings.ControlFlags);
    AppliedSettings.c_iflag = static_cast<tcflag_t>(Settings.InputFlags);
    AppliedSettings.c_oflag = static_cast<tcflag_t>(Settings.OutputFlags);
    AppliedSettings.c_lflag = static_cast<tcflag_t>(Settings.LocalFlags);
    speed_t code = B0;
    // The speed follows the flag words because Linux keeps its bits in c_cflag, which the
    // assignment above would overwrite.
    if (!SpeedCode(Settings.BaudRate, &code) || cfsetispeed(&AppliedSettings, code) == -1) {
        std::cerr << "SERIAL: Failed to set baud rate: " << Settings.BaudRate << std::endl;
        return false;
    }
    // Bytes queued under the old settings are dropped in both directions before the new ones
    // apply.
    if (!Flush()) {
        Report("Failed to flush data before terminal setting");
        return false;
    }
    if (tcsetattr(Descriptor, TCSANOW, &AppliedSettings) == -1) {
        Report("Failed to initialize terminal io");
        return false;
    }
    if (close(Descriptor) == -1) {
        Report("Failed to temporarily close tty fd");
        return false;
    }
    Descriptor = open(Settings.Device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Descriptor == -1) {
        Report("Failed to reopen tty fd");
        return false;
    }
    return true;
}

void TSerial::Close()
{
    if (Descriptor < 0)
        return;
    if (tcsetattr(Descriptor, TCSANOW, &SavedSettings) != 0) {
        Report("Failed to reset original serial port settings");
        return;
    }
    if (!Flush())
        Report("Failed to flush data before descriptor closing");
    if (close(Descriptor) == 0)
        Descriptor = -1;
}

bool TSerial::Read(std::string &text, int count)
{
    if (Descriptor < 0)
        return false;
    // A count of zero or less takes whatever arrives first, up to 256 bytes.
    if (count <= 0)
        return ReadSome(text);
    return ReadExact(text, count);
}

bool TSerial::ReadSome(std::string &text)
{
    char buffer[256];
    int received = TimedRead(buffer, sizeof buffer);
    if (received <= 0)
        return false;
    text.assign(buffer, received);
    return true;
}

// Appends to text, while ReadSome replaces it. The timeout covers each wait, not the whole count:
// when 10 bytes arrive as 4 and 6, done goes 0, 4, 10 in two waits. After a failure the bytes
// already received stay in text.
bool TSerial::ReadExact(std::string &text, int count)
{
    std::vector<char> buffer(count);
    int done = 0;
    while (done < count) {
        int received = TimedRead(buffer.data(), count - done);
        if (received <= 0)
            return false;
        text.append(buffer.data(), received);
        done += received;
    }
    return true;
}

// Returns the byte count, 0 on a timeout or end of input, negative on an error; callers treat the
// last two alike.
int TSerial::TimedRead(char *buffer, int size)
{
    struct pollfd entry;
    entry.fd = Descriptor;
    entry.events = POLLIN;
    entry.revents = 0;
    int ready = poll(&entry, 1, ReadTimeout);
    if (ready > 0)
        return static_cast<int>(read(Descriptor, buffer, size));
    std::cerr << "SERIAL: Failed to read data within timeout: " << ReadTimeout << std::endl;
    return ready;
}

bool TSerial::Write(const std::string &text)
{
    if (Descriptor < 0)
        return false;
    std::size_t done = 0;
    // write may take only a part: if 6 of 10 bytes go out, the next round sends 4 from offset 6.
    while (done < text.size()) {
        ssize_t written = write(Descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool TSerial::Flush()
{
    if (tcflush(Descriptor, TCIOFLUSH) == -1) {
        Report("Failed to flush data");
        return false;
    }
    return true;
}

int TSerial::GetDescriptor()
{
    return Descriptor;
}

int TSerial::GetReadTimeout() const
{
    return ReadTimeout;
}

void TSerial::SetReadTimeout(int ms)
{
    ReadTimeout = ms;
}
