// One delivery of a signal, as the action function received it.
#ifndef CV2APP_CORE_TSIGNALINFORMATION_H
#define CV2APP_CORE_TSIGNALINFORMATION_H

#include <signal.h>

class TSignalInformation {
public:
    TSignalInformation(int signalNumber, siginfo_t *information, void *context)
        : SignalNumber(signalNumber), Information(information), Context(context)
    {
    }

    int SignalNumber;
    siginfo_t *Information;
    void *Context;
};

#endif
