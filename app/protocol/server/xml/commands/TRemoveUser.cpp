/*
 * Deletes the user whose name the table's handlers stored; Perform refuses an empty name before it
 * touches the database, and writes a reply whether the removal worked or not.
 */
#include "protocol/server/xml/commands/TRemoveUser.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"

template <>
const TFunctionHashTable<TRemoveUser>::TEntry TFunctionHashTable<TRemoveUser>::Table[] = {
    {"/command/description", &TRemoveUser::SetDescription},
    {"/command/user", &TRemoveUser::SetUser},
    {nullptr, nullptr},
};

bool TRemoveUser::Perform(IExecutionContext *context)
{
    std::string message;
    bool ok = false;
    if (UserName.empty())
        message = "User not specified";
    else if (!(ok = SecurityDatabase->RemoveUser(UserName.c_str())))
        message = "Unable to remove user";
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 4, message));
    return ok;
}
