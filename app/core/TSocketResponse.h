// Sends each piece of a reply at once over the connection that carried the
// request, unless it was asked to delay the rest: it then keeps the rest
// for whoever sends it when it is due. Asked to gather, it holds small
// pieces and sends them together (a reply of many small pieces then costs
// a system call or two, not one per piece). The socket is borrowed:
// neither closed nor deleted here.
#ifndef CV2APP_CORE_TSOCKETRESPONSE_H
#define CV2APP_CORE_TSOCKETRESPONSE_H

#include <chrono>
#include <string>

#include "core/IResponse.h"

class ASocket;

class TSocketResponse : public IResponse {
public:
    explicit TSocketResponse(ASocket *socket);

    // False when the piece could not be sent whole; usable again afterwards.
    bool Write(const std::string &text) override;
    // Straight from the caller's bytes, without a text in between.
    bool WriteBytes(const char *data, std::size_t length) override;
    // Straight from the file to the socket, without a copy through here.
    bool WriteFile(int file, off_t offset, std::size_t length) override;
    // Keeps no text: false, nothing sent.
    bool WriteTo(std::ostream &out) override;
    // From now on keeps what is written; the longest delay asked wins.
    // When what came before cannot be sent, the peer is gone: nothing is
    // kept, every later piece is refused and the reply is not delayed, so
    // its connection ends at once.
    void Delay(int milliseconds) override;

    // From now on pieces are held up to limit bytes and leave together
    // when the next would not fit, before a file or a delay, and at Flush.
    void Gather(std::size_t limit);
    // Sends what is held; false when it could not be sent whole.
    bool Flush();

    bool IsDelayed() const { return Delayed; }
    std::chrono::steady_clock::time_point Due() const { return DueTime; }
    // What was kept since the delay.
    std::string &Kept() { return Rest; }

private:
    ASocket *Socket;
    bool Delayed = false;
    bool Gone = false;
    std::chrono::steady_clock::time_point DueTime;
    std::string Rest;
    std::size_t GatherLimit = 0;
    std::string Gathered;
};

#endif
