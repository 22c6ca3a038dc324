/*
 * Keeps a list of registered threads and frees them once they are done. Nothing reaps in the
 * background: Register first joins and deletes the threads that have finished, JoinAll waits for
 * the listed ones, and the destructor makes a last pass. Whoever takes pointers off the list under
 * ListLock becomes responsible for them, then joins and deletes them without the lock.
 */
#include "core/TThreadManager.h"

#include <iostream>

#include "core/IThread.h"
#include "core/TNamedSubjects.h"
#include "core/TSubjectChanges.h"

TSubject &TThreadManager::Subject = TNamedSubjects::Thread;

TThreadManager::~TThreadManager()
{
    ReapFinishedThreads();
    std::size_t left = 0;
    {
        std::lock_guard<std::mutex> hold(ListLock);
        left = Threads.size();
        // Still in use by their threads: neither joined nor freed.
        Threads.clear();
    }
    if (left != 0)
        std::cerr << "\033[1;31m" << "There are still " << left << " threads running." << '\n'
                  << "Since the thread(s) will not be killed/cancelled, there "
                  << "will be very probably memory leaks and some information "
                  << "could be lost. You have been warned." << "\033[m" << std::endl;
}

void TThreadManager::Register(IThread *thread)
{
    ReapFinishedThreads();
    {
        std::lock_guard<std::mutex> hold(ListLock);
        Threads.push_back(thread);
    }
    Subject.Notify(TSubjectChanges::Created);
}

void TThreadManager::JoinAll()
{
    for (;;) {
        std::vector<IThread *> taken;
        {
            std::lock_guard<std::mutex> hold(ListLock);
            if (Threads.empty())
                return;
            // Takes the whole list at once; the loop then looks again, because a thread being
            // joined may have registered others meanwhile.
            taken.swap(Threads);
        }
        JoinThreads(taken);
    }
}

int TThreadManager::GetCount()
{
    std::lock_guard<std::mutex> hold(ListLock);
    return static_cast<int>(Threads.size());
}

// Finished threads are taken off the list under the lock, so two threads
// reaping at once never join one thread twice.
void TThreadManager::ReapFinishedThreads()
{
    std::vector<IThread *> finished;
    {
        std::lock_guard<std::mutex> hold(ListLock);
        std::vector<IThread *> running;
        for (IThread *thread : Threads)
            (thread->IsFinished() ? finished : running).push_back(thread);
        Threads.swap(running);
    }
    JoinThreads(finished);
}

void TThreadManager::JoinThreads(const std::vector<IThread *> &threads)
{
    for (IThread *thread : threads) {
        // The result is not needed: a thread that never started has nothing to join, yet it was
        // announced as created and must still be deleted and announced as destroyed.
        thread->Join(nullptr);
        delete thread;
        Subject.Notify(TSubjectChanges::Destroyed);
    }
}
