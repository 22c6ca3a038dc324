// The versioned measurement definitions: every change of a definition is a
// new version beside the older ones. Every operation is serialised by the
// database's own lock.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_IMEASUREMENTDATABASE_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_IMEASUREMENTDATABASE_H

#include <string>
#include <vector>

#include "protocol/client/TMeasurementData.h"

class IMeasurementDatabase {
public:
    virtual ~IMeasurementDatabase() = default;
    // A new name with its version 1; the entry's version is not looked at.
    // version: the number stored ("1").
    virtual bool AddMeasurement(const TMeasurementData &entry, std::string &version) = 0;
    // Version "first", "last", "all" or a version number; removing nothing
    // is a success.
    virtual bool RemoveMeasurement(const TMeasurementData &selection) = 0;
    // Name, description and version of every stored version, by name and
    // version number.
    virtual bool GetMeasurementList(std::vector<TMeasurementData> &list) = 0;
    // In: entry 0 is the selection (as for RemoveMeasurement). Out: the
    // versions found, settings data included; false when none matched.
    virtual bool GetMeasurement(std::vector<TMeasurementData> &list) = 0;
    // Stores the entry's settings as the next version of its name; version:
    // the number this call stored, read under the same lock as the insert.
    virtual bool ChangeMeasurement(const TMeasurementData &entry, std::string &version) = 0;
    // The text of the last failure; kind is always 1.
    virtual void GetErrorMessage(std::string &text, int &kind) = 0;
    virtual bool ResetDatabase() = 0;
};

#endif
