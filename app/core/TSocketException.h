// Thrown by the server socket's constructor and accept and by the socket
// stream operators; caught at command and thread boundaries.
#ifndef CV2APP_CORE_TSOCKETEXCEPTION_H
#define CV2APP_CORE_TSOCKETEXCEPTION_H

#include <stdexcept>
#include <string>

class TSocketException : public std::runtime_error {
public:
    // error: the errno of the failed call, 0 when there is none.
    explicit TSocketException(const std::string &message, int error = 0)
        : std::runtime_error(message), Error(error)
    {
    }
    int GetError() const { return Error; }

private:
    int Error;
};

#endif
