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
    // A run: Name, Version, TimeSync, Description.
    typedef std::vector<std::vector<std::string>> TRuns;

    virtual ~IMeasurement() = default;
    virtual bool AddMeasurement(const TMeasurementData &entry) = 0;
    // In: entry 0 holds the key. Out: the matching definitions.
    virtual bool GetMeasurement(std::vector<TMeasurementData> &list) = 0;
    virtual bool GetMeasurementList(std::vector<TMeasurementData> &list) = 0;
    virtual bool RemoveMeasurement(const TMeasurementData &selection) = 0;
    virtual bool ChangeMeasurement(const TMeasurementData &entry) = 0;
    virtual bool Start(const TMeasurementData &entry, IExecutionContext *context, IResponse *response) = 0;
    virtual bool Stop(const TMeasurementData &entry, int targetState) = 0;
    virtual bool ClearDaemonRunFlag() = 0;
    virtual bool StopRunningMeasurements(int targetState) = 0;
    virtual bool GetMeasurementsByState(TRuns &runs, int state) = 0;
    virtual bool SetMeasurementState(const TRuns &runs, int fromState, int toState) = 0;
    virtual bool RestartActiveMeasurements() = 0;
    virtual bool GetLastError(std::string &text, int &code) = 0;
};

#endif
