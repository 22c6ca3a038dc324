/*
 * Decides whether a user may run a command and words the refusal. Authorize is the full check: it
 * authenticates the user unless the set is trusted, then asks the database for the right.
 * Authenticate also serves alone, as the early check during the parse, and reports each outcome to
 * the shared login throttle.
 */
#include "protocol/server/xml/TRightsCheck.h"

#include <cstring>
#include <string>

#include "TCommand.h"
#include "core/IResponse.h"
#include "core/TLog.h"
#include "core/TLoginThrottle.h"
#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "protocol/server/xml/IExecutionContext.h"
#include "protocol/server/xml/TCommandReply.h"

static const char *const Logger = "cv2app.protocol.server.xml.rights_check";

// The context must already have a response, as it is used without a test.
void TRightsCheck::WriteRefusal(IExecutionContext *context, int command)
{
    context->GetResponseInterface()->Write(
        TCommandReply::Refusal(TCommand::CommandName(command), RefusalText(context->GetUser())));
}

// Every condition must hold, so a missing database or a policy that cannot be read counts as no
// grant.
bool TRightsCheck::ExplicitGrant(ISecurityDatabase *database, IExecutionContext *context)
{
    std::string policy;
    return database != nullptr && std::strcmp(context->GetUser(), "anonymous") != 0 &&
           database->GetDataValue("DefaultPolicy", policy) && policy == "Allow/Deny";
}

bool TRightsCheck::Authenticate(ISecurityDatabase *database, IExecutionContext *context)
{
    // Returns before the throttle, so a missing database is not counted as a failed login.
    if (database == nullptr)
        return false;
    const char *user = context->GetUser();
    if (database->Authenticate(user, context->GetSecret())) {
        TLoginThrottle::Shared().Succeeded(user, context->GetPeerAddress());
        return true;
    }
    // A guess: answered late once it is one of many, without holding the
    // connection's worker (the response keeps the rest of the reply for
    // later).
    std::string line;
    const auto delay = TLoginThrottle::Shared().Failed(user, context->GetPeerAddress(), line);
    // The throttle fills the line only when there is something to log.
    if (!line.empty())
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) { out << line; });
    // During the parse the response may not be set yet; the failure is then counted but not
    // delayed.
    if (delay.count() > 0 && context->GetResponseInterface() != nullptr)
        context->GetResponseInterface()->Delay(static_cast<int>(delay.count()));
    return false;
}

// Returns plain text; TCommandReply::Refusal escapes the user name when it builds the block.
std::string TRightsCheck::RefusalText(const char *user)
{
    return std::string("User ") + user + " has no right to perform requested action, or " + user +
           "'s secret is invalid.";
}

bool TRightsCheck::Authorize(ISecurityDatabase *database, IExecutionContext *context, int command, int capability,
                             bool writeFailure)
{
    std::string message;
    const char *user = context->GetUser();
    // Starts as refused, so only a positive answer from CheckRights can allow the command.
    bool allowed = false;
    if (database == nullptr)
        // Without a security database nobody is known: refuse, never pass.
        message = RefusalText(user);
    else if (context->IsUserTrusted())
        allowed = database->CheckRights(user, command, capability, message);
    else if (Authenticate(database, context))
        allowed = database->CheckRights(user, command, capability, message);
    else
        message = RefusalText(user);
    // The message comes from CheckRights when the right was missing, otherwise from RefusalText. A
    // caller that passes false must report the refusal itself.
    if (!allowed && writeFailure)
        context->GetResponseInterface()->Write(TCommandReply::Refusal(TCommand::CommandName(command), message));
    return allowed;
}
