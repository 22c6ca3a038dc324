/*
 * Passes integer change codes to attached observers in the order of attachment, on the notifying
 * thread. One mutex covers both the list and the calls, so a slow observer holds up everyone else
 * who attaches, detaches or notifies.
 */
#include "core/TSubject.h"

#include <algorithm>

#include "core/IObserver.h"
#include "core/TLog.h"
#include "core/TLoggerNames.h"
#include "core/TScopedLock.h"

TSubject::TSubject(const char *name) : Mutex(TPthreadMutex::ADAPTIVE), Name(name) {}

TSubject::~TSubject()
{
    Observers.clear();
}

bool TSubject::Attach(IObserver *observer)
{
    TScopedLock lock(Mutex);
    Observers.push_back(observer);
    return true;
}

bool TSubject::Detach(IObserver *observer)
{
    TScopedLock lock(Mutex);
    // Removes every entry equal to the pointer: an observer attached twice is gone after one call,
    // and an unknown one changes nothing.
    Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
    TLog::To(TLoggerNames::Subject, TLog::DEBUG, [&](std::ostream &text) {
        text << "Subject(" << Name << "): Detached observer: " << static_cast<const void *>(observer)
             << ", observers #: " << Observers.size();
    });
    return true;
}

bool TSubject::Notify(int change)
{
    TScopedLock lock(Mutex);
    TLog::To(TLoggerNames::Subject, TLog::DEBUG, [&](std::ostream &text) {
        text << "Subject(" << Name << "): Notifying change: " << change;
    });
    for (IObserver *observer : Observers)
        observer->Update(change);
    return !Observers.empty();
}

const char *TSubject::GetName()
{
    return Name.c_str();
}
