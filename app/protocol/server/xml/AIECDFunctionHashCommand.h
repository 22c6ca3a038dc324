// A command of the AFunctionHashCommand family that talks to the
// measurement daemon over a client of its own, opened with the command
// (the registry hands out a client whose every operation fails when the
// daemon cannot be reached).
#ifndef CV2APP_PROTOCOL_SERVER_XML_AIECDFUNCTIONHASHCOMMAND_H
#define CV2APP_PROTOCOL_SERVER_XML_AIECDFUNCTIONHASHCOMMAND_H

#include "protocol/client/IIECDaemon.h"
#include "protocol/server/xml/AFunctionHashCommand.h"

template <class T>
class AIECDFunctionHashCommand : public AFunctionHashCommand<T> {
public:
    AIECDFunctionHashCommand() : Daemon(TConfiguration::Instance()->CreateIECDaemon()) {}
    ~AIECDFunctionHashCommand() override { delete Daemon; }

protected:
    IIECDaemon *Daemon;
};

#endif
