// Sends each piece of a reply at once over the connection that carried the
// request. The socket is borrowed: neither closed nor deleted here.
#ifndef CV2APP_CORE_TSOCKETRESPONSE_H
#define CV2APP_CORE_TSOCKETRESPONSE_H

#include "core/IResponse.h"

class ASocket;

class TSocketResponse : public IResponse {
public:
    explicit TSocketResponse(ASocket *socket);

    // False when the piece could not be sent whole; usable again afterwards.
    bool Write(const std::string &text) override;
    // Straight from the file to the socket, without a copy through here.
    bool WriteFile(int file, off_t offset, std::size_t length) override;
    // Keeps no text: false, nothing sent.
    bool WriteTo(std::ostream &out) override;

private:
    ASocket *Socket;
};

#endif
