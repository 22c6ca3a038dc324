/*
 * Translates the changes announced by subjects into the counts of one shared record. The
 * constructors attach the observer to its subjects, Update then adjusts the record under its
 * mutex, and the destructor detaches again. The record and the subjects are not owned and must
 * outlive the observer.
 */
#include "core/TCounterStatusObserver.h"

#include "core/ISubject.h"
#include "core/TCounterStatus.h"
#include "core/TLog.h"
#include "core/TLoggerNames.h"
#include "core/TScopedLock.h"
#include "core/TSubjectChanges.h"

TCounterStatusObserver::TCounterStatusObserver(TCounterStatus *counter, ISubject *subject)
    : Counter(counter), Subjects{subject}, Name(subject->GetName())
{
    // Attached in the body, when the members are already set: from here on a notification may call
    // Update, which needs Counter and Name.
    subject->Attach(this);
}

TCounterStatusObserver::TCounterStatusObserver(TCounterStatus *counter,
                                               const std::vector<ISubject *> &subjects,
                                               const char *name)
    : Counter(counter), Subjects(subjects), Name(name)
{
    for (ISubject *subject : Subjects)
        subject->Attach(this);
}

TCounterStatusObserver::~TCounterStatusObserver()
{
    // Detaches from the last subject to the first, so no subject keeps a pointer to a destroyed
    // observer.
    while (!Subjects.empty()) {
        Subjects.back()->Detach(this);
        Subjects.pop_back();
    }
}

// Runs under the notifying subject's mutex; takes the record's mutex after it.
void TCounterStatusObserver::Update(int change)
{
    // Held until the return, so both log lines show the counts this change produced.
    TScopedLock lock(Counter->Mutex);
    if (change == TSubjectChanges::Created || change == TSubjectChanges::Destroyed) {
        const char *sign = "[+]";
        if (change == TSubjectChanges::Created) {
            // Only creations raise the total: two creations and one destruction leave a current
            // count of 1 and a total of 2.
            ++Counter->CurrentCount;
            ++Counter->TotalCount;
        } else {
            --Counter->CurrentCount;
            sign = "[-]";
        }
        TLog::To(TLoggerNames::CounterObserver, TLog::DEBUG, [&](std::ostream &text) {
            text << "Observer(" << Name << "): " << sign << "Current count: " << Counter->CurrentCount;
        });
        TLog::To(TLoggerNames::CounterObserver, TLog::DEBUG, [&](std::ostream &text) {
            text << "Observer(" << Name << "): " << sign << "Total count: " << Counter->TotalCount;
        });
        return;
    }
    TLog::To(TLoggerNames::CounterObserver, TLog::WARN, [&](std::ostream &text) {
        text << "Observer(" << Name << "): Unknown change '" << change << "', ignoring";
    });
}
