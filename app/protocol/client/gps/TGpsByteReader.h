// Reads a receiver's bytes one at a time for one ReadTime call. Besides the
// port's time-out for each byte, the whole call has a deadline: a peer that
// trickles bytes just inside the per-byte time-out would otherwise hold the
// GPS handler thread for the full character budget (up to two hours).
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TGPSBYTEREADER_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TGPSBYTEREADER_H

#include <chrono>

#include <sys/time.h>

#include "core/IRecorderClock.h"
#include "core/TSerial.h"

class TGpsByteReader {
public:
    // The deadline starts now; protocolName names the receiver in its text.
    // The receipt time is read from the recorder's clock (not owned), the
    // one the GPS time is compared with and the daemon stamps samples with.
    TGpsByteReader(TSerial *port, IRecorderClock *clock, int deadlineMs, const char *loggerName,
                   const char *protocolName);

    // One byte. False when the port failed or stayed silent for its time-out
    // (debug "Read from serial port failed...") or the call's deadline passed
    // (error text naming the deadline).
    bool Read(char &byte);
    // The recorder's time now, as the moment the telegram left the port.
    // False when the clock failed (or there is none); the time is then zero.
    bool TakeReceiptTime(timeval *receipt_time) const;

private:
    bool WaitWithinDeadline();
    void ReportDeadline() const;

    TSerial *Port;
    IRecorderClock *Clock;
    int DeadlineMs;
    std::chrono::steady_clock::time_point Deadline;
    const char *LoggerName;
    const char *ProtocolName;
};

#endif
