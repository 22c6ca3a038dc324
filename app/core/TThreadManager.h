// The process-wide thread registry. Its list is locked only around list
// operations, never across a join, so a thread may register while another
// is being joined. Counts threads through the subject "THREAD" (0 registered,
// 1 joined and deleted).
#ifndef CV2APP_CORE_TTHREADMANAGER_H
#define CV2APP_CORE_TTHREADMANAGER_H

#include <mutex>
#include <vector>

#include "core/IThreadManager.h"

class TSubject;

class TThreadManager : public IThreadManager {
public:
    static TSubject &Subject;

    TThreadManager() = default;
    ~TThreadManager() override;
    TThreadManager(const TThreadManager &) = delete;
    TThreadManager &operator=(const TThreadManager &) = delete;

    void Register(IThread *thread) override;
    void JoinAll() override;
    int GetCount();

private:
    void ReapFinishedThreads();
    // Joins, deletes and announces threads already taken off the list.
    void JoinThreads(const std::vector<IThread *> &threads);

    std::mutex ListLock;
    std::vector<IThread *> Threads;
};

#endif
