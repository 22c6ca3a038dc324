#include "protocol/server/xml/commands/TSecurityDatabaseCommand.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"

template <>
const TFunctionHashTable<TSecurityDatabaseCommand>::TEntry TFunctionHashTable<TSecurityDatabaseCommand>::Table[] = {
    {"/command/description", &TSecurityDatabaseCommand::SetDescription},
    {"/command/data", &TSecurityDatabaseCommand::AppendSql},
    {nullptr, nullptr},
};

bool TSecurityDatabaseCommand::Perform(IExecutionContext *context)
{
    // The family's check passed; under "Deny/Allow" it passes anyone
    // without a refusal row, which is no grant.
    if (!TRightsCheck::ExplicitGrant(SecurityDatabase, context)) {
        TRightsCheck::WriteRefusal(context, CommandId);
        return false;
    }
    const bool ok = SecurityDatabase->ExecuteCommand(Sql.c_str());
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 6, FailureText));
    return ok;
}
