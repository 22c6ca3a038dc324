/*
 * Carries out one reading for receivers that differ only in their telegram: it flushes the port,
 * starts a byte reader with a fresh deadline, has ReadTelegram collect a telegram and passes that
 * to the derived class's ParseTelegram. The rules and names are held by reference and pointer, so
 * they must outlive the receiver. LastSynchronisedTime starts at zero and is left to the parsers
 * to update.
 */
#include "protocol/client/gps/ATelegramReceiver.h"

#include "core/TLog.h"
#include "protocol/client/gps/GpsColours.h"

ATelegramReceiver::ATelegramReceiver(TSerial *port, IRecorderClock *clock, const TTelegramReading &reading, const char *receiverName,
                                     const char *sentenceName)
    : LastSynchronisedTime{0, 0}, Port(port), Clock(clock), Rules(reading), ReceiverName(receiverName),
      SentenceName(sentenceName)
{
    TLog::To(Rules.LoggerName, TLog::DEBUG, [&](std::ostream &out) { out << ReceiverName << " protocol created"; });
}

ATelegramReceiver::~ATelegramReceiver()
{
    delete Port;
    Port = nullptr;
    TLog::To(Rules.LoggerName, TLog::DEBUG,
             [&](std::ostream &out) { out << ReceiverName << " protocol destroyed"; });
}

bool ATelegramReceiver::ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning)
{
    // Drops what queued up since the last reading; an old telegram would otherwise be paired with
    // a new receipt time.
    if (Port != nullptr)
        Port->Flush();
    TGpsByteReader reader(Port, Clock, ReadDeadline, Rules.LoggerName, Rules.ProtocolName);
    std::string telegram;
    if (!ReadTelegram(reader, Rules, telegram, receipt_time)) {
        TLog::To(Rules.LoggerName, TLog::DEBUG, [&](std::ostream &out) {
            out << GpsColour::Red << "Unable to read " << SentenceName << " sentence";
        });
        return false;
    }
    // A telegram did arrive, so a failed parse still returns true and shows itself through the
    // warning alone.
    if (!ParseTelegram(telegram, gps_time, warning)) {
        TLog::To(Rules.LoggerName, TLog::DEBUG, [&](std::ostream &out) {
            out << GpsColour::Cyan << "Unable to parse " << SentenceName << " sentence";
        });
        *warning = true;
    }
    return true;
}
