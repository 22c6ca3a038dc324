// Test helper: the measurement manager's stand-in in the registry; counts
// the stops and notes the thread they came on.
#ifndef CV2APP_HANDLERS_TESTS_TMEASUREMENTDOUBLE_H
#define CV2APP_HANDLERS_TESTS_TMEASUREMENTDOUBLE_H

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "measurement/IMeasurement.h"

// Records the target state and calling thread of each StopRunningMeasurements call and answers
// false to the other measurement operations. A test can hold a stop back through Hold and
// meanwhile read the record with GetStates and GetThreads, which return copies made under the
// lock.
class TMeasurementDouble : public IMeasurement {
public:
    bool AddMeasurement(const TMeasurementData &, std::string &) override { return false; }
    bool GetMeasurement(std::vector<TMeasurementData> &) override { return false; }
    bool GetMeasurementList(std::vector<TMeasurementData> &) override { return false; }
    bool RemoveMeasurement(const TMeasurementData &) override { return false; }
    bool ChangeMeasurement(const TMeasurementData &, std::string &) override { return false; }
    bool Start(const TMeasurementData &, IExecutionContext *, IResponse *) override { return false; }
    bool Stop(TMeasurementData &, int) override { return false; }
    bool ClearDaemonRunFlag() override { return false; }
    bool StopRunningMeasurements(int targetState) override
    {
        {
            // The inner block frees the lock before the wait below, so the record can be read
            // while a stop is held. One guard covers both additions, which keeps entries with the
            // same index together.
            std::lock_guard<std::mutex> guard(Lock);
            States.push_back(targetState);
            Threads.push_back(std::this_thread::get_id());
        }
        while (Hold.load())
            std::this_thread::yield();
        return true;
    }
    bool GetMeasurementsByState(TRuns &, int) override { return false; }
    bool SetMeasurementState(const TRuns &, int, int) override { return false; }
    bool RestartActiveMeasurements() override { return false; }
    bool GetLastError(std::string &, int &) override { return false; }

    std::vector<int> GetStates()
    {
        std::lock_guard<std::mutex> guard(Lock);
        return States;
    }
    std::vector<std::thread::id> GetThreads()
    {
        std::lock_guard<std::mutex> guard(Lock);
        return Threads;
    }

    // While true, a stop is recorded but does not return; the test must clear it, or the calling
    // thread keeps spinning.
    std::atomic<bool> Hold{false};

private:
    std::mutex Lock;
    std::vector<int> States;
    std::vector<std::thread::id> Threads;
};

#endif
