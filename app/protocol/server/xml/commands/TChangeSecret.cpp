/*
 * Takes a user name and a new secret from the request, checks both and lets the security database
 * replace the secret, then writes the outcome.
 */
#include "protocol/server/xml/commands/TChangeSecret.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/commands/TUserSecretRule.h"

template <>
const TFunctionHashTable<TChangeSecret>::TEntry TFunctionHashTable<TChangeSecret>::Table[] = {
    {"/command/description", &TChangeSecret::SetDescription},
    {"/command/user", &TChangeSecret::SetUser},
    {"/command/new_secret", &TChangeSecret::SetNewSecret},
    {nullptr, nullptr},
};

bool TChangeSecret::Perform(IExecutionContext *context)
{
    std::string message;
    bool ok = false;
    // The database is called only if the first two tests pass; its refusal gives no cause, so the
    // message can only suggest an unknown user.
    if (UserName.empty())
        message = "User was not specified";
    else if (!TUserSecretRule::Acceptable(UserName, NewSecret))
        message = TUserSecretRule::Refusal;
    else if (!(ok = SecurityDatabase->ChangeSecret(UserName.c_str(), NewSecret.c_str())))
        message = "Unable to change secret, does user exist?";
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 4, message));
    return ok;
}
