#include "protocol/server/xml/TRightsCheck.h"

#include <cstring>
#include <string>

#include "core/IResponse.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommand.h"
#include "protocol/server/xml/TCommandReply.h"

static std::string RefusalText(const char *user)
{
    return std::string("User ") + user + " has no right to perform requested action, or " + user +
           "'s secret is invalid.";
}

void TRightsCheck::WriteRefusal(IExecutionContext *context, int command)
{
    context->GetResponseInterface()->Write(
        TCommandReply::Refusal(TCommand::CommandName(command), RefusalText(context->GetUser())));
}

bool TRightsCheck::ExplicitGrant(ISecurityDatabase *database, IExecutionContext *context)
{
    std::string policy;
    return database != nullptr && std::strcmp(context->GetUser(), "anonymous") != 0 &&
           database->GetDataValue("DefaultPolicy", policy) && policy == "Allow/Deny";
}

bool TRightsCheck::Authorize(ISecurityDatabase *database, IExecutionContext *context, int command, int capability,
                             bool writeFailure)
{
    std::string message;
    const char *user = context->GetUser();
    bool allowed = false;
    if (database == nullptr)
        // Without a security database nobody is known: refuse, never pass.
        message = RefusalText(user);
    else if (context->IsUserTrusted())
        allowed = database->CheckRights(user, command, capability, message);
    else
        allowed = database->CheckAccess(user, context->GetSecret(), command, capability, message);
    if (!allowed && writeFailure)
        context->GetResponseInterface()->Write(TCommandReply::Refusal(TCommand::CommandName(command), message));
    return allowed;
}
