// The handler: one thread running a poll() loop over its handlees, at most
// one timeout handlee run when the wait expires, and its own telegraph entry
// (position 0, id -3) through which other threads send it commands.
//
//   THandler *handler = new THandler("server");
//   handler->SetThread(new TThread<void, THandler, void *>(
//       handler, &THandler::StartHandler, nullptr, threadManager));
//   ... handler->ExecuteCommand(&command) from any thread ...
//   handler->StopHandler(); delete handler;
#ifndef CV2APP_HANDLERS_THANDLER_H
#define CV2APP_HANDLERS_THANDLER_H

#include <poll.h>
#include <semaphore.h>

#include <string>
#include <vector>

#include "core/TPthreadMutex.h"
#include "handlers/IHandlee.h"
#include "handlers/IHandler.h"

class IThread;

class THandler : public IHandler, public IHandlee {
public:
    // The poll array's capacity, the telegraph entry included.
    static const unsigned Capacity = 1024;
    static const int TelegraphId = -3;

    explicit THandler(const char *name);
    ~THandler() override;
    THandler(const THandler &) = delete;
    THandler &operator=(const THandler &) = delete;

    // Waits until the thread has made its telegraph, then publishes it; no
    // other thread may use the handler before this has returned.
    void SetThread(IThread *thread);

    void StartHandler(void *unused) override;
    bool StopHandler() override;
    bool ExecuteCommand(IHandlerCommand *command) override;
    bool Accept(IHandlerCommand *command) override;
    bool AddHandlee(IHandlee *handlee) override;
    bool RemoveHandlee(int id) override;
    bool SetTimeoutData(IHandlee *handlee, int timeout) override;
    bool SelectHandlee(IHandleeSelectionArbiter *arbiter) override;

    // The telegraph entry.
    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override;
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    bool Initialize() override;

    const std::string &GetName() const { return Name; }
    // For status and tests; meaningful on the handler thread or once the
    // handler has stopped.
    int GetTimeout() const { return Timeout; }
    IHandlee *GetTimeoutHandlee() const { return TimeoutHandlee; }
    unsigned GetHandleeCount() const { return PollArraySize; }

private:
    enum TelegraphWord { CMD_EXIT = 0, CMD_EXECUTE_COMMAND = 1 };

    bool IsHandlerThread();
    bool RefuseOffThread(const char *operation);
    void WaitForThread();
    bool PollHandlees();
    bool ServeHandlees();
    void InsertHandlee(IHandlee *handlee);
    void RemoveAt(unsigned position);
    // Deletes a handlee, or leaves that to the end of its own Action when it
    // is the one running.
    void Discard(IHandlee *handlee);
    bool InstallTimeoutData(IHandlee *handlee, int timeout);
    void Cleanup();
    bool WriteWord(long word);
    bool ReadWord(long &word);
    void Debug(const std::string &text);
    void Error(const std::string &text);

    IThread *Thread = nullptr;
    sem_t ThreadValidSemaphore;
    sem_t ExitingStartHandlerSemaphore;
    sem_t ExitingStopHandlerSemaphore;
    unsigned PollArraySize = 0;
    pollfd PollArray[Capacity];
    std::vector<IHandlee *> HandleeData;
    TPthreadMutex Mutex{TPthreadMutex::ADAPTIVE};
    IHandlee *TimeoutHandlee = nullptr;
    int Timeout = -1;
    std::string Name;
    // Written and read under Mutex: once stopped, senders are refused.
    bool Stopped = false;
    // The pass of ServeHandlees: its position, kept right when entries
    // before it are removed from inside an Action.
    unsigned ServePosition = 0;
    // The handlee whose Action runs, and whether it was discarded meanwhile.
    IHandlee *Acting = nullptr;
    bool ActingDiscarded = false;
};

#endif
