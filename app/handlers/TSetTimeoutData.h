// Installs, re-times or removes the handler's timeout handlee (the handler's
// timeout rules). The handlee is never owned by the command: a refused one
// stays with the sender.
#ifndef CV2APP_HANDLERS_TSETTIMEOUTDATA_H
#define CV2APP_HANDLERS_TSETTIMEOUTDATA_H

#include "handlers/IHandlerCommand.h"

class IHandlee;

class TSetTimeoutData : public IHandlerCommand {
public:
    TSetTimeoutData(IHandlee *handlee, int timeout) : Handlee(handlee), Timeout(timeout) {}

    bool Execute(IHandler *handler) override;

private:
    IHandlee *Handlee;
    int Timeout;
};

#endif
