// Runs one line through "/bin/sh -c" and waits for the shell. Unlike
// system() it leaves the process's signal handling alone while it waits,
// and the shell starts with default signal handling, nothing blocked, and
// none of the caller's descriptors beyond standard input, output and error.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSHELLCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TSHELLCOMMAND_H

#include <string>
#include <vector>

class TShellCommand {
public:
    // The wait status of the shell, -1 when it could not be started or
    // waited for. environment: extra "NAME=value" entries.
    static int Run(const std::string &line, const std::vector<std::string> &environment = {});
};

#endif
