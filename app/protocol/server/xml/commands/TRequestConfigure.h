// request_configure: hands the daemon the six values of its standard
// configuration as the request gives them (no range check of its own; the
// daemon refuses what it cannot apply).
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTCONFIGURE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTCONFIGURE_H

#include "protocol/client/TConfigureData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TRequestConfigure : public ABaseFunctionHashCommand<TRequestConfigure> {
public:
    static const int CommandId = 5;

    void SetFrequency(const char *text, int length);
    void SetMode(const char *text, int length);
    void SetChannel(const char *text, int length);
    void SetWindowing(const char *text, int length);
    void SetVoltage(const char *text, int length);
    void SetFlaggingMask(const char *text, int length);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TConfigureData Configuration;
};

template <>
const TFunctionHashTable<TRequestConfigure>::TEntry TFunctionHashTable<TRequestConfigure>::Table[];

#endif
