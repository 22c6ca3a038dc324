// Test helper: a handler on its own thread, stopped and joined at the end,
// and a command that runs a function on the handler thread.
#ifndef CV2APP_HANDLERS_TESTS_TRUNNINGHANDLER_H
#define CV2APP_HANDLERS_TESTS_TRUNNINGHANDLER_H

#include <functional>
#include <memory>

#include "core/TThread.h"
#include "core/TThreadManager.h"
#include "handlers/IHandlerCommand.h"
#include "handlers/THandler.h"

class TFunctionCommand : public IHandlerCommand {
public:
    explicit TFunctionCommand(std::function<bool(IHandler *)> function) : Function(std::move(function)) {}
    bool Execute(IHandler *handler) override { return Function(handler); }

private:
    std::function<bool(IHandler *)> Function;
};

class TRunningHandler {
public:
    explicit TRunningHandler(const char *name = "test") : Handler(new THandler(name))
    {
        Handler->SetThread(new TThread<void, THandler, void *>(Handler, &THandler::StartHandler, nullptr, &Threads));
    }
    ~TRunningHandler()
    {
        Stop();
        Threads.JoinAll();
    }
    // Stops and deletes the handler (once).
    bool Stop()
    {
        if (Handler == nullptr)
            return false;
        bool stopped = Handler->StopHandler();
        delete Handler;
        Handler = nullptr;
        return stopped;
    }
    // Runs the function on the handler thread and returns its result.
    bool Run(std::function<bool(IHandler *)> function)
    {
        TFunctionCommand command(std::move(function));
        return Handler->ExecuteCommand(&command);
    }

    THandler *Handler;

private:
    TThreadManager Threads;
};

#endif
