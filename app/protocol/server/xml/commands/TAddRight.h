// add_right: grants a user a command on a capability ("*" for every one).
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADDRIGHT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADDRIGHT_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"
#include "protocol/server/xml/commands/TRightIdentifier.h"

class TAddRight : public AFunctionHashCommand<TAddRight> {
public:
    static const int CommandId = 19;

    // Replaces the whole name on each call; nothing is checked until Perform hands it to the
    // database.
    void SetUser(const char *text, int length) { UserName.assign(text, length); }
    void SetCapability(const char *text, int length) { TRightIdentifier::Read(text, length, Capability); }
    void SetCommand(const char *text, int length) { TRightIdentifier::Read(text, length, Command); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string UserName;
    // Goes to the database as 0 when the request has no command element.
    int Command = 0;
    // Starts as the wildcard, so a request that leaves the capability out asks for the command on
    // every capability.
    int Capability = TRightIdentifier::Wildcard;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TAddRight>::TEntry TFunctionHashTable<TAddRight>::Table[];

#endif
