// A measurement manager that answers from what the test put into it and
// notes what the commands asked.
#ifndef CV2APP_PROTOCOL_SERVER_XML_TESTS_TFAKEMEASUREMENT_H
#define CV2APP_PROTOCOL_SERVER_XML_TESTS_TFAKEMEASUREMENT_H

#include <map>
#include <string>
#include <vector>

#include "core/IResponse.h"
#include "measurement/IMeasurement.h"

// Succeeds decides the outcome of adding, listing, removing, changing, starting and stopping.
// GetMeasurement goes by Found instead, and the remaining overrides report success whatever the
// test has set.
class TFakeMeasurement : public IMeasurement {
public:
    bool AddMeasurement(const TMeasurementData &entry, std::string &version) override
    {
        Added.push_back(entry);
        version = NextVersion;
        return Succeeds;
    }
    bool GetMeasurement(std::vector<TMeasurementData> &list) override
    {
        // The query travels in the first element of the same vector that takes the answer, so it
        // is noted before Found overwrites it. at() throws on an empty list.
        Asked.push_back(list.at(0));
        if (Found.empty())
            return false;
        list = Found;
        return true;
    }
    bool GetMeasurementList(std::vector<TMeasurementData> &list) override
    {
        list = Found;
        return Succeeds;
    }
    bool RemoveMeasurement(const TMeasurementData &selection) override
    {
        Removed.push_back(selection);
        return Succeeds;
    }
    bool ChangeMeasurement(const TMeasurementData &entry, std::string &version) override
    {
        // Changes land in Added together with additions, in call order.
        Added.push_back(entry);
        version = NextVersion;
        return Succeeds;
    }
    bool Start(const TMeasurementData &entry, IExecutionContext *, IResponse *response) override
    {
        Started.push_back(entry);
        // With StartOutput empty the response is not touched. The output is written even when
        // Succeeds is false.
        if (!StartOutput.empty())
            response->Write(StartOutput);
        return Succeeds;
    }
    bool Stop(TMeasurementData &entry, int targetState) override
    {
        StopState = targetState;
        // With nothing in Found the caller's entry stays as it was.
        if (!Found.empty())
            entry = Found[0];
        return Succeeds;
    }
    bool ClearDaemonRunFlag() override { return true; }
    bool StopRunningMeasurements(int) override { return true; }
    bool GetMeasurementsByState(TRuns &runs, int state) override
    {
        // A state the test did not fill reads as an empty set of runs, because operator[] creates
        // it.
        runs = Runs[state];
        return true;
    }
    bool SetMeasurementState(const TRuns &, int, int) override { return true; }
    bool RestartActiveMeasurements() override { return true; }
    bool GetLastError(std::string &text, int &code) override
    {
        code = ErrorCode;
        text = ErrorText;
        return true;
    }

    // What a failing call leaves as the last error.
    void FailWith(int code, const std::string &text)
    {
        // The failure lasts: later calls go on failing until the test sets Succeeds again.
        Succeeds = false;
        ErrorCode = code;
        ErrorText = text;
    }

    bool Succeeds = true;
    std::string NextVersion = "1";
    std::vector<TMeasurementData> Found;
    std::map<int, TRuns> Runs;
    std::string StartOutput;
    int StopState = -1;
    int ErrorCode = 1;
    std::string ErrorText = "UNKNOWN_ERROR";
    std::vector<TMeasurementData> Added, Asked, Removed, Started;

};

#endif
