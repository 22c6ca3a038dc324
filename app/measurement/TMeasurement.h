// The measurement manager: the stored definitions (in the measurement
// settings database), the run states (in the data database), and the
// start, stop and power-up restart of runs.
//
// Starts and stops hold one recursive lock for their whole run; a start
// stops the other runs on its own thread. Nothing on a handler thread ever
// waits for that lock: handlees hand their stops to the stop thread, so a
// start or stop may wait for handler threads safely.
//
// Every start runs its stored command set under the protocol's trusted
// identity of the starting user (a restart: the user recorded with the
// run), so no secret is stored or generated and a stored definition never
// runs with more rights than the user who starts it.
#ifndef CV2APP_MEASUREMENT_TMEASUREMENT_H
#define CV2APP_MEASUREMENT_TMEASUREMENT_H

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/TPthreadMutex.h"
#include "measurement/IMeasurement.h"

class IDatabase;
class IIECDaemon;
class IMeasurementDatabase;
class TLedState;
class TTimeWindowData;

class TMeasurement : public IMeasurement {
public:
    static constexpr const char *LoggerName = "cv2app.measurement.measurement";
    // The State column's text of each run state number.
    static const char *const MeasurementState[5];

    // Free bytes for an unprivileged user at the path; false when the path
    // cannot be measured.
    typedef std::function<bool(const std::string &path, uint64_t &bytes)> TFreeSpaceReader;

    // database: the definitions; null takes the registry's.
    static TMeasurement *NewInstance(IMeasurementDatabase *database);
    explicit TMeasurement(IMeasurementDatabase *database);

    bool AddMeasurement(const TMeasurementData &entry, std::string &version) override;
    bool GetMeasurement(std::vector<TMeasurementData> &list) override;
    bool GetMeasurementList(std::vector<TMeasurementData> &list) override;
    bool RemoveMeasurement(const TMeasurementData &selection) override;
    bool ChangeMeasurement(const TMeasurementData &entry, std::string &version) override;
    bool Start(const TMeasurementData &entry, IExecutionContext *context, IResponse *response) override;
    bool Stop(TMeasurementData &entry, int targetState) override;
    bool ClearDaemonRunFlag() override;
    bool StopRunningMeasurements(int targetState) override;
    bool GetMeasurementsByState(TRuns &runs, int state) override;
    bool SetMeasurementState(const TRuns &runs, int fromState, int toState) override;
    bool RestartActiveMeasurements() override;
    bool GetLastError(std::string &text, int &code) override;

    // Replaces statfs for the disk check (tests).
    void SetFreeSpaceReader(TFreeSpaceReader reader) { FreeSpaceReader = std::move(reader); }

    // The start command set of a completed record: the stored data's
    // runnable part, framed with the user and the measurement, every
    // spliced text escaped.
    static std::string BuildStartCommandSet(const TMeasurementData &record, const std::string &runnable,
                                            const std::string &user);
    // The milliseconds from now to the window's begin, computed in 64 bits;
    // not positive becomes 1.
    static int64_t DelayToBegin(const TTimeWindowData &window, const timespec &now);

private:
    IMeasurementDatabase *Definitions();
    IDatabase *Runs();
    void SetLastError(int code);

    // Start steps.
    bool HasEnoughDiskSpace();
    uint64_t GetFreeDiskSpace(const std::string &path);
    bool CheckTimeSynchronization(bool requested);
    bool StoreMeasurement(const TMeasurementData &record, const std::string &user);
    bool ExecuteStartCommandSet(const std::string &text, const std::string &user, IResponse *response);
    void InstallTimeWindowHandlee(const TTimeWindowData &window);

    // Shared by start and stop.
    bool RetrieveMeasurement(TMeasurementData &record);
    bool ChangeState(const TMeasurementData &record, int from, int to);
    int32_t Now();

    // Stop steps.
    bool IsActive(const std::string &name, const std::string &version);
    bool ResourceHandles(const TMeasurementData &record, int from, std::vector<int> &handles);
    // Each logs at error level every way the stop misses values or events:
    // the run ends all the same.
    void ReadDataToStop(const TMeasurementData &record, const std::vector<int> &handles);
    void StoreHeldEventsToStop(const TMeasurementData &record, const std::vector<int> &handles);
    bool FinishRun(const TMeasurementData &record, int from, int to);
    bool ReleaseResources(const TMeasurementData &record, int from);
    bool ReleaseEvents(IIECDaemon *daemon, const std::vector<int> &handles);
    bool RemoveProbeChangeHandlee();
    void RemoveTimeWindowHandlee();

    void ShowBusy();
    void ShowMeasuring();
    void ShowWaiting();
    void ShowIdle();
    void ShowFailure();
    void Show(const TLedState &state);

    TPthreadMutex Lock{TPthreadMutex::RECURSIVE};
    IMeasurementDatabase *Database;
    TFreeSpaceReader FreeSpaceReader;
    // One value for the process, written by whichever thread fails.
    std::atomic<int> LastError{0};
};

#endif
