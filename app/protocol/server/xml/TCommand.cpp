#include "protocol/server/xml/TCommand.h"

#include <cstring>

TCommand::TFactory TCommand::GetNewInstance(const char *name) const
{
    for (const TRow &row : CommandTable)
        if (row.name == name)
            return row.factory;
    return CommandTable[0].factory;
}

const char *TCommand::GetCommandName(int id) const
{
    return CommandName(id);
}

const char *TCommand::CommandName(int id)
{
    for (const TRow &row : CommandTable)
        if (row.id == id)
            return row.name.c_str();
    // Only ids of the table are asked for; an unknown one reads as row 0.
    return CommandTable[0].name.c_str();
}
