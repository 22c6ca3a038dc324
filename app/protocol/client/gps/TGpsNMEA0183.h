// NMEA 0183 receiver: the time and status of the RMC sentence. The port
// drops carriage returns, so a sentence ends with its two checksum digits.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TGPSNMEA0183_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TGPSNMEA0183_H

#include <string>

#include "core/IRecorderClock.h"
#include "core/TSerial.h"
#include "core/TSerialSettings.h"
#include "protocol/client/gps/IGlobalPositioningSystem.h"

class TGpsByteReader;

class TGpsNMEA0183 : public IGlobalPositioningSystem {
public:
    static constexpr const char *LoggerName = "cv2app.protocol.client.gps.nmea0183.gps_nmea0183";
    // Receivers send once a second; the rest is room for the fragment after
    // the flush and a full cycle of other sentences.
    static constexpr int DefaultReadDeadline = 5000;

    // 8N1, receiver on, modem lines ignored, carriage returns dropped.
    static TSerialSettings LineSettings(const std::string &device, int baudRate);

    // Owns the port from here on; the clock (not owned) stamps the
    // sentences' receipt.
    TGpsNMEA0183(TSerial *port, IRecorderClock *clock);
    ~TGpsNMEA0183() override;
    TGpsNMEA0183(const TGpsNMEA0183 &) = delete;
    TGpsNMEA0183 &operator=(const TGpsNMEA0183 &) = delete;

    bool ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning) override;

    // Longest a ReadTime call may take, in milliseconds.
    void SetReadDeadline(int ms) { ReadDeadline = ms; }
    int GetReadDeadline() const { return ReadDeadline; }

private:
    bool ReadSentence(TGpsByteReader &port, std::string &sentence, timeval *receipt_time);
    bool IsChecksumValid(const std::string &sentence);
    bool ParseSentence(const std::string &sentence, timeval *gps_time, bool *warning);
    bool ConvertTime(const std::string &time, const std::string &date, timeval *gps_time);

    TSerial *Port;
    IRecorderClock *Clock;
    int ReadDeadline = DefaultReadDeadline;
};

#endif
