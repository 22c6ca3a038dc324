// change_secret: gives an existing user a new secret (hashed by the
// database). Only "anonymous" may get an empty one.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TCHANGESECRET_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TCHANGESECRET_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TChangeSecret : public AFunctionHashCommand<TChangeSecret> {
public:
    static const int CommandId = 23;

    void SetUser(const char *text, int length) { UserName.assign(text, length); }
    void SetNewSecret(const char *text, int length) { NewSecret.assign(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string UserName;
    std::string NewSecret;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TChangeSecret>::TEntry TFunctionHashTable<TChangeSecret>::Table[];

#endif
