// get_device_info: the recorder's identity from the security database's
// named values (device name, serial number, device type, firmware version
// and date). A missing value fails the command with one text per missing
// value and no value at all.
#ifndef CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETDEVICEINFO_H
#define CV2APP_PROTOCOL_SERVER_XML_COMMANDS_TGETDEVICEINFO_H

#include <ostream>
#include <string>

#include "protocol/server/xml/AFunctionHashCommand.h"

class TGetDeviceInfo : public AFunctionHashCommand<TGetDeviceInfo> {
public:
    static const int CommandId = 17;

    // Year, month and day as three integers with one separator character of
    // any kind between them ("2006-05-12"); later text is ignored. False
    // when one of them cannot be read.
    static bool ParseFirmwareDate(const std::string &date, int &year, int &month, int &day);
    // The date block, only when the date parses.
    static void WriteFirmwareDate(const std::string &date, std::ostream &reply);

protected:
    bool Perform(IExecutionContext *context) override;
    int GetCommandId() const override { return CommandId; }
};

// The element paths, defined with the handlers.
template <> const TFunctionHashTable<TGetDeviceInfo>::TEntry TFunctionHashTable<TGetDeviceInfo>::Table[];

#endif
