/*
 * Reads lines from the port until one looks like an RMC sentence, stamps its arrival, verifies its
 * checksum and converts its time and date to a timeval. ReadTime returns false only while no
 * sentence has been obtained; once there is one, a bad checksum or a failed parse returns true
 * with the warning set. The order matters, since ConvertTime picks digits by position and relies
 * on the expression having matched.
 */
#include "protocol/client/gps/TGpsNMEA0183.h"

#include <cstdio>
#include <ctime>
#include <termios.h>

#include "core/TLog.h"
#include "core/pcre/TPcre.h"
#include "protocol/client/gps/GpsColours.h"
#include "protocol/client/gps/TGpsByteReader.h"

namespace {

const char *const Logger = TGpsNMEA0183::LoggerName;
// Two limits, because either alone leaves a gap: the line count never grows on a stream without
// line feeds, which the byte count then ends. With lines of 80 bytes the byte limit comes first,
// after 30 lines.
const int MaxSkippedLines = 50;
const int MaxBytes = 2400;
// The three capturing groups are time, status and date, in the order in which ParseSentence
// fetches them; the fraction's group does not capture, so it leaves the numbering alone. The end
// is anchored two characters after the '*', so a trailing carriage return would prevent a match.
const char *const RmcExpression = "^\\$GPRMC,([0-9]{6}(?:\\.[0-9]+)?).?,([AV]),.*,([0-9]{6}),.*\\*..$";

// Checks neither length nor digits; the caller must pass text in which both positions hold digits,
// as the expression ensures. "07" at position 0 gives 7.
int TwoDigits(const std::string &text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

TSerialSettings TGpsNMEA0183::LineSettings(const std::string &device, int baudRate)
{
    // IGNCR drops the carriage return before each line feed, so that a sentence ends with its two
    // checksum digits, where IsChecksumValid looks for them.
    return TSerialSettings(device, baudRate, CS8 | CREAD | CLOCAL, IGNPAR | IGNCR, 0, 0);
}

TGpsNMEA0183::TGpsNMEA0183(TSerial *port, IRecorderClock *clock) : Port(port), Clock(clock)
{
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "NMEA0183 protocol created"; });
}

TGpsNMEA0183::~TGpsNMEA0183()
{
    delete Port;
    Port = nullptr;
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "NMEA0183 protocol destroyed"; });
}

bool TGpsNMEA0183::ReadTime(timeval *gps_time, timeval *receipt_time, bool *warning)
{
    // The flush may leave the rest of a cut line at the front. That line is skipped for lack of
    // "RMC" near its start or, if it still has it, fails the checksum.
    if (Port != nullptr)
        Port->Flush();
    TGpsByteReader reader(Port, Clock, ReadDeadline, Logger, "NMEA0183");
    std::string sentence;
    if (!ReadSentence(reader, sentence, receipt_time)) {
        TLog::To(Logger, TLog::DEBUG,
                 [](std::ostream &out) { out << GpsColour::Red << "Unable to read RMC sentence"; });
        return false;
    }
    // Checked before parsing because a garbled digit can still be a digit, and the expression
    // alone would accept the wrong time.
    if (!IsChecksumValid(sentence)) {
        TLog::To(Logger, TLog::DEBUG,
                 [](std::ostream &out) { out << GpsColour::Magenta << "Checksum of RMC sentence is invalid"; });
        *warning = true;
        return true;
    }
    if (!ParseSentence(sentence, gps_time, warning)) {
        TLog::To(Logger, TLog::DEBUG,
                 [](std::ostream &out) { out << GpsColour::Cyan << "Unable to parse RMC sentence"; });
        *warning = true;
        return true;
    }
    return true;
}

// Collects bytes up to a line feed and accepts the line if "RMC" starts at index 7 or earlier; in
// "$GPRMC" it starts at 3, so four stray characters are tolerated. Such a line ends the search
// even though the checksum or the expression may refuse it afterwards. The receipt time is taken
// once the line feed has been read, and a clock failure fails the reading as well.
bool TGpsNMEA0183::ReadSentence(TGpsByteReader &port, std::string &sentence, timeval *receipt_time)
{
    int bytesRead = 0;
    int linesSkipped = 0;
    sentence.clear();
    do {
        char byte = 0;
        if (!port.Read(byte))
            return false;
        if (byte != '\n') {
            sentence += byte;
        } else {
            TLog::To(Logger, TLog::DEBUG,
                     [&](std::ostream &out) { out << GpsColour::Blue << "Sentence read: " << sentence; });
            // The talker and sentence type come first; a few characters of
            // slack let a line with a stray prefix still count.
            if (sentence.rfind("RMC", 7) != std::string::npos)
                return port.TakeReceiptTime(receipt_time);
            ++linesSkipped;
            sentence.clear();
        }
        // Counts line feeds too and is not reset with the sentence, so the limit covers the whole
        // call.
        ++bytesRead;
    } while (linesSkipped < MaxSkippedLines && bytesRead < MaxBytes);
    // If both limits are reached on the same byte, the line limit is the one reported.
    if (linesSkipped >= MaxSkippedLines)
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Couldn't find RMC within " << MaxSkippedLines << " sentences read from GPS";
        });
    else
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "NMEA0183 Protocol not recognized, garbage read from serial port";
        });
    return false;
}

