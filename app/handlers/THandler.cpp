/*
 * Runs one thread's poll loop over handlees, and lets other threads act on it through a telegraph.
 * The handler is itself the handlee at position 0, so a command arrives as an ordinary readable
 * descriptor and is executed between polls on the handler thread. That is why the array and
 * timeout operations refuse other threads instead of locking; Mutex only keeps senders' exchanges
 * apart. SetThread must have run before the loop can start, and StopHandler ends it with an exit
 * command, a reply and a two-semaphore handshake, after which the object may be deleted.
 */
#include "handlers/THandler.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>

#include "core/IThread.h"
#include "core/ITelegraph.h"
#include "core/TLog.h"
#include "core/TScopedLock.h"
#include "handlers/IHandleeSelectionArbiter.h"
#include "handlers/IHandlerCommand.h"

namespace {

const char *const Logger = "cv2app.handlers.handler";
const char *const CleanupLogger = "cv2app.handlers.handler.Cleanup";

// Moves exactly size bytes through one end of a telegraph.
bool Transfer(ITelegraph *telegraph, void *buffer, int size, bool write)
{
    // A missing telegraph counts as a failed transfer, so callers need no separate check for it.
    if (telegraph == nullptr)
        return false;
    char *bytes = static_cast<char *>(buffer);
    int done = 0;
    // One call may move fewer bytes than asked for: an 8-byte pointer moved as 3 and then 5 bytes
    // takes two rounds, the second starting at bytes + 3.
    while (done < size) {
        int moved = write ? telegraph->Write(bytes + done, size - done) : telegraph->Read(bytes + done, size - done);
        // An interrupted call moved nothing, so it is repeated with done unchanged. Any other
        // error, or a result of 0, ends the transfer as failed, possibly after part of the bytes.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += moved;
    }
    return true;
}

std::string Address(const void *pointer)
{
    std::ostringstream text;
    text << pointer;
    return text.str();
}

}  // namespace

THandler::THandler(const char *name) : Name(name)
{
    // The semaphores start at 0, so a wait on one blocks until the matching step of starting or
    // stopping has been reached.
    sem_init(&ThreadValidSemaphore, 0, 0);
    sem_init(&ExitingStartHandlerSemaphore, 0, 0);
    sem_init(&ExitingStopHandlerSemaphore, 0, 0);
    // poll() ignores entries with a negative descriptor, so -1 marks an unused slot.
    for (pollfd &entry : PollArray)
        entry = pollfd{-1, 0, 0};
    Debug(": Initialized handler.");
}

THandler::~THandler()
{
    // Cleanup deletes the polled handlees but leaves the timeout handlee, which is therefore
    // deleted here. The loop must have ended by now, as it could still call its Action.
    delete TimeoutHandlee;
    TimeoutHandlee = nullptr;
    if (sem_destroy(&ExitingStopHandlerSemaphore) != 0)
        Error(": Destroying of exiting stop handler semaphore failed");
    if (sem_destroy(&ExitingStartHandlerSemaphore) != 0)
        Error(": Destroying of exiting start handler semaphore failed");
    if (sem_destroy(&ThreadValidSemaphore) != 0)
        Error(": Destroying of thread valid semaphore failed");
}

void THandler::SetThread(IThread *thread)
{
    // GetTelegraph waits until the starting thread has made it.
    thread->GetTelegraph();
    // Thread is set before the post: StartHandler waits for that post and then needs the
    // telegraph's descriptor for its first poll entry.
    Thread = thread;
    sem_post(&ThreadValidSemaphore);
}

void THandler::Debug(const std::string &text)
{
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << Name << text; });
}

void THandler::Error(const std::string &text)
{
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << Name << text; });
}

// Ownership of the telegraph identifies the handler thread. Before SetThread the answer is false
// for every caller.
bool THandler::IsHandlerThread()
{
    ITelegraph *telegraph = Thread == nullptr ? nullptr : Thread->GetTelegraph();
    return telegraph != nullptr && telegraph->IsOwner();
}

bool THandler::RefuseOffThread(const char *operation)
{
    if (IsHandlerThread())
        return false;
    TLog::To(Logger, TLog::FATAL,
             [&](std::ostream &out) { out << operation << "() not called from handler thread - deadlock!"; });
    return true;
}

bool THandler::WriteWord(long word)
{
    // Words travel as 32 bits whatever the size of long, and ReadWord must take the same 4 bytes,
    // or the next word would be read out of step.
    std::int32_t value = static_cast<std::int32_t>(word);
    return Transfer(Thread->GetTelegraph(), &value, sizeof value, true);
}

