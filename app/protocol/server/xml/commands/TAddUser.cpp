/*
 * Gathers name, secret and description from the request, checks the first two and adds the user to
 * the security database, answering with success or the first reason for refusal.
 */
#include "protocol/server/xml/commands/TAddUser.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/commands/TUserSecretRule.h"

template <>
const TFunctionHashTable<TAddUser>::TEntry TFunctionHashTable<TAddUser>::Table[] = {
    {"/command/description", &TAddUser::SetDescription},
    {"/command/user", &TAddUser::SetUser},
    {"/command/secret", &TAddUser::SetSecret},
    {nullptr, nullptr},
};

bool TAddUser::Perform(IExecutionContext *context)
{
    std::string message;
    bool ok = false;
    // The first failing test sets the message. The database is reached only when both checks pass,
    // and ok can turn true only there.
    if (UserName.empty())
        message = "User was not specified";
    else if (!TUserSecretRule::Acceptable(UserName, Secret))
        message = TUserSecretRule::Refusal;
    else if (!(ok = SecurityDatabase->AddUser(UserName.c_str(), Secret.c_str(), Description.c_str())))
        message = "Unable to add user";
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 4, message));
    return ok;
}
