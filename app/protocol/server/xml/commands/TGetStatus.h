// get_status: the recorder's health in one reply, from three independent
// sources (the transient board, the daemon, the application's resource
// manager); the command fails only when none of them answered.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETSTATUS_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETSTATUS_H

#include <functional>
#include <memory>
#include <sstream>

#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TTransientStatus.h"
#include "protocol/client/devices/ITransient.h"
#include "protocol/server/xml/ABaseFunctionHashCommand.h"

class TGetStatus : public ABaseFunctionHashCommand<TGetStatus> {
public:
    static const int CommandId = 7;
    using TTransientFactory = std::function<ITransient *()>;

    // The board client of every get_status; null restores the real board.
    static void SetTransientFactory(TTransientFactory factory);

protected:
    bool Process(IExecutionContext *context, int &code, std::string &text) override;
    void WriteReply(IExecutionContext *context, std::ostream &reply) override;
    int GetCommandId() const override { return CommandId; }

private:
    TIECDaemonStatus DaemonStatus;
    TTransientStatus TransientStatus;
    std::ostringstream ApplicationStatus;
    bool ApplicationStatusRead = false;
    bool DaemonStatusRead = false;
    bool TransientStatusRead = false;
};

template <>
const TFunctionHashTable<TGetStatus>::TEntry TFunctionHashTable<TGetStatus>::Table[];

#endif
