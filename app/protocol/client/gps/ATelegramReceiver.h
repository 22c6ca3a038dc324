// What the hopf 6021 and Meinberg receivers share around their telegrams:
// the owned port, flushed before each reading, one telegram read within the
// call's deadline and the reading limits, and the log lines of a reading
// that failed. Each receiver parses its own telegram.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_ATELEGRAMRECEIVER_H
#define CV2APP_PROTOCOL_CLIENT_GPS_ATELEGRAMRECEIVER_H

#include <string>

#include "core/IRecorderClock.h"
#include "core/TSerial.h"
#include "protocol/client/gps/IGlobalPositioningSystem.h"
#include "protocol/client/gps/TelegramReading.h"

class ATelegramReceiver : public IGlobalPositioningSystem {
public:
    // One telegram a second, and room for a cut one after the flush.
    static constexpr int DefaultReadDeadline = 5000;

    ~ATelegramReceiver() override;
    ATelegramReceiver(const ATelegramReceiver &) = delete;
    ATelegramReceiver &operator=(const ATelegramReceiver &) = delete;

    bool ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning) override;

    void SetReadDeadline(int ms) { ReadDeadline = ms; }
    int GetReadDeadline() const { return ReadDeadline; }

protected:
    // Owns the port from here on; the clock (not owned) stamps the
    // telegrams' receipt. The receiver's name is logged when it is
    // created and destroyed ("HOPF6021 protocol created"), its sentence name
    // when a reading fails ("Unable to read Hopf6021 sentence").
    ATelegramReceiver(TSerial *port, IRecorderClock *clock, const TTelegramReading &reading, const char *receiverName,
                      const char *sentenceName);

    // False when the telegram's layout or fields are not the receiver's;
    // ReadTime then reports a warning.
    virtual bool ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning) = 0;

    // The time of the last synchronised telegram, from which hold-over runs.
    timeval LastSynchronisedTime;

private:
    TSerial *Port;
    IRecorderClock *Clock;
    const TTelegramReading &Rules;
    const char *ReceiverName;
    const char *SentenceName;
    int ReadDeadline = DefaultReadDeadline;
};

#endif
