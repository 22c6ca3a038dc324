// The loggers of the device clients.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_DEVICELOGGERS_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_DEVICELOGGERS_H

namespace DeviceLoggers {
// Passed to TLog::To as the logger name, as TADCRaw does with ADCRaw. Being constexpr, the
// pointers have internal linkage, so several source files can include this header without clashing
// definitions.
constexpr const char *ADCRaw = "cv2app.protocol.client.adcraw.adcraw";
constexpr const char *Control = "cv2app.protocol.client.control.control";
constexpr const char *EEPROM = "cv2app.protocol.client.eeprom.eeprom";
constexpr const char *ProbeContainer = "cv2app.protocol.client.eeprom.probe_container";
constexpr const char *LED = "cv2app.led.led";
constexpr const char *Transient = "cv2app.protocol.client.transient.transient";
}  // namespace DeviceLoggers

#endif
