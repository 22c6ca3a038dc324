// get_capability: the registration of one capability in the daemon, by id
// or by cursor.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITY_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETCAPABILITY_H

#include "protocol/server/xml/commands/AIECDCommand.h"

// Holds the two numbers between parsing and Execute. An element that is absent from the request
// leaves its default in place, so Execute then passes 4 as the access method or -1 as the handle
// to the daemon.
class TGetCapability : public AIECDCommand {
public:
    static const int CommandId = 10;
    static const char *const ACCESS_METHOD;
    static const char *const CAPABILITY_HANDLE;

    // The consumer parameter is an output: it receives the new command itself.
    static ICommand *NewInstance(ISaxParserConsumer *&consumer);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
    bool Execute(IExecutionContext *context) override;

    void SetAccessMethod(int value) { AccessMethod = value; }
    void SetCapabilityHandle(int value) { CapabilityHandle = value; }

private:
    int AccessMethod = 4;
    int CapabilityHandle = -1;
};

#endif