bool THandler::ReadWord(long &word)
{
    std::int32_t value = -1;
    bool ok = Transfer(Thread->GetTelegraph(), &value, sizeof value, false);
    word = value;
    return ok;
}

// Posts again what it has taken, leaving the count as it was, so the semaphore works as a gate
// that stays open once SetThread has run.
void THandler::WaitForThread()
{
    while (sem_wait(&ThreadValidSemaphore) != 0 && errno == EINTR) {
    }
    sem_post(&ThreadValidSemaphore);
}

void THandler::StartHandler(void *)
{
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &out) { out << Name << ": \033[32mPID = " << getpid() << "\033[0;39m"; });
    WaitForThread();
    // This first insertion gives the handler position 0, which RemoveHandlee, ServeHandlees and
    // Cleanup treat as the telegraph's place.
    InsertHandlee(static_cast<IHandlee *>(this));
    for (;;) {
        if (PollHandlees() && !ServeHandlees())
            break;
    }
    // The handlees are deleted before the reply is written, so a stopping thread that reads the 0
    // knows they are gone. The handler then waits until that thread has finished its exchange and
    // released Mutex.
    Cleanup();
    Debug(": Exiting Handler: " + Address(static_cast<IHandler *>(this)));
    WriteWord(0);
    while (sem_wait(&ExitingStopHandlerSemaphore) != 0 && errno == EINTR) {
    }
    // Nothing of the handler is touched after this post: the stopping
    // thread may delete it at once.
    sem_post(&ExitingStartHandlerSemaphore);
}

bool THandler::StopHandler()
{
    long reply = -1;
    {
        // Under the lock no sender is half-way through an exchange, and
        // every later sender finds the handler stopped.
        TScopedLock lock(Mutex);
        // A second stop, or a stop without a thread, returns false without writing anything.
        // Stopped is set in either case, so later ExecuteCommand calls from other threads are
        // refused.
        if (Stopped || Thread == nullptr || Thread->GetTelegraph() == nullptr) {
            Stopped = true;
            return false;
        }
        Stopped = true;
        if (!WriteWord(CMD_EXIT) || !ReadWord(reply))
            return false;
    }
    // The first post tells the handler thread that the lock is released; the wait then lasts until
    // that thread makes its own last post.
    sem_post(&ExitingStopHandlerSemaphore);
    while (sem_wait(&ExitingStartHandlerSemaphore) != 0 && errno == EINTR) {
    }
    return reply == 0;
}

bool THandler::ExecuteCommand(IHandlerCommand *command)
{
    // The handler thread must not use the telegraph here: it would wait for a reply that only it
    // can write. It also takes no lock, so a command may issue further commands while a sender
    // holds Mutex.
    if (IsHandlerThread()) {
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "Executing command directly"; });
        return Accept(command);
    }
    TScopedLock lock(Mutex);
    if (Stopped || Thread == nullptr)
        return false;
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "Sending command indirectly via telegraph"; });
    long reply = -1;
    // Only the pointer is sent, not the command. The sender keeps the command alive by blocking
    // until the reply, which is 0 when Execute returned true and -1 otherwise.
    if (!WriteWord(CMD_EXECUTE_COMMAND) || !Transfer(Thread->GetTelegraph(), &command, sizeof command, true))
        return false;
    if (!ReadWord(reply))
        return false;
    return reply == 0;
}

bool THandler::Accept(IHandlerCommand *command)
{
    if (RefuseOffThread("Accept"))
        return false;
    return command->Execute(this);
}

// After true the handler owns the handlee and deletes it on removal, when its Action returns
// false, or in Cleanup. After false it has neither stored nor deleted it.
bool THandler::AddHandlee(IHandlee *handlee)
{
    if (RefuseOffThread("AddHandlee"))
        return false;
    // Checked before Initialize, so a handlee refused for lack of room is not initialised. The
    // telegraph's entry counts towards Capacity.
    if (PollArraySize >= Capacity) {
        Error(": Poll array is full (" + std::to_string(Capacity) + " entries), handlee refused");
        return false;
    }
    if (!handlee->Initialize()) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Handler failed to initialize handlee before adding it to the watched array";
        });
        return false;
    }
    InsertHandlee(handlee);
    return true;
}

void THandler::InsertHandlee(IHandlee *handlee)
{
    // There is no capacity check here: AddHandlee makes it, and StartHandler inserts into the
    // still empty array. PollArray and HandleeData must grow together, since an index refers to
    // the same handlee in both.
    pollfd &entry = PollArray[PollArraySize];
    entry.events = handlee->GetWatchedEvents();
    entry.revents = 0;
    ++PollArraySize;
    entry.fd = handlee->GetFileDescriptor();
    HandleeData.push_back(handlee);
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << Name << ": Handlee " << static_cast<const void *>(handlee) << ", id = " << handlee->GetId(-2)
            << " added to position: " << (PollArraySize - 1);
    });
}

