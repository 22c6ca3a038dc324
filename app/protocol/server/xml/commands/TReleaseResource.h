// release_resource: gives capabilities and triggers back to the daemon,
// after the "client" handler has dropped the handlees that serve them.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRELEASERESOURCE_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TRELEASERESOURCE_H

#include <vector>

#include "protocol/server/xml/commands/AIECDCommand.h"

class TReleaseResource : public AIECDCommand {
public:
    static const int CommandId = 14;
    static const char *const RESOURCE;
    static const char *const ATTRIBUTE_ID;
    static const char *const COMMAND;

    static ICommand *NewInstance(ISaxParserConsumer *&consumer);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
    bool Execute(IExecutionContext *context) override;

    void SetCurrentIndex(int index) { CurrentIndex = index; }
    // At the current index, the list grown to it (zero-filled) first.
    void SetResourceId(int id);

private:
    std::vector<int> ResourceIds;
    int CurrentIndex = 0;
};

#endif
