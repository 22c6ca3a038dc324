// hopf 6021 receiver: 18-character telegrams between STX and ETX with a
// hexadecimal status digit; the telegram's time is UTC.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TGPSHOPF6021_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TGPSHOPF6021_H

#include <string>

#include "core/TSerial.h"
#include "core/TSerialSettings.h"
#include "protocol/client/gps/IGlobalPositioningSystem.h"
#include "protocol/client/gps/TTelegramFormat.h"

class TGpsByteReader;

class TGpsHopf6021 : public IGlobalPositioningSystem {
public:
    static constexpr const char *LoggerName = "cv2app.protocol.client.gps.hopf6021.gps_hopf6021";
    // One telegram a second, and room for a cut one after the flush.
    static constexpr int DefaultReadDeadline = 5000;
    // Status bit 2 alone: the clock runs on its own this long after the last
    // synchronised telegram before its time is distrusted.
    static constexpr long HoldOverLimit = 3599;
    static const TTelegramFormat TelegramFormat;

    // 8N1, receiver on, modem lines ignored; carriage returns arrive, since
    // the telegram carries one before its ETX.
    static TSerialSettings LineSettings(const std::string &device, int baudRate);

    // Owns the port from here on.
    explicit TGpsHopf6021(TSerial *port);
    ~TGpsHopf6021() override;
    TGpsHopf6021(const TGpsHopf6021 &) = delete;
    TGpsHopf6021 &operator=(const TGpsHopf6021 &) = delete;

    bool ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning) override;

    void SetReadDeadline(int ms) { ReadDeadline = ms; }
    int GetReadDeadline() const { return ReadDeadline; }

private:
    bool ReadTelegram(TGpsByteReader &port, std::string &telegram, timeval *receipt_time);
    bool ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning);

    TSerial *Port;
    timeval LastSynchronisedTime;
    int ReadDeadline = DefaultReadDeadline;
};

#endif
