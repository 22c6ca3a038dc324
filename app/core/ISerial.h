// A serial line the GPS clients read their telegrams from.
#ifndef CV2APP_CORE_ISERIAL_H
#define CV2APP_CORE_ISERIAL_H

#include <string>

class ISerial {
public:
    virtual ~ISerial() = default;
    // count <= 0: what one read brings (up to 256 bytes) replaces the text;
    // count n > 0: n bytes are appended to the text.
    virtual bool Read(std::string &text, int count) = 0;
    virtual bool Write(const std::string &text) = 0;
    // Discards received and unsent data.
    virtual bool Flush() = 0;
    virtual int GetDescriptor() = 0;
};

#endif
