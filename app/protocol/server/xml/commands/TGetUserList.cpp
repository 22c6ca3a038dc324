/*
 * Reads the user rows from the security database, masks the second column and writes the whole
 * reply itself, for success and failure alike.
 */
#include "protocol/server/xml/commands/TGetUserList.h"

#include "database/optimized_sqlite/ISecurityDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"

template <>
const TFunctionHashTable<TGetUserList>::TEntry TFunctionHashTable<TGetUserList>::Table[] = {
    {"/command/description", &TGetUserList::SetDescription},
    {nullptr, nullptr},
};

bool TGetUserList::Perform(IExecutionContext *context)
{
    Users.clear();
    const bool ok = SecurityDatabase->GetUserList(Users);
    // Runs even after a failed query. A row with one column is widened to two, so that the indexes
    // 0 and 1 used below exist: {"x"} becomes {"x", "******"}.
    for (auto &row : Users) {
        if (row.size() < 2)
            row.resize(2);
        row[1] = "******";
    }
    std::string reply = TCommandReply::Head(TypeName());
    if (ok) {
        reply += "      <success/>\n";
        // Only the name is escaped, as the mask holds no XML character.
        for (std::size_t i = 0; i < Users.size(); ++i)
            reply += "      <user id='" + std::to_string(i) + "'>\n        <name>" + XmlEscaped(Users[i][0]) +
                     "</name>\n        <secret>" + Users[i][1] + "</secret>\n      </user>\n";
    } else {
        reply += TCommandReply::Failure(6, "Unable to retrieve list of users");
    }
    reply += TCommandReply::Tail();
    context->GetResponseInterface()->Write(reply);
    return ok;
}
