// get_gps: the GPS settings stored in the security database's Data rows.
// At start-up the application reads them through the same class into a
// record of its own, which TSetGPS then applies.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETGPS_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETGPS_H

#include "protocol/client/devices/TGpsData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TGetGPS : public ABaseFunctionHashCommand<TGetGPS> {
public:
    static const int CommandId = 46;

    // On its own record (defaults).
    TGetGPS() : Data(&OwnData) {}
    // On the caller's record, which outlives the command.
    explicit TGetGPS(TGpsData *data) : Data(data) {}

    // The eight rows into the record; the first that cannot be read sets
    // its error code (38 to 45). The context is not used and may be null.
    bool Process(IExecutionContext *context, int &code, std::string &text) override;

    // The slope as get_gps names it: "rising" (0), "falling" (1), else
    // "unknown".
    static const char *SlopeName(int slope);

protected:
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    bool ReadSettings(int &code);

    TGpsData *Data;
    TGpsData OwnData;
};

template <> const TFunctionHashTable<TGetGPS>::TEntry TFunctionHashTable<TGetGPS>::Table[];

#endif