void THandler::RemoveAt(unsigned position)
{
    // Closes the gap and keeps the order: with 4 entries and position 1, entries 2 and 3 move to 1
    // and 2, and slot 3 is cleared.
    for (unsigned i = position; i + 1 < PollArraySize; ++i)
        PollArray[i] = PollArray[i + 1];
    --PollArraySize;
    PollArray[PollArraySize] = pollfd{-1, 0, 0};
    HandleeData.erase(HandleeData.begin() + position);
    // An entry before the pass's position moved the pass's own entry down.
    if (position < ServePosition)
        --ServePosition;
}

void THandler::Discard(IHandlee *handlee)
{
    // A handlee whose Action is still running cannot be deleted under it. It is only marked, and
    // PollHandlees or ServeHandlees deletes it once Action has returned.
    if (handlee == Acting)
        ActingDiscarded = true;
    else
        delete handlee;
}

bool THandler::RemoveHandlee(int id)
{
    if (RefuseOffThread("RemoveHandlee"))
        return false;
    unsigned position = 0;
    // The wanted id is passed as the query, so a handlee with several ids can answer with the one
    // asked for. The first match is taken.
    while (position < PollArraySize && HandleeData[position]->GetId(id) != id)
        ++position;
    if (position == PollArraySize)
        return false;
    IHandlee *handlee = HandleeData[position];
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << Name << ": Removing handlee: " << static_cast<const void *>(handlee) << ", id: " << id;
    });
    if (position == 0) {
        Error(": Cannot remove telegraph from PollArray");
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << Name << ": \033[31mFailed to remove id: " << id << "\033[0;39m";
        });
        return false;
    }
    // A handlee holding further ids stays, without this one.
    if (handlee->DropId(id)) {
        RemoveAt(position);
        Discard(handlee);
    }
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << Name << ": \033[32mHandlee id: " << id << " was removed\033[0;39m";
    });
    return true;
}

bool THandler::SetTimeoutData(IHandlee *handlee, int timeout)
{
    if (RefuseOffThread("SetTimeoutData"))
        return false;
    if (handlee != nullptr && !handlee->Initialize()) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Timeout handler failed to initialize before adding it to the watched array";
        });
        return false;
    }
    return InstallTimeoutData(handlee, timeout);
}

bool THandler::InstallTimeoutData(IHandlee *handlee, int timeout)
{
    // A new interval without a handlee to run at its end would have the
    // wait expire into nothing: refused like an invalid interval.
    bool valid = timeout > 0 ? (handlee != nullptr || TimeoutHandlee != nullptr) : (handlee == nullptr && timeout < 0);
    if (!valid) {
        Error(": Invalid timeout for new handlee or invalid timeout for existing handlee");
        return false;
    }
    if (handlee != nullptr || timeout < 0) {
        IHandlee *previous = TimeoutHandlee;
        TimeoutHandlee = handlee;
        // Installing the same handlee again changes just the interval; discarding it would delete
        // the one now in use.
        if (previous != nullptr && previous != handlee)
            Discard(previous);
    }
    Timeout = timeout;
    return true;
}

bool THandler::SelectHandlee(IHandleeSelectionArbiter *arbiter)
{
    for (unsigned position = 0; position < PollArraySize; ++position)
        if (arbiter->Accept(HandleeData[position]))
            return true;
    return false;
}

bool THandler::PollHandlees()
{
    // The full interval starts anew with each call, so the timeout handlee acts only after that
    // long without a ready descriptor. A negative Timeout waits without limit.
    int ready = poll(PollArray, PollArraySize, Timeout);
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << Name << ": poll() returned: " << ready; });
    if (ready < 0) {
        // An interrupted wait is not a failure worth a line.
        if (errno != EINTR)
            Error(": Polling for file descriptors failed.");
        return false;
    }
    if (ready > 0)
        return true;
    IHandlee *running = TimeoutHandlee;
    if (running == nullptr)
        return false;
    Acting = running;
    ActingDiscarded = false;
    bool keep = running->Action(0);
    Acting = nullptr;
    // If the Action removed or replaced its own handlee, the result no longer matters and the
    // deferred deletion is done. Otherwise false uninstalls it; Acting is already null then, so
    // Discard deletes it at once.
    if (ActingDiscarded)
        delete running;
    else if (!keep && TimeoutHandlee == running)
        InstallTimeoutData(nullptr, -1);
    return false;
}

