/*
 * Turns the manager's last error into the code and text of a failed command.
 */
#include "protocol/server/xml/commands/TMeasurementFailure.h"

#include "measurement/IMeasurement.h"

bool TMeasurementFailure::Take(IMeasurement *manager, int &code, std::string &text)
{
    if (manager == nullptr) {
        // The text stays as the caller passed it.
        code = 1;
        return false;
    }
    int last = 1;
    std::string message;
    manager->GetLastError(message, last);
    code = last;
    text = message;
    return false;
}
