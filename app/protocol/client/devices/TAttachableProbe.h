// One attachable probe as its EEPROM string describes it: two leading
// words, the kind and factor of its range and of an optional second range.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TATTACHABLEPROBE_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TATTACHABLEPROBE_H

#include <ostream>
#include <string>

class TAttachableProbe {
public:
    std::string FirstWord;
    std::string SecondWord;
    std::string OptionalKind;
    std::string Kind;
    double OptionalFactor = 0.0;
    double Factor = 0.0;
};

// Texts byte for byte, factors by value (so a NaN never equals anything).
bool operator==(const TAttachableProbe &left, const TAttachableProbe &right);
bool operator!=(const TAttachableProbe &left, const TAttachableProbe &right);
std::ostream &operator<<(std::ostream &out, const TAttachableProbe &probe);

#endif