bool THandler::ServeHandlees()
{
    // ServePosition is a member because an Action may remove other entries: RemoveAt lowers it, so
    // that after the call it still points at the acting handlee's entry.
    for (ServePosition = 0; ServePosition < PollArraySize; ++ServePosition) {
        IHandlee *handlee = HandleeData[ServePosition];
        short revents = PollArray[ServePosition].revents;
        if ((revents & handlee->GetWatchedEvents()) == 0)
            continue;
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << Name << ": Acting on handlee: " << ServePosition << ", Id: " << handlee->GetId(-2);
        });
        Acting = handlee;
        ActingDiscarded = false;
        bool result = handlee->Action(revents);
        Acting = nullptr;
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << Name << ": Handlee[" << ServePosition << "] " << (result ? "true" : "false");
        });
        if (ActingDiscarded) {
            // Removed from inside its own Action: already out of the arrays.
            delete handlee;
            continue;
        }
        if (result) {
            // Descriptor and events are asked for again after each successful Action, so a handlee
            // may change either while it acts.
            PollArray[ServePosition].fd = handlee->GetFileDescriptor();
            PollArray[ServePosition].events = handlee->GetWatchedEvents();
            PollArray[ServePosition].revents = 0;
            // A command may have read other handlees' descriptors (a stop
            // reads the data readers to its end): the readiness this pass
            // holds for them is stale, and a blocking read on it would
            // wait for data that is gone. The next poll reports what is left.
            if (ServePosition == 0)
                return true;
            continue;
        }
        // A false from the telegraph means CMD_EXIT. It ends the loop in StartHandler rather than
        // removing the entry.
        if (ServePosition == 0)
            return false;
        RemoveAt(ServePosition);
        delete handlee;
        Debug(": Removing internally Handlee on handlee request");
        // The entry that moved into the freed place waits for the next pass
        // (the loop steps past it); the next poll reports it again.
    }
    return true;
}

void THandler::Cleanup()
{
    if (HandleeData.size() != PollArraySize) {
        TLog::To(CleanupLogger, TLog::ERROR, [&](std::ostream &out) {
            out << Name << ": Ooops, HandleeData size (" << HandleeData.size() << ") is different from PollArraySize ("
                << PollArraySize << ")";
        });
    }
    // Deletes from the back and stops at one, because entry 0 is the handler itself. Each entry
    // leaves both arrays before its handlee is deleted.
    while (HandleeData.size() > 1) {
        IHandlee *handlee = HandleeData.back();
        HandleeData.pop_back();
        --PollArraySize;
        PollArray[PollArraySize] = pollfd{-1, 0, 0};
        Debug(": Deleting handlee: " + Address(handlee));
        delete handlee;
    }
}

bool THandler::Action(short)
{
    long word = -1;
    // Returning true after a failed read keeps the telegraph in the poll array; false is kept for
    // CMD_EXIT.
    if (!ReadWord(word)) {
        Error(": Unknown command received via telegraph.");
        return true;
    }
    if (word == CMD_EXECUTE_COMMAND) {
        IHandlerCommand *command = nullptr;
        if (!Transfer(Thread->GetTelegraph(), &command, sizeof command, false))
            return true;
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << Name << ": Action(CMD_EXECUTE_COMMAND): handler command = " << static_cast<const void *>(command);
        });
        // Written after Execute has returned, as this reply frees the sender to dispose of the
        // command.
        WriteWord(Accept(command) ? 0 : -1);
        return true;
    }
    if (word == CMD_EXIT) {
        TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) {
            out << "Handler got CMD_EXIT command, postponing result return at the end of THandler::StartHandler()";
        });
        return false;
    }
    Error(": Unknown command received via telegraph.");
    return true;
}

int THandler::GetFileDescriptor()
{
    ITelegraph *telegraph = Thread == nullptr ? nullptr : Thread->GetTelegraph();
    return telegraph == nullptr ? -1 : telegraph->GetDescriptor();
}

short THandler::GetWatchedEvents()
{
    return POLLIN;
}

int THandler::GetId(int)
{
    // The query is ignored, so RemoveHandlee with TelegraphId stops at position 0 and is refused
    // there.
    return TelegraphId;
}

bool THandler::Active(IHandlee *)
{
    TLog::To(Logger, TLog::FATAL, [](std::ostream &out) {
        out << "This should not definitely happen. Check backtrace how you get in here.";
    });
    return false;
}

bool THandler::Initialize()
{
    return true;
}
