// add_user: stores a new user with a secret (hashed by the database) and
// a description. Only "anonymous" may have an empty secret.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADDUSER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADDUSER_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TAddUser : public AFunctionHashCommand<TAddUser> {
public:
    static const int CommandId = 21;

    void SetUser(const char *text, int length) { UserName.assign(text, length); }
    void SetSecret(const char *text, int length) { Secret.assign(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string UserName;
    std::string Secret;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TAddUser>::TEntry TFunctionHashTable<TAddUser>::Table[];

#endif
