/*
 * Hands out a receiver's bytes singly under two limits: the port's own time-out for each byte and
 * one deadline for the whole life of the object. The deadline is fixed at construction on the
 * steady clock, so setting the system time does not move it. Read checks it before each byte and
 * lets whichever limit comes first do the waiting.
 */
#include "protocol/client/gps/TGpsByteReader.h"

#include <string>

#include <poll.h>

#include "core/TLog.h"
#include "protocol/client/gps/GpsColours.h"

TGpsByteReader::TGpsByteReader(TSerial *port, IRecorderClock *clock, int deadlineMs, const char *loggerName,
                               const char *protocolName)
    : Port(port), Clock(clock), DeadlineMs(deadlineMs),
      Deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)),
      LoggerName(loggerName), ProtocolName(protocolName)
{
}

bool TGpsByteReader::Read(char &byte)
{
    std::string text;
    if (!WaitWithinDeadline())
        return false;
    if (Port == nullptr || !Port->Read(text, 1) || text.empty()) {
        TLog::To(LoggerName, TLog::DEBUG, [](std::ostream &out) { out << "Read from serial port failed..."; });
        return false;
    }
    byte = text[0];
    return true;
}

// Waits for input only when the deadline comes before the port's own
// time-out; otherwise the port's read does the waiting and reports silence.
bool TGpsByteReader::WaitWithinDeadline()
{
    using namespace std::chrono;
    // Whole milliseconds, rounded towards zero, so less than one millisecond left already counts
    // as passed.
    const auto left = duration_cast<milliseconds>(Deadline - steady_clock::now()).count();
    if (left <= 0) {
        ReportDeadline();
        return false;
    }
    // Without a descriptor there is nothing to poll, and poll would sit out the time on a negative
    // one; Read deals with the port instead.
    if (Port == nullptr || Port->GetDescriptor() < 0)
        return true;
    const int portTimeout = Port->GetReadTimeout();
    // With a port time-out of 2000 ms and 5000 ms left the port waits by itself; with 1500 ms left
    // poll waits, for 1500 ms at most. A negative time-out also leads to poll.
    if (portTimeout >= 0 && left >= portTimeout)
        return true;
    pollfd entry{Port->GetDescriptor(), POLLIN, 0};
    // Zero means that the time ran out. Input, or a poll error, goes on to the port's read, which
    // settles the outcome.
    if (poll(&entry, 1, static_cast<int>(left)) == 0) {
        ReportDeadline();
        return false;
    }
    return true;
}

void TGpsByteReader::ReportDeadline() const
{
    TLog::To(LoggerName, TLog::ERROR, [this](std::ostream &out) {
        out << ProtocolName << " reading gave up after the deadline of " << DeadlineMs << " ms";
    });
}

bool TGpsByteReader::TakeReceiptTime(timeval *receipt_time) const
{
    timespec now{};
    if (Clock != nullptr && Clock->GetTime(now)) {
        receipt_time->tv_sec = now.tv_sec;
        receipt_time->tv_usec = now.tv_nsec / 1000;
        return true;
    }
    TLog::To(LoggerName, TLog::ERROR,
             [](std::ostream &out) { out << "Unable to fill system time since gettimeofday() failed"; });
    receipt_time->tv_sec = 0;
    receipt_time->tv_usec = 0;
    return false;
}
