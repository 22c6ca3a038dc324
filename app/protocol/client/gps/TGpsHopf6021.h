// hopf 6021 receiver: 18-character telegrams between STX and ETX with a
// hexadecimal status digit; the telegram's time is UTC.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TGPSHOPF6021_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TGPSHOPF6021_H

#include <string>

#include "core/TSerialSettings.h"
#include "protocol/client/gps/ATelegramReceiver.h"
#include "protocol/client/gps/TTelegramFormat.h"

class TGpsHopf6021 : public ATelegramReceiver {
public:
    static constexpr const char *LoggerName = "cv2app.protocol.client.gps.hopf6021.gps_hopf6021";
    // Status bit 2 alone: the clock runs on its own this long after the last
    // synchronised telegram before its time is distrusted.
    static constexpr long HoldOverLimit = 3599;
    static const TTelegramFormat TelegramFormat;

    // 8N1, receiver on, modem lines ignored; carriage returns arrive, since
    // the telegram carries one before its ETX.
    static TSerialSettings LineSettings(const std::string &device, int baudRate);

    // Owns the port from here on; the clock (not owned) stamps the
    // telegrams' receipt.
    TGpsHopf6021(TSerial *port, IRecorderClock *clock);

private:
    bool ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning) override;
};

#endif
