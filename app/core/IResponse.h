// Where the reply to a command set goes, piece by piece, in call order.
#ifndef CV2APP_CORE_IRESPONSE_H
#define CV2APP_CORE_IRESPONSE_H

#include <ostream>
#include <string>

class IResponse {
public:
    virtual ~IResponse() = default;
    virtual bool Write(const std::string &text) = 0;
    // Writes what the response keeps; false when it keeps nothing.
    virtual bool WriteTo(std::ostream &out) = 0;
};

#endif
