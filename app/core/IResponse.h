// Where the reply to a command set goes, piece by piece, in call order.
#ifndef CV2APP_CORE_IRESPONSE_H
#define CV2APP_CORE_IRESPONSE_H

#include <sys/types.h>

#include <cstddef>
#include <ostream>
#include <string>

class IResponse {
public:
    virtual ~IResponse() = default;
    virtual bool Write(const std::string &text) = 0;
    // The same for bytes held elsewhere; by default copied into a text.
    virtual bool WriteBytes(const char *data, std::size_t length);
    // Sends length bytes of an open file from the offset, after what was
    // written before; false when the file cannot be read or a piece was not
    // sent. By default the file is read in pieces handed to Write.
    virtual bool WriteFile(int file, off_t offset, std::size_t length);
    // Writes what the response keeps; false when it keeps nothing.
    virtual bool WriteTo(std::ostream &out) = 0;
    // The rest of the reply is to leave no sooner than this from now; the
    // writer goes on at once. A response that cannot hold it back (one
    // kept in memory) ignores it.
    virtual void Delay(int milliseconds);
};

#endif
