// security_database_command: an SQL text of the PC run against the security
// database, all of it or nothing. Since the text can rewrite every user and
// right, it runs only on an explicit grant: the policy "Allow/Deny" with a
// right of the user for this command (or every command), never for
// "anonymous". The text appears in no reply and no log line.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSECURITYDATABASECOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSECURITYDATABASECOMMAND_H

#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TSecurityDatabaseCommand : public AFunctionHashCommand<TSecurityDatabaseCommand> {
public:
    static const int CommandId = 18;
    static constexpr const char *FailureText = "Security database command failed, bad data";

    // The parser may report the text in several runs (character
    // references): they are joined.
    void AppendSql(const char *text, int length) { Sql.append(text, length); }

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }

private:
    std::string Sql;
};

// The element paths, defined with the handlers.
template <>
const TFunctionHashTable<TSecurityDatabaseCommand>::TEntry TFunctionHashTable<TSecurityDatabaseCommand>::Table[];

#endif
