// A small order that a thread hands to a handler; Execute always runs on the
// handler thread, so it may call the handler-thread-only operations.
#ifndef CV2APP_HANDLERS_IHANDLERCOMMAND_H
#define CV2APP_HANDLERS_IHANDLERCOMMAND_H

class IHandler;

class IHandlerCommand {
public:
    virtual ~IHandlerCommand() = default;
    virtual bool Execute(IHandler *handler) = 0;
};

#endif
