// Meinberg standard time string: 32 characters between STX and ETX, with or
// without field labels, in local time with a zone character.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TGPSMEINBERGSTANDARD_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TGPSMEINBERGSTANDARD_H

#include <string>

#include "core/TSerialSettings.h"
#include "protocol/client/gps/ATelegramReceiver.h"
#include "protocol/client/gps/TTelegramFormat.h"

class TGpsMeinbergStandard : public ATelegramReceiver {
public:
    static constexpr const char *LoggerName =
        "cv2app.protocol.client.gps.meinberg_standard.gps_meinberg_standard";
    // "*" (running free): time still trusted this long after synchronisation.
    static constexpr long HoldOverLimit = 1799;
    static const TTelegramFormat TelegramFormat;            // "D:..;T:.;U:.."
    static const TTelegramFormat UnlabelledTelegramFormat;  // "dd.mm.yy;..."

    // 7E2, receiver on, hang-up on close, modem lines ignored, the parity bit
    // stripped.
    static TSerialSettings LineSettings(const std::string &device, int baudRate);

    // Owns the port from here on; the clock (not owned) stamps the
    // telegrams' receipt.
    TGpsMeinbergStandard(TSerial *port, IRecorderClock *clock);

private:
    bool ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning) override;
};

#endif
