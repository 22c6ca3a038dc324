// Fills the action table from the actions file "administer.xml": one entry
// per action element under the root "administer", in file order; anything
// else in the document is ignored. Values are taken verbatim.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADMINISTERCONFIGURATIONPARSER_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TADMINISTERCONFIGURATIONPARSER_H

#include <vector>

#include "core/TFunctionHashTable.h"
#include "protocol/client/devices/TAdministerAction.h"

class TAdministerConfigurationParser {
public:
    explicit TAdministerConfigurationParser(std::vector<TAdministerAction> &table) : Table(table) {}

    void StartAction(const char *, int);
    void SetBackground(const char *text, int length);
    void SetName(const char *text, int length);
    void SetCommand(const char *text, int length);
    void SetOutput(const char *text, int length);
    void StartParameter(const char *, int);
    void SetParameter(const char *text, int length);

private:
    // The entry of the current action, made (with any skipped ones) when
    // the table is still shorter.
    TAdministerAction &Current();

    int ActionIndex = -1;
    int ParameterIndex = -1;
    std::vector<TAdministerAction> &Table;
};

template <>
const TFunctionHashTable<TAdministerConfigurationParser>::TEntry
    TFunctionHashTable<TAdministerConfigurationParser>::Table[];

#endif
