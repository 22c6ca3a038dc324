// The measurement campaign manager: keeps the stored definitions, runs
// their command sets and tracks the state of every run. The registry hands
// it out; callers treat a null manager as "nothing running".
#ifndef CV2APP_MEASUREMENT_IMEASUREMENT_H
#define CV2APP_MEASUREMENT_IMEASUREMENT_H

#include <string>
#include <vector>

#include "protocol/client/TMeasurementData.h"

class IExecutionContext;
class IResponse;

class IMeasurement {
public:
    // Run states by number; the texts are what the data database keeps.
    enum { INACTIVE = 0, STARTING = 1, ACTIVE = 2, PENDING = 3, INTERRUPTED = 4 };

    // A run: Name, Version, TimeSync, Description, User.
    typedef std::vector<std::vector<std::string>> TRuns;

    virtual ~IMeasurement() = default;
    // version: the number the store gave the new definition (1).
    virtual bool AddMeasurement(const TMeasurementData &entry, std::string &version) = 0;
    // In: entry 0 holds the key. Out: the matching definitions.
    virtual bool GetMeasurement(std::vector<TMeasurementData> &list) = 0;
    virtual bool GetMeasurementList(std::vector<TMeasurementData> &list) = 0;
    virtual bool RemoveMeasurement(const TMeasurementData &selection) = 0;
    // version: the number this very change was stored under, whatever other
    // writers do at the same time.
    virtual bool ChangeMeasurement(const TMeasurementData &entry, std::string &version) = 0;
    // Runs the stored command set under the context's user, whose identity
    // the caller has checked; the reply goes to the response.
    virtual bool Start(const TMeasurementData &entry, IExecutionContext *context, IResponse *response) = 0;
    // Completes the entry from the stored definition (the version word
    // becomes its number) and leaves it so for the caller.
    virtual bool Stop(TMeasurementData &entry, int targetState) = 0;
    virtual bool ClearDaemonRunFlag() = 0;
    virtual bool StopRunningMeasurements(int targetState) = 0;
    virtual bool GetMeasurementsByState(TRuns &runs, int state) = 0;
    virtual bool SetMeasurementState(const TRuns &runs, int fromState, int toState) = 0;
    virtual bool RestartActiveMeasurements() = 0;
    virtual bool GetLastError(std::string &text, int &code) = 0;
};

#endif
