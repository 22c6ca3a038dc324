// request_transient_configure: the transient board's sample-rate code and
// one offset and one scale per board channel, sent to the daemon.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTTRANSIENTCONFIGURE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREQUESTTRANSIENTCONFIGURE_H

#include <string>

#include "protocol/client/TTransientConfigurationData.h"
#include "protocol/server/xml/AIECDFunctionHashCommand.h"

class TRequestTransientConfigure : public AIECDFunctionHashCommand<TRequestTransientConfigure> {
public:
    static const int CommandId = 6;

    void SetOffsetIndex(const char *text, int length);
    void SetScaleIndex(const char *text, int length);
    void SetOffset(const char *text, int length);
    void SetScale(const char *text, int length);
    void SetSampleRate(const char *text, int length);

    const TTransientConfigurationData &GetConfiguration() const { return Configuration; }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    int CurrentScale = 0;
    int CurrentOffset = 0;
    TTransientConfigurationData Configuration;
    // A bad index of the request: the command fails before the daemon hears of it.
    std::string Fault;
};

template <>
const TFunctionHashTable<TRequestTransientConfigure>::TEntry TFunctionHashTable<TRequestTransientConfigure>::Table[];

#endif
