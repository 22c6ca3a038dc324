// get_trigger: the registration of one trigger in the daemon, by id or by
// cursor, with the settings of its type.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRIGGER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETTRIGGER_H

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/server/xml/commands/AIECDCommand.h"

class TGetTrigger : public AIECDCommand {
public:
    static const int CommandId = 13;
    static const char *const ACCESS_METHOD;
    static const char *const TRIGGER_HANDLE;

    static ICommand *NewInstance(ISaxParserConsumer *&consumer);

    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override;
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override;
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}
    bool Execute(IExecutionContext *context) override;

    void SetAccessMethod(int value) { AccessMethod = value; }
    void SetTriggerHandle(int value) { TriggerHandle = value; }

    // The compound expression as text: every operator and operand followed
    // by one blank.
    static std::string CombineText(const std::vector<int32_t> &operands);

private:
    int AccessMethod = 4;
    int TriggerHandle = -1;
};

#endif
