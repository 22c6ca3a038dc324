#include "protocol/server/xml/commands/TSecurityDatabaseCommand.h"

#include <cstring>

#include "database/optimized_sqlite/ISecurityDatabase.h"

template <>
const TFunctionHashTable<TSecurityDatabaseCommand>::TEntry TFunctionHashTable<TSecurityDatabaseCommand>::Table[] = {
    {"/command/description", &TSecurityDatabaseCommand::SetDescription},
    {"/command/data", &TSecurityDatabaseCommand::AppendSql},
    {nullptr, nullptr},
};

bool TSecurityDatabaseCommand::HasExplicitGrant(IExecutionContext *context)
{
    // The family's check already found the user and its rights; under
    // "Deny/Allow" it passes anyone without a refusal row, which is no grant.
    std::string policy;
    return std::strcmp(context->GetUser(), "anonymous") != 0 &&
           SecurityDatabase->GetDataValue("DefaultPolicy", policy) && policy == "Allow/Deny";
}

bool TSecurityDatabaseCommand::Perform(IExecutionContext *context)
{
    if (!HasExplicitGrant(context)) {
        TRightsCheck::WriteRefusal(context, CommandId);
        return false;
    }
    const bool ok = SecurityDatabase->ExecuteCommand(Sql.c_str());
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 6, FailureText));
    return ok;
}
