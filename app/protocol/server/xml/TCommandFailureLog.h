// The error line for a command whose work threw: the reply only says that
// it failed, the reason goes to the command set's log.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TCOMMANDFAILURELOG_H
#define CV2APP_PROTOCOL_SERVER_XML_TCOMMANDFAILURELOG_H

#include <exception>

class TCommandFailureLog {
public:
    static constexpr const char *LoggerName = "cv2app.protocol.server.xml.commands.command_set";
    static void Write(int command, const std::exception &error);
};

#endif
