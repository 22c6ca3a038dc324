// One command of a command set: filled while the document is parsed, run
// once afterwards. Deleting it releases everything it owns, its SAX
// consumer included.
#ifndef CV2APP_PROTOCOL_SERVER_XML_ICOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_ICOMMAND_H

#include <string>

class IExecutionContext;

class ICommand {
public:
    virtual ~ICommand() = default;
    // Writes the command's element of the reply; false stops the command set.
    virtual bool Execute(IExecutionContext *context) = 0;
    virtual const std::string &GetDescription() const = 0;
};

#endif
