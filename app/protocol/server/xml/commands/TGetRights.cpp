/*
 * Reads a user's rights from the security database as flat rows of command description, capability
 * and command identifier, and folds them into nested XML. Neighbouring rows with the same
 * description become one right element with a capability for each row. The reply is built as one
 * string and written once, on failure too.
 */
#include "protocol/server/xml/commands/TGetRights.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/server/xml/commands/TRightIdentifier.h"

template <>
const TFunctionHashTable<TGetRights>::TEntry TFunctionHashTable<TGetRights>::Table[] = {
    {"/command/description", &TGetRights::SetDescription},
    {"/command/user", &TGetRights::SetUser},
    {nullptr, nullptr},
};

bool TGetRights::Perform(IExecutionContext *context)
{
    Rights.clear();
    const bool ok = SecurityDatabase->GetRights(UserName.c_str(), Rights);
    // The loops below index columns 0 to 2 without a test, so short rows are filled up with empty
    // texts first.
    for (auto &row : Rights)
        if (row.size() < 3)
            row.resize(3);
    std::string reply = TCommandReply::Head(TypeName());
    // Rows collected before a lookup failed are not shown; the failure element replaces them.
    if (ok && !Rights.empty()) {
        reply += "      <success/>\n";
        // Rows come ordered by command description: one right per run.
        int right = 0;
        for (std::size_t first = 0; first < Rights.size(); ++right) {
            reply += "      <right id='" + std::to_string(right) + "'>\n        <name>" +
                     XmlEscaped(Rights[first][0]) + "</name>\n        <command>" +
                     XmlEscaped(TRightIdentifier::Shown(Rights[first][2])) + "</command>\n";
            // Starts at first, so at least one row is taken and first moves on. With two rows for
            // X and one for Y, right 0 gets capabilities 0 and 1, and right 1 gets capability 0.
            std::size_t row = first;
            for (int j = 0; row < Rights.size() && Rights[row][0] == Rights[first][0]; ++row, ++j)
                reply += "        <capability id='" + std::to_string(j) + "'>" +
                         XmlEscaped(TRightIdentifier::Shown(Rights[row][1])) + "</capability>\n";
            reply += "      </right>\n";
            first = row;
        }
    } else {
        reply += TCommandReply::Failure(6, ok ? "" : "Unable to retrieve user rights");
    }
    reply += TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply);
    return ok;
}
