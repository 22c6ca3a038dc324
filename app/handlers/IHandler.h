// A named poll loop on a thread of its own. Other threads reach it only
// through ExecuteCommand (and the application through StopHandler); the
// other operations run on the handler thread alone.
#ifndef CV2APP_HANDLERS_IHANDLER_H
#define CV2APP_HANDLERS_IHANDLER_H

class IHandlee;
class IHandleeSelectionArbiter;
class IHandlerCommand;

class IHandler {
public:
    virtual ~IHandler() = default;
    // The thread body: runs until told to exit.
    virtual void StartHandler(void *unused) = 0;
    // From another thread: ends the loop and waits for it; true on success.
    // Later commands are refused.
    virtual bool StopHandler() = 0;
    // Runs the command on the handler thread (at once when called there) and
    // returns its result; false when the handler has stopped.
    virtual bool ExecuteCommand(IHandlerCommand *command) = 0;
    // Handler thread only (otherwise a fatal line and false).
    virtual bool Accept(IHandlerCommand *command) = 0;
    virtual bool AddHandlee(IHandlee *handlee) = 0;
    // The first handlee holding the id drops it, and is deleted when that
    // leaves it without ids; true when an id was dropped.
    virtual bool RemoveHandlee(int id) = 0;
    // Installs, re-times or removes the timeout handlee.
    virtual bool SetTimeoutData(IHandlee *handlee, int timeout) = 0;
    virtual bool SelectHandlee(IHandleeSelectionArbiter *arbiter) = 0;
};

#endif
