// reset_database: which databases to reset and how each reset went, in the
// order security, measurement settings, data.
#ifndef CV2APP_PROTOCOL_CLIENT_TRESETDATABASEDATA_H
#define CV2APP_PROTOCOL_CLIENT_TRESETDATABASEDATA_H

#include <cstdint>

class TResetDatabaseData {
public:
    bool ResetSecurity = false;
    bool ResetMeasurement = false;
    bool ResetData = false;
    int32_t SecurityResult = 0;
    int32_t MeasurementResult = 0;
    int32_t DataResult = 0;
};

#endif