bool TGpsNMEA0183::IsChecksumValid(const std::string &sentence)
{
    if (sentence.empty()) {
        TLog::To(Logger, TLog::WARN, [](std::ostream &out) { out << "GPS Sentence is invalid, size is zero"; });
        return false;
    }
    // Between the "$" and the "*" with its two digits; a line too short to
    // hold both covers nothing rather than running off its start.
    unsigned char computed = 0;
    // Combines the characters from index 1 up to the one before the '*'. For "$ABC*40" the size is
    // 7, so indexes 1 to 3 are taken, and 0x41 ^ 0x42 ^ 0x43 gives 0x40. Adding to the index
    // rather than subtracting from the unsigned size avoids a wrap on short lines.
    for (std::size_t at = 1; at + 3 < sentence.size(); ++at)
        computed ^= static_cast<unsigned char>(sentence[at]);
    char computedText[3];
    // Two upper-case digits and the terminating zero fill the three characters. The comparison
    // below is on text, so a sentence with lower-case checksum letters does not match.
    std::snprintf(computedText, sizeof computedText, "%02X", computed);
    const std::string sentenceChecksum = sentence.size() >= 2 ? sentence.substr(sentence.size() - 2) : sentence;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "sentenceChecksum = " << sentenceChecksum; });
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "computedChecksum = " << computedText; });
    const bool valid = sentenceChecksum == computedText;
    TLog::To(Logger, TLog::DEBUG, [valid](std::ostream &out) {
        out << (valid ? "Sentence checksum is correct" : "Sentence checksum is INCORRECT");
    });
    return valid;
}

bool TGpsNMEA0183::ParseSentence(const std::string &sentence, timeval *gps_time, bool *warning)
{
    std::string time;
    std::string status;
    std::string date;
    // Catches a failure of the expression anywhere from compiling it to fetching a group, and
    // turns it into an ordinary parse failure for ReadTime.
    try {
        TPcre rmc(RmcExpression);
        if (!rmc.Search(sentence)) {
            TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "No RMC sentence match"; });
            return false;
        }
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "We have a RMC sentence match"; });
        time = rmc.GetMatch(0);
        status = rmc.GetMatch(1);
        date = rmc.GetMatch(2);
    } catch (const TPcre::TException &failure) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << failure.what(); });
        return false;
    }
    *warning = status == "V";
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << "Time: " << time << "; Date: " << date << "; Warning: " << (*warning ? "true" : "false");
    });
    // Also runs for status 'V': the time is filled in, and the warning alone tells the caller not
    // to use it.
    return ConvertTime(time, date, gps_time);
}

bool TGpsNMEA0183::ConvertTime(const std::string &time, const std::string &date, timeval *gps_time)
{
    std::tm fields{};
    fields.tm_hour = TwoDigits(time, 0);
    fields.tm_min = TwoDigits(time, 2);
    fields.tm_sec = TwoDigits(time, 4);
    fields.tm_mday = TwoDigits(date, 0);
    fields.tm_mon = TwoDigits(date, 2) - 1;
    // The year has two digits and is placed in 2000 to 2099; tm_year counts from 1900, so "26"
    // gives 126.
    fields.tm_year = 2000 + TwoDigits(date, 4) - 1900;
    // Receivers send hundredths; a single digit after the point is tenths.
    long microseconds = 0;
    // The point is at index 6, so the first decimal is at 7. "123519.25" gives 200000 + 50000 =
    // 250000 microseconds and "123519.5" gives 500000; decimals beyond the second are dropped.
    if (time.size() > 7)
        microseconds += (time[7] - '0') * 100000L;
    if (time.size() > 8)
        microseconds += (time[8] - '0') * 10000L;
    // Takes the fields as UTC, where mktime would apply the local time zone. Values past their
    // range carry over, so second 60 becomes the start of the next minute.
    gps_time->tv_sec = timegm(&fields);
    gps_time->tv_usec = microseconds;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << "Timeval structure: (sec, usec) = (" << gps_time->tv_sec << ", " << gps_time->tv_usec << ")";
    });
    return true;
}
