// remove_right: withdraws a right of a user. A right that a wildcard right
// of the user still covers is not removed: the request fails instead of
// reporting a withdrawal that changed nothing. Naming the wildcard right
// itself removes it; a right that does not exist is no error.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVERIGHT_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVERIGHT_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"
#include "protocol/server/xml/commands/TRightIdentifier.h"

class TRemoveRight : public AFunctionHashCommand<TRemoveRight> {
public:
    static const int CommandId = 20;

    void SetUser(const char *text, int length) { UserName.assign(text, length); }
    void SetCapability(const char *text, int length) { TRightIdentifier::Read(text, length, Capability); }
    void SetCommand(const char *text, int length) { TRightIdentifier::Read(text, length, Command); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    // False when the rights cannot be read.
    bool CoveredByWildcard(bool &covered);

    std::string UserName;
    int Command = 0;
    int Capability = TRightIdentifier::Wildcard;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TRemoveRight>::TEntry TFunctionHashTable<TRemoveRight>::Table[];

#endif
