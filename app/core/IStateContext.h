// The state of a document being parsed, handed with every SAX event: a
// consumer of part of a document finds the document level's consumer here.
#ifndef CV2APP_CORE_ISTATECONTEXT_H
#define CV2APP_CORE_ISTATECONTEXT_H

class ICommand;
class ISaxParserConsumer;

class IStateContext {
public:
    virtual ~IStateContext() = default;
    // The consumer of the document level (for a command set, the set itself).
    virtual ISaxParserConsumer *Instance() = 0;
    // The command created most recently, while its element is parsed.
    virtual ICommand *CurrentCommand() = 0;
    // That command as a consumer when it is its own consumer, else null.
    virtual ISaxParserConsumer *CommandInstance() = 0;
};

#endif
