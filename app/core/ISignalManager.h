// Lets one thread take a signal asynchronously while every other thread
// keeps it blocked.
#ifndef CV2APP_CORE_ISIGNALMANAGER_H
#define CV2APP_CORE_ISIGNALMANAGER_H

class ISignalHandler;

class ISignalManager {
public:
    virtual ~ISignalManager() = default;
    // Unblocks the signal in the calling thread and installs an action that
    // passes each delivery to the handler (not owned). False for a number
    // outside 0..255 or one already registered.
    virtual bool RegisterHandler(int signalNumber, ISignalHandler *handler) = 0;
    // Puts back the previous action and the calling thread's previous mask.
    virtual bool UnregisterHandler(int signalNumber) = 0;
};

#endif
