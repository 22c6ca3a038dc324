/*
 * Collects characters from the port until an ETX closes a telegram of the expected length, then
 * turns its fields into a UTC time. ReadTelegram checks the length but not the contents, so the
 * range tests wait for ReadTelegramTime, which gets its numbers through ReadTelegramNumber.
 * Nothing is remembered between calls; the hold-over test works on the two times passed in.
 */
#include "protocol/client/gps/TelegramReading.h"

#include <ctime>

#include "core/TLog.h"
#include "protocol/client/gps/GpsColours.h"
#include "protocol/client/gps/TelegramFields.h"

namespace {
const int MaxSkippedTelegrams = 50;
const unsigned BudgetInTelegrams = 30;
}  // namespace

bool ReadTelegram(TGpsByteReader &port, const TTelegramReading &rules, std::string &telegram,
                  timeval *receipt_time)
{
    // For an 18-character telegram this is 540 characters, so an ETX arriving as the 540th is
    // still accepted.
    const unsigned budget = BudgetInTelegrams * rules.Length;
    unsigned charactersRead = 0;
    int telegramsSkipped = 0;
    telegram.clear();
    do {
        char byte = 0;
        if (!port.Read(byte))
            return false;
        // An STX in mid-telegram drops what was collected and, with ReceiptAtStx, takes a new
        // receipt time, so the time belongs to the latest STX.
        if (byte == Stx) {
            telegram.clear();
            if (rules.ReceiptAtStx && !port.TakeReceiptTime(receipt_time))
                return false;
        }
        telegram += byte;
        if (byte == Etx) {
            TLog::To(rules.LoggerName, TLog::DEBUG,
                     [&](std::ostream &out) { out << GpsColour::Blue << "Sentence read: " << telegram; });
            // A telegram timed at its STX counts only with that STX: a cut
            // one of the right length has no receipt time to compare with.
            if (telegram.size() == rules.Length && (!rules.ReceiptAtStx || telegram[0] == Stx))
                return rules.ReceiptAtStx || port.TakeReceiptTime(receipt_time);
            // Characters ahead of an STX are collected too, so noise closed by an ETX also counts
            // as skipped.
            ++telegramsSkipped;
            telegram.clear();
        }
        ++charactersRead;
    } while (telegramsSkipped < MaxSkippedTelegrams && charactersRead < budget);
    // If both limits are reached on the same character, the skipped-telegram message is the one
    // logged.
    if (telegramsSkipped >= MaxSkippedTelegrams)
        TLog::To(rules.LoggerName, TLog::ERROR, [&](std::ostream &out) {
            out << "Couldn't find " << rules.ProtocolName << " within " << MaxSkippedTelegrams
                << " sentences read from GPS";
        });
    else
        TLog::To(rules.LoggerName, TLog::ERROR, [&](std::ostream &out) {
            out << rules.ProtocolName << " Protocol not recognized, garbage read from serial port";
        });
    return false;
}

bool ReadTelegramTime(const TTelegramFormat &format, const char *telegram, timeval *gps_time)
{
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ReadTelegramNumber(format, telegram, TelegramDay, day) ||
        !ReadTelegramNumber(format, telegram, TelegramMonth, month) ||
        !ReadTelegramNumber(format, telegram, TelegramYear, year) ||
        !ReadTelegramNumber(format, telegram, TelegramHour, hour) ||
        !ReadTelegramNumber(format, telegram, TelegramMinute, minute) ||
        !ReadTelegramNumber(format, telegram, TelegramSecond, second))
        return false;
    // As unsigned numbers a negative field fails too. The day is left to the
    // calendar conversion, which carries it into the neighbouring months.
    if (static_cast<unsigned>(month) - 1u > 11u || static_cast<unsigned>(hour) > 23u ||
        static_cast<unsigned>(minute) > 59u || static_cast<unsigned>(second) > 60u)
        return false;
    // Zeroing the rest of the structure leaves no stray values for timegm to read.
    std::tm fields{};
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    // tm_year counts from 1900, so year 94 becomes 194, meaning 2094.
    fields.tm_year = 2000 + year - 1900;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm ignores the host's time zone and normalises: 12:35:60 becomes 12:36:00, and day 0 the
    // last day of the previous month.
    gps_time->tv_sec = timegm(&fields);
    gps_time->tv_usec = 0;
    return true;
}

bool IsHoldOverSpent(const timeval &gps_time, const timeval &lastSynchronised, long limit)
{
    // Exactly limit seconds is still within the allowance: with 3599, a gap of 3599 passes and
    // 3600 is spent. A time before the last synchronised one gives a negative gap, which is not
    // spent for a limit of zero or more.
    return static_cast<long long>(gps_time.tv_sec) - static_cast<long long>(lastSynchronised.tv_sec) > limit;
}
