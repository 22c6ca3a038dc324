/*
 * Collects a user, a capability and a command from the request's elements through the path table,
 * then asks the security database to store the right and answers with the outcome.
 */
#include "protocol/server/xml/commands/TAddRight.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"

template <>
const TFunctionHashTable<TAddRight>::TEntry TFunctionHashTable<TAddRight>::Table[] = {
    {"/command/description", &TAddRight::SetDescription},
    {"/command/user", &TAddRight::SetUser},
    {"/command/capability", &TAddRight::SetCapability},
    {"/command/command", &TAddRight::SetCommand},
    {nullptr, nullptr},
};

bool TAddRight::Perform(IExecutionContext *context)
{
    // An empty or unknown user makes the database refuse.
    const bool ok = SecurityDatabase->AddRight(UserName.c_str(), Capability, Command);
    // Written on refusal too, so the client gets an answer either way.
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 4, "Add Right command failed"));
    return ok;
}
