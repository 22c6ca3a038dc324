// Subject with an ordered observer list (duplicates allowed, nothing owned).
// Lock order: the notifier's own locks, then this subject's mutex, then a
// status record's mutex. The mutex is not recursive and is held while the
// observers run, so an observer must not attach to, detach from or notify
// the subject that is calling it.
#ifndef CV2APP_CORE_TSUBJECT_H
#define CV2APP_CORE_TSUBJECT_H

#include <string>
#include <vector>

#include "core/ISubject.h"
#include "core/TPthreadMutex.h"

class TSubject : public ISubject {
public:
    explicit TSubject(const char *name);
    ~TSubject() override;
    TSubject(const TSubject &) = delete;
    TSubject &operator=(const TSubject &) = delete;

    bool Attach(IObserver *observer) override;
    bool Detach(IObserver *observer) override;
    bool Notify(int change) override;
    const char *GetName() override;

private:
    std::vector<IObserver *> Observers;
    TPthreadMutex Mutex;
    const std::string Name;
};

#endif
