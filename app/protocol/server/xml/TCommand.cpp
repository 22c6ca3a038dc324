/*
 * Searches the command table linearly: a name leads to a factory in a parallel array, which
 * Install fills by matching ids, and an id leads back to its name.
 */
#include "TCommand.h"

#include <cstring>

void TCommand::Install(const TFactoryRow *rows)
{
    // The list ends at a null factory; the inner loop starts at 2, so rows 0 and 1 get none here.
    for (const TFactoryRow *row = rows; row->factory != nullptr; ++row)
        for (int index = 2; index < RowCount; ++index)
            if (CommandTable[index].id == row->id)
                Factories[index] = row->factory;
}

TCommand::TFactory TCommand::GetNewInstance(const char *name) const
{
    for (int index = 0; index < RowCount; ++index)
        if (CommandTable[index].name == name)
            return Factories[index];
    return Factories[0];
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
