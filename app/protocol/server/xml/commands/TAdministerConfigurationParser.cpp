/*
 * Builds the action table from parse events. The start of an action or parameter moves an index,
 * and the setters that follow write into the entry at that index, creating it on demand. The
 * entries live in the caller's vector, so they remain after the parser object is gone.
 */
#include "protocol/server/xml/commands/TAdministerConfigurationParser.h"

template <>
const TFunctionHashTable<TAdministerConfigurationParser>::TEntry
    TFunctionHashTable<TAdministerConfigurationParser>::Table[] = {
        {"/administer/action^", &TAdministerConfigurationParser::StartAction},
        {"/administer/action@background", &TAdministerConfigurationParser::SetBackground},
        {"/administer/action/name", &TAdministerConfigurationParser::SetName},
        {"/administer/action/command", &TAdministerConfigurationParser::SetCommand},
        {"/administer/action/output", &TAdministerConfigurationParser::SetOutput},
        {"/administer/action/parameter^", &TAdministerConfigurationParser::StartParameter},
        {"/administer/action/parameter", &TAdministerConfigurationParser::SetParameter},
        {nullptr, nullptr},
};

// Needs a StartAction before it, as the index begins at -1. The reference holds only until the
// table grows.
TAdministerAction &TAdministerConfigurationParser::Current()
{
    if (Table.size() <= static_cast<std::size_t>(ActionIndex))
        Table.resize(static_cast<std::size_t>(ActionIndex) + 1);
    return Table[static_cast<std::size_t>(ActionIndex)];
}

// Moves on without making an entry; an action with no background attribute keeps the value a new
// entry starts with.
void TAdministerConfigurationParser::StartAction(const char *, int)
{
    ++ActionIndex;
    ParameterIndex = -1;
}

void TAdministerConfigurationParser::SetBackground(const char *text, int length)
{
    Current().Background = std::string(text, length) == "yes" ? TAdministerAction::BackgroundYes
                                                               : TAdministerAction::BackgroundNo;
}

void TAdministerConfigurationParser::SetName(const char *text, int length)
{
    Current().Name.assign(text, length);
}

void TAdministerConfigurationParser::SetCommand(const char *text, int length)
{
    Current().Command.assign(text, length);
}

void TAdministerConfigurationParser::SetOutput(const char *text, int length)
{
    Current().OutputFile.assign(text, length);
}

void TAdministerConfigurationParser::StartParameter(const char *, int)
{
    ++ParameterIndex;
}

// Fills up skipped places: with text only in the first and third parameter, the list becomes three
// long with an empty second.
void TAdministerConfigurationParser::SetParameter(const char *text, int length)
{
    std::vector<std::string> &parameters = Current().Parameters;
    if (parameters.size() <= static_cast<std::size_t>(ParameterIndex))
        parameters.resize(static_cast<std::size_t>(ParameterIndex) + 1);
    parameters[static_cast<std::size_t>(ParameterIndex)].assign(text, length);
}
