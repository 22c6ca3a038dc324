// Called in signal context in the thread that receives the signal: only
// async-signal-safe work (counting, posting a semaphore).
#ifndef CV2APP_CORE_ISIGNALHANDLER_H
#define CV2APP_CORE_ISIGNALHANDLER_H

class TSignalInformation;

class ISignalHandler {
public:
    virtual ~ISignalHandler() = default;
    virtual void Handle(TSignalInformation *information) = 0;
};

#endif
