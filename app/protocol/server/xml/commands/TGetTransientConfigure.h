// get_transient_configure: the transient board's configuration as the
// daemon holds it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRANSIENTCONFIGURE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRANSIENTCONFIGURE_H

#include "protocol/server/xml/AIECDFunctionHashCommand.h"

// Perform reads through the Daemon client that the base class provides, writes a reply whether or
// not the read worked, and returns the outcome of the read.
class TGetTransientConfigure : public AIECDFunctionHashCommand<TGetTransientConfigure> {
public:
    static const int CommandId = 12;

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }
};

// Declared here so that other sources use the table defined with the handlers.
template <>
const TFunctionHashTable<TGetTransientConfigure>::TEntry TFunctionHashTable<TGetTransientConfigure>::Table[];

#endif
