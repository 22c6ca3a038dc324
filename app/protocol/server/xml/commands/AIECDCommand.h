// An ACommand that checks the user's right before it runs and talks to the
// measurement daemon over a connection of its own, opened with the command
// (the registry hands out a client whose every operation fails when the
// daemon cannot be reached) and closed with it.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_AIECDCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_AIECDCOMMAND_H

#include <string>

#include "protocol/server/xml/commands/ACommand.h"

class IExecutionContext;
class IIECDaemon;

class AIECDCommand : public ACommand {
public:
    // The highest position a list element may name: no request grows a
    // list past 256 entries.
    static const int MaximumIndex = 255;

    AIECDCommand();
    ~AIECDCommand() override;

    // The rights check; a refusal writes the refusal block when asked to.
    bool Authorize(IExecutionContext *context, int commandId, int capabilityId, bool writeFailure);

    // Reads a list position (0 to MaximumIndex) from an attribute value.
    static bool ReadIndex(const char *value, int &index);

protected:
    // Marks the request as unusable: Execute then answers with the failure
    // and sends nothing to the daemon.
    void SetMalformed(const std::string &reason);
    // True (and the failure reply written) when the request was unusable.
    bool AnswerMalformed(IExecutionContext *context, int commandId);

    IIECDaemon *Daemon;

private:
    std::string Malformed;
};

#endif
