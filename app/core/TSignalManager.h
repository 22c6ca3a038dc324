// At most one signal manager lives at a time (a second one throws). The user
// registers and unregisters in the same thread, and unregisters before it
// destroys the handler or the manager. Not locked: one thread uses it.
#ifndef CV2APP_CORE_TSIGNALMANAGER_H
#define CV2APP_CORE_TSIGNALMANAGER_H

#include <signal.h>

#include <vector>

#include "core/ISignalManager.h"

class TSignalManager : public ISignalManager {
public:
    struct SignalEntry {
        ISignalHandler *Handler = nullptr;
        sigset_t SavedMask;
        struct sigaction SavedAction;
    };

    // Throws std::runtime_error "Only one instance of TSignalManager allowed!".
    TSignalManager();
    ~TSignalManager() override;
    TSignalManager(const TSignalManager &) = delete;
    TSignalManager &operator=(const TSignalManager &) = delete;

    bool RegisterHandler(int signalNumber, ISignalHandler *handler) override;
    bool UnregisterHandler(int signalNumber) override;

    static void SignalAction(int signalNumber, siginfo_t *information, void *context);

private:
    static TSignalManager *This;
    static int ReferenceCounter;

    const int Capacity = 256;
    std::vector<SignalEntry> Table;
};

#endif
