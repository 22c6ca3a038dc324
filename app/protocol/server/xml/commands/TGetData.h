// get_data: samples of registered capabilities straight from the daemon's
// ring buffers, one data entry per capability.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETDATA_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETDATA_H

#include <vector>

#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/server/xml/commands/AIECDCommand.h"

class TGetData : public AIECDCommand {
public:
    static const int CommandId = 8;
    static const char *const COMMAND;
    static const char *const DATA;
    static const char *const ATTRIBUTE_ID;

    static ICommand *NewInstance(ISaxParserConsumer *&consumer);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
    bool Execute(IExecutionContext *context) override;

    void SetCurrentData(int id) { CurrentData = id; }
    // Each on the entry at CurrentData, the list grown to it first.
    void SetCapabilityHandle(int value) { Current().CapabilityHandle = value; }
    void SetAccessMethod(int value) { Current().AccessMethodNext = value; }
    void SetSamplesCount(int value) { Current().SamplesToRead = value; }
    void SetSeconds(int value);
    void SetNanoseconds(int value);

private:
    TReadWriteSpecification &Current();
    TInterval &FirstInterval();

    std::vector<TReadWriteSpecification> Specifications;
    int CurrentData = 0;
};

#endif
