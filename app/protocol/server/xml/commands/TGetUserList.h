// get_user_list: the names of all users; the stored secrets never leave
// the command (each shows as "******").
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETUSERLIST_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETUSERLIST_H

#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

class TGetUserList : public AFunctionHashCommand<TGetUserList> {
public:
    static const int CommandId = 30;

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    TTextRows Users;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TGetUserList>::TEntry TFunctionHashTable<TGetUserList>::Table[];

#endif
