// The vocabulary of XML commands: each row gives a command type name (the
// `type` attribute of a `command` element) its id and the factory that
// makes the command with its element consumer. Ids 32 and 43 are unused.
// Row 0 ("invalid") is what a name lookup finds when nothing matches; row 1
// ("wildcard") exists for the rights, where command id 1 matches every
// command. Built during static initialisation and read-only afterwards.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_TCOMMAND_H

#include <string>

class ICommand;
class ISaxParserConsumer;

class TCommand {
public:
    // Makes a command the caller owns; the consumer belongs to the command.
    typedef ICommand *(*TFactory)(ISaxParserConsumer *&consumer);

    struct TRow {
        int id;
        std::string name;
        TFactory factory;
    };

    static const int RowCount = 50;
    static const int WildcardId = 1;
    static const TRow CommandTable[RowCount];

    // Null for an unknown name and for "invalid" and "wildcard".
    TFactory GetNewInstance(const char *name) const;
    // The id must be one of the table's ids.
    const char *GetCommandName(int id) const;
    static const char *CommandName(int id);
};

#endif
