// The vocabulary of XML commands: each row gives a command type name (the
// `type` attribute of a `command` element) its id. The factories that make
// the commands with their element consumers live above this table (they
// need the databases that use its names) and are installed into a table
// object; a row without a factory is an unknown command. Ids 32 and 43
// are unused.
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
    };

    struct TFactoryRow {
        int id;
        TFactory factory;
    };

    static const int RowCount = 50;
    static const int WildcardId = 1;
    static const TRow CommandTable[RowCount];

    // Enters the factories of the rows, up to one with a null factory.
    // Done once, before the table is used by more than one thread.
    void Install(const TFactoryRow *rows);

    // Null for an unknown name, for "invalid" and "wildcard", and for a
    // row whose factory is not installed.
    TFactory GetNewInstance(const char *name) const;
    // The id must be one of the table's ids.
    const char *GetCommandName(int id) const;
    static const char *CommandName(int id);

private:
    // By row index; rows 0 and 1 never get one.
    TFactory Factories[RowCount] = {};
};

#endif
