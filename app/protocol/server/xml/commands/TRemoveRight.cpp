/*
 * Withdraws one right of a user unless a broader right still grants it. The setters store user,
 * capability and command; Perform asks CoveredByWildcard first and calls the database's removal
 * only if nothing covers the right.
 */
#include "protocol/server/xml/commands/TRemoveRight.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TGeneralRowProcessor.h"

template <>
const TFunctionHashTable<TRemoveRight>::TEntry TFunctionHashTable<TRemoveRight>::Table[] = {
    {"/command/description", &TRemoveRight::SetDescription},
    {"/command/user", &TRemoveRight::SetUser},
    {"/command/capability", &TRemoveRight::SetCapability},
    {"/command/command", &TRemoveRight::SetCommand},
    {nullptr, nullptr},
};

bool TRemoveRight::Perform(IExecutionContext *context)
{
    std::string message;
    bool ok = false;
    bool covered = false;
    // The conditions run left to right, so RemoveRight is reached only with a user name, readable
    // rights and no cover. Each of the other three failures gives the same message.
    if (UserName.empty())
        message = "User not specified";
    else if (!CoveredByWildcard(covered) || covered ||
             !(ok = SecurityDatabase->RemoveRight(UserName.c_str(), Capability, Command)))
        message = "Remove Right command failed";
    context->GetResponseInterface()->Write(TCommandReply::Outcome(TypeName(), ok, 4, message));
    return ok;
}

bool TRemoveRight::CoveredByWildcard(bool &covered)
{
    covered = false;
    // Nothing is broader than a double wildcard, so the rights need not be read.
    if (Command == TRightIdentifier::Wildcard && Capability == TRightIdentifier::Wildcard)
        return true;
    TTextRows rights;
    if (!SecurityDatabase->GetRights(UserName.c_str(), rights))
        return false;
    const std::string wildcard = std::to_string(TRightIdentifier::Wildcard);
    const std::string command = std::to_string(Command);
    const std::string capability = std::to_string(Capability);
    // Rows: command description, capability identifier, command identifier.
    for (const auto &row : rights) {
        // The right itself is passed over; otherwise a wildcard right would count as its own cover
        // and could not be removed.
        if (row.size() < 3 || (row[1] == capability && row[2] == command))
            continue;
        const bool wildCommand = row[2] == wildcard;
        const bool wildCapability = row[1] == wildcard;
        // For capability 7 and command 20, a row with wildcard capability and command 20 covers,
        // but one with wildcard capability and command 21 does not.
        if ((wildCommand || wildCapability) && (wildCommand || row[2] == command) &&
            (wildCapability || row[1] == capability))
            covered = true;
    }
    return true;
}
