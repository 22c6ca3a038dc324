// The frame shared by the transient configuration commands: unlike the
// numbered failures of other commands, a refusal is a failure element four
// blanks in without an id (the PC reads it so).
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TTRANSIENTCONFIGURATIONREPLY_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TTRANSIENTCONFIGURATIONREPLY_H

#include <string>

class TTransientConfigurationReply {
public:
    // The whole command element: head, the success lines or the failure
    // element with the escaped text, tail.
    static std::string Write(const std::string &type, bool success, const std::string &successLines,
                             const std::string &failureText);
};

#endif
