// get_configure: the daemon's standard configuration, under the element
// names of request_configure so that a PC can send back what it read.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCONFIGURE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCONFIGURE_H

#include "protocol/client/TConfigureData.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TGetConfigure : public ABaseFunctionHashCommand<TGetConfigure> {
public:
    static const int CommandId = 11;

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TConfigureData Configuration;
};

template <>
const TFunctionHashTable<TGetConfigure>::TEntry TFunctionHashTable<TGetConfigure>::Table[];

#endif
