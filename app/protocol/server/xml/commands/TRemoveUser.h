// remove_user: deletes a user and its rights; an unknown name is no error.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVEUSER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TREMOVEUSER_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TRemoveUser : public AFunctionHashCommand<TRemoveUser> {
public:
    static const int CommandId = 22;

    void SetUser(const char *text, int length) { UserName.assign(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string UserName;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TRemoveUser>::TEntry TFunctionHashTable<TRemoveUser>::Table[];

#endif
