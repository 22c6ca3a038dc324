// Thrown by the server socket's constructor and accept and by the socket
// stream operators; caught at command and thread boundaries.
#ifndef CV2APP_CORE_TSOCKETEXCEPTION_H
#define CV2APP_CORE_TSOCKETEXCEPTION_H

#include <stdexcept>
#include <string>

class TSocketException : public std::runtime_error {
public:
    explicit TSocketException(const std::string &message) : std::runtime_error(message) {}
};

#endif
