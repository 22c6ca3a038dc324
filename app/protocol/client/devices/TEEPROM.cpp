/*
 * Reads and writes the text held in a probe's EEPROM, and finds the channel count in the driver's
 * information file. For the EEPROM, Guarded opens the device, runs the steps and closes it; the
 * steps must select module and channel first, because the size, read and write requests carry no
 * address of their own. Errors travel as exceptions up to Guarded, which logs them.
 */
#include "protocol/client/devices/TEEPROM.h"

#include <fcntl.h>

#include <cstring>
#include <vector>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "core/pcre/TPcre.h"
#include "pqdev.h"
#include "protocol/client/devices/DeviceLoggers.h"

namespace {

void LogError(const std::string &message)
{
    TLog::To(DeviceLoggers::EEPROM, TLog::ERROR, [&](std::ostream &text) { text << message; });
}

// The whole information file; empty when it cannot be opened.
std::string ReadInformationFile()
{
    std::string content;
    const int descriptor = pqdev_open("/proc/pq_cv2/info", O_RDONLY);
    if (descriptor == -1)
        return content;
    char buffer[512];
    ssize_t got;
    // The loop ends at the end of the file or at a read error; what was read until then is kept.
    while ((got = pqdev_read(descriptor, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(got));
    pqdev_close(descriptor);
    return content;
}

}  // namespace

TEEPROM::TEEPROM() : Descriptor(-1), Path("/dev/pq_eeprom") {}

int TEEPROM::Ioctl(int descriptor, unsigned long request, void *argument)
{
    return pqdev_ioctl(descriptor, request, argument);
}

// Module 2 and channel 3 give 2 * 65536 + 3 = 131075.
int TEEPROM::Selector(int module, int channel)
{
    // Wraps like the driver's 32-bit word instead of overflowing.
    return static_cast<int>(static_cast<uint32_t>(module) * 65536u + static_cast<uint32_t>(channel));
}

void TEEPROM::Open()
{
    Descriptor = pqdev_open(Path, O_RDWR);
    if (Descriptor == -1)
        LogError(std::string("Unable to open ") + Path);
}

void TEEPROM::Close()
{
    if (pqdev_close(Descriptor) == 0)
        Descriptor = -1;
    else
        LogError(std::string("Unable to close ") + Path);
}

void TEEPROM::SelectModuleChannel(int module, int channel)
{
    int32_t selector = Selector(module, channel);
    if (Ioctl(Descriptor, SelectRequest, &selector) != 0)
        throw TEEPROMException("Unable to set module " + std::to_string(module) + " and channel " +
                               std::to_string(channel));
}

int TEEPROM::GetStringSize()
{
    int32_t size = 0;
    if (Ioctl(Descriptor, GetSizeRequest, &size) != 0)
        throw TEEPROMException("Unable to get size of eeprom string");
    // Callers allocate size + 1 bytes from this answer, so a negative or oversized value must stop
    // here.
    if (size < 0 || size > MaximumStringSize)
        throw TEEPROMException("Invalid size of eeprom string: " + std::to_string(size));
    return size;
}

// Answers false, without an exception or a log line, for an EEPROM whose bytes are all 0xFF, and
// also for a size of 0, where there is nothing to compare. The text is assigned only when true is
// returned.
bool TEEPROM::ReadString(std::string &text)
{
    const int size = GetStringSize();
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    std::vector<char> blank(static_cast<size_t>(size) + 1, static_cast<char>(0xFF));
    blank[static_cast<size_t>(size)] = 0;
    if (Ioctl(Descriptor, ReadRequest, buffer.data()) != 0)
        throw TEEPROMException("Unable to read EEPROM string");
    if (std::memcmp(buffer.data(), blank.data(), static_cast<size_t>(size)) == 0)
        return false;
    // Ends the text inside the buffer whatever the driver wrote; the assignment then stops at the
    // first zero byte.
    buffer[static_cast<size_t>(size)] = 0;
    text.assign(buffer.data());
    return true;
}

// The buffer starts zeroed and has the full size, so a shorter text is followed by zeros that
// overwrite the rest of a longer old one. A text longer than the size is cut to it.
void TEEPROM::WriteString(const std::string &text)
{
    const int size = GetStringSize();
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    // Stops at the text's end or at its first zero character.
    std::strncpy(buffer.data(), text.c_str(), static_cast<size_t>(size));
    if (Ioctl(Descriptor, WriteRequest, buffer.data()) != 0)
        throw TEEPROMException("Unable to write EEPROM string");
}

template <class Steps>
bool TEEPROM::Guarded(Steps &&steps)
{
    bool result = false;
    Open();
    try {
        result = steps();
    } catch (const TEEPROMException &e) {
        LogError(e.what());
        result = false;
    } catch (...) {
        LogError("Some problem during accessing pq_eeprom occured.");
        result = false;
    }
    // Stands after the handlers, so the device is closed whether the steps succeeded or threw; a
    // failed close is logged but does not change the result.
    Close();
    return result;
}

bool TEEPROM::ReadSensorString(int module, int channel, std::string &text)
{
    return Guarded([&] {
        SelectModuleChannel(module, channel);
        return ReadString(text);
    });
}

bool TEEPROM::WriteSensorString(int module, int channel, const std::string &text)
{
    return Guarded([&] {
        SelectModuleChannel(module, channel);
        WriteString(text);
        return true;
    });
}

int TEEPROM::GetPhysicalChannelCount()
{
    int result = 0;
    try {
        TPcre expression("channels ([0-9]+)");
        // A file that could not be opened arrives as an empty string, finds no match and ends in
        // the same count of 0. "channels 8" gives 8.
        if (!expression.Search(ReadInformationFile()) || !StringToInt(expression.GetMatch(0), &result)) {
            result = 0;
            LogError("Unable to retrieve number of physical channels.");
        }
    } catch (const TPcre::TException &) {
        result = 0;
        LogError("Some troubles during regular expression pattern matching, unable to determine number of "
                 "physical channels.");
    }
    return result;
}

// The pattern takes two words, then a name, a number and a unit of A/V or V/V, then optionally a
// second such triple, then trailing blanks. "AB1 12.5 DC 10A/V" matches with the second triple
// absent. The outer groups are numbered 1 to 8 in that order; the inner ones do not capture, so
// the numbering holds.
bool TEEPROM::GetProbeStringPattern(std::string &pattern)
{
    pattern = "^([a-zA-Z0-9]+) ([a-zA-Z0-9\\.]+) ";
    pattern += "([A-Z0-9-\\.]+) ([-+]?(?:[0-9]*\\.)?[0-9]+(?:[eE][+-]?[0-9]+)?)([AV]/V)";
    pattern += "(?: ([A-Z0-9-\\.]+) ([-+]?(?:[0-9]*\\.)?[0-9]+(?:[eE][+-]?[0-9]+)?)([AV]/V))?";
    pattern += " *$";
    return true;
}
