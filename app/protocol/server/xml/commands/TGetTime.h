// get_time: the recorder's clock at one instant, as local date and time,
// as UTC date and time and as seconds since 1970-01-01 00:00:00 UTC.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTIME_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTIME_H

#include <ctime>
#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TGetTime : public AFunctionHashCommand<TGetTime> {
public:
    static const int CommandId = 15;

    // The reply's success lines for that instant, in the process's time zone.
    static std::string TimeLines(time_t seconds);

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }
};

// The element paths, defined with the handlers.
template <> const TFunctionHashTable<TGetTime>::TEntry TFunctionHashTable<TGetTime>::Table[];

#endif
