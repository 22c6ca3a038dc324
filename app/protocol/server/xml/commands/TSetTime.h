// set_time: sets the recorder's clock from a date and time in the request
// (mode "direct", local time unless the type is "utc"), or hands a time
// server to the system's time synchronisation through the configured
// script (mode "server"). Out-of-range fields are normalised (month 13 is
// January of the next year, day 0 the last day of the previous month); a
// result outside what the clock and the daemon's 32-bit seconds hold is
// refused, and so is a server that is not a host name or IPv4 address.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETTIME_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSETTIME_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TSetTime : public AFunctionHashCommand<TSetTime> {
public:
    static const int CommandId = 16;
    static constexpr const char *DefaultServer = "pool.ntp.org";
    static const unsigned MaxServerLength = 99;

    // One word of letters, digits, "." and "-", not starting with "-" (the
    // script would read it as an option).
    static bool IsServerName(const std::string &server);

    void SetMode(const char *text, int length) { Mode.assign(text, length); }
    void SetType(const char *text, int length) { Utc = std::string(text, length) == "utc"; }
    void SetYear(const char *text, int length);
    void SetMonth(const char *text, int length);
    void SetDay(const char *text, int length);
    void SetHours(const char *text, int length);
    void SetMinutes(const char *text, int length);
    void SetSeconds(const char *text, int length);
    void SetServer(const char *text, int length) { Server.assign(text, length); }

    // True on success; otherwise the reason in the text.
    bool SetTime(std::string &error);

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool SetSystemClock(std::string &error);
    bool ReplaceTimeServer(std::string &error);
    // The fields as seconds since the epoch; false outside 1970-01-01 to
    // 2038-01-19 03:14:07 UTC.
    bool ToSeconds(long long &seconds) const;

    std::string Mode = "direct";
    std::string Server = DefaultServer;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    bool Utc = false;
};

// The element paths, defined with the handlers.
template <> const TFunctionHashTable<TSetTime>::TEntry TFunctionHashTable<TSetTime>::Table[];

#endif
