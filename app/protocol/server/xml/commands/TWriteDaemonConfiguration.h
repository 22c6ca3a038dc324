// write_daemon_configuration: sets or clears the daemon's run and reset
// flags. The word starts as the daemon reports it when the command is made
// (the daemon reports only the run flag), so a request changes only the
// flags it names.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TWRITEDAEMONCONFIGURATION_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TWRITEDAEMONCONFIGURATION_H

#include <memory>

#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TWriteDaemonConfiguration : public ABaseFunctionHashCommand<TWriteDaemonConfiguration> {
public:
    static const int CommandId = 48;

    TWriteDaemonConfiguration();

    // Only the exact text "yes" sets a flag; any other text clears it.
    void SetRun(const char *text, int length) { SetFlag(TDaemonFlags::Run, text, length); }
    void SetReset(const char *text, int length) { SetFlag(TDaemonFlags::Reset, text, length); }

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    void SetFlag(uint32_t mask, const char *text, int length);

    TDaemonFlags Flags;
    std::unique_ptr<IIECDaemon> Daemon;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TWriteDaemonConfiguration>::TEntry TFunctionHashTable<TWriteDaemonConfiguration>::Table[];

#endif
