// Raised by the attribute table for a missing name or a position past its
// end; carries the message text and derives from nothing, so only the node
// accessors that expect it catch it.
#ifndef THASHTABLEEXCEPTION_H
#define THASHTABLEEXCEPTION_H

#include <string>
#include <utility>

class THashTableException
{
public:
    explicit THashTableException(std::string message) : message(std::move(message)) {}
    const std::string &GetMessage() const { return message; }

private:
    std::string message;
};

#endif
