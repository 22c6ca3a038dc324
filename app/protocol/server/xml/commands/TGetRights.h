// get_rights: the rights of a named user, one right element per command
// with the capabilities it is granted on. A user without rights gets an
// empty failure element, yet the command succeeds.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETRIGHTS_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETRIGHTS_H

#include <string>

#include "database/optimized_sqlite/TGeneralRowProcessor.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

class TGetRights : public AFunctionHashCommand<TGetRights> {
public:
    static const int CommandId = 31;

    void SetUser(const char *text, int length) { UserName.assign(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string UserName;
    TTextRows Rights;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TGetRights>::TEntry TFunctionHashTable<TGetRights>::Table[];

#endif
