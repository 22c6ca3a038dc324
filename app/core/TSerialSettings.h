// How a serial line is to be set: device path, rate and the four complete
// termios flag words.
#ifndef CV2APP_CORE_TSERIALSETTINGS_H
#define CV2APP_CORE_TSERIALSETTINGS_H

#include <string>

class TSerialSettings {
public:
    TSerialSettings() = default;
    TSerialSettings(const std::string &device, int baudRate, int controlFlags, int inputFlags,
                    int outputFlags, int localFlags)
        : Device(device), BaudRate(baudRate), ControlFlags(controlFlags), InputFlags(inputFlags),
          OutputFlags(outputFlags), LocalFlags(localFlags)
    {
    }

    std::string Device;
    int BaudRate = 0;
    int ControlFlags = 0;
    int InputFlags = 0;
    int OutputFlags = 0;
    int LocalFlags = 0;
};

#endif
