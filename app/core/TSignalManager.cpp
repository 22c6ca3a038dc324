#include "core/TSignalManager.h"

#include <cstring>
#include <stdexcept>

#include <pthread.h>

#include "core/ISignalHandler.h"
#include "core/TSignalInformation.h"

TSignalManager *TSignalManager::This = nullptr;
int TSignalManager::ReferenceCounter = 0;

TSignalManager::TSignalManager() : Table(256)
{
    if (ReferenceCounter != 0)
        throw std::runtime_error("Only one instance of TSignalManager allowed!");
    ReferenceCounter = 1;
    This = this;
}

TSignalManager::~TSignalManager()
{
    --ReferenceCounter;
    This = nullptr;
}

bool TSignalManager::RegisterHandler(int signalNumber, ISignalHandler *handler)
{
    if (signalNumber < 0 || signalNumber >= Capacity || Table[signalNumber].Handler != nullptr)
        return false;
    SignalEntry &entry = Table[signalNumber];
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = SignalAction;
    action.sa_flags = SA_SIGINFO;
    // A second delivery waits until the handler of the first has returned.
    sigemptyset(&action.sa_mask);
    entry.Handler = handler;
    sigaction(signalNumber, &action, &entry.SavedAction);
    // Unblocked only once the action is in place: a signal already pending
    // in this thread is delivered at the unblocking, and under the previous
    // (often the default, terminating) action it would end the process.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, &entry.SavedMask);
    return true;
}

bool TSignalManager::UnregisterHandler(int signalNumber)
{
    if (signalNumber < 0 || signalNumber >= Capacity || Table[signalNumber].Handler == nullptr)
        return false;
    SignalEntry &entry = Table[signalNumber];
    // The mask first, for the same reason: no delivery may meet the
    // previous action while the signal is still unblocked here.
    pthread_sigmask(SIG_SETMASK, &entry.SavedMask, nullptr);
    sigaction(signalNumber, &entry.SavedAction, nullptr);
    entry.Handler = nullptr;
    return true;
}

void TSignalManager::SignalAction(int signalNumber, siginfo_t *information, void *context)
{
    TSignalManager *manager = This;
    if (manager == nullptr || signalNumber < 0 || signalNumber >= manager->Capacity)
        return;
    ISignalHandler *handler = manager->Table[signalNumber].Handler;
    if (handler == nullptr)
        return;
    TSignalInformation record(signalNumber, information, context);
    handler->Handle(&record);
}
