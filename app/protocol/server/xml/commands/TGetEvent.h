// get_event: one trigger event from the daemon per data entry, by cursor,
// by event id or by time. The daemon deletes every event read here.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETEVENT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETEVENT_H

#include <vector>

#include "protocol/server/xml/commands/AIECDCommand.h"

class TGetEvent : public AIECDCommand {
public:
    static const int CommandId = 9;
    static const char *const DATA;
    static const char *const ATTRIBUTE_ID;

    class TEntry {
    public:
        int AccessMethod = 0;
        int EventHandle = 0;
        int Seconds = 0;
        int Nanoseconds = 0;
    };

    static ICommand *NewInstance(ISaxParserConsumer *&consumer);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
    bool Execute(IExecutionContext *context) override;

    void SetCurrentIndex(int index) { CurrentIndex = index; }
    // Each on the entry at the current index, the list grown to it first.
    void SetAccessMethod(int value) { Current().AccessMethod = value; }
    void SetEventHandle(int value) { Current().EventHandle = value; }
    void SetSeconds(int value) { Current().Seconds = value; }
    void SetNanoseconds(int value) { Current().Nanoseconds = value; }

private:
    TEntry &Current();

    std::vector<TEntry> Entries;
    int CurrentIndex = 0;
};

#endif
