// read_daemon_configuration: the daemon's run flag, as the daemon reports it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREADDAEMONCONFIGURATION_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREADDAEMONCONFIGURATION_H

#include <memory>

#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TReadDaemonConfiguration : public ABaseFunctionHashCommand<TReadDaemonConfiguration> {
public:
    static const int CommandId = 49;

    // Creates the daemon client together with the command, so that it is there when Process runs.
    TReadDaemonConfiguration();

protected:
    // On failure it sets both the code and the text; on success it leaves both untouched.
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    // Filled by Process and read by WriteReply.
    TDaemonFlags Flags;
    // Owned by the command and released with it; Process needs it for the read and then for the
    // error text.
    std::unique_ptr<IIECDaemon> Daemon;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TReadDaemonConfiguration>::TEntry TFunctionHashTable<TReadDaemonConfiguration>::Table[];

#endif
