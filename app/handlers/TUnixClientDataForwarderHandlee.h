// Serves one PC on the binary data port: asks the daemon for the data of
// one specification after the other over its own connection and copies
// each answer to the client unchanged (status word, then for a status of 0
// or above the data block), in list order once or over and over. A busy
// daemon is not passed on: the same read is asked for again.
#ifndef CV2APP_HANDLERS_TUNIXCLIENTDATAFORWARDERHANDLEE_H
#define CV2APP_HANDLERS_TUNIXCLIENTDATAFORWARDERHANDLEE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "handlers/IHandlee.h"

class IIECDaemon;
class TInetServerSocket;
class TReadWriteSpecification;

class TUnixClientDataForwarderHandlee : public IHandlee {
public:
    typedef std::vector<TReadWriteSpecification *> TSpecifications;

    // Takes the daemon client, the client socket and the specifications.
    TUnixClientDataForwarderHandlee(IIECDaemon *daemon, TInetServerSocket *socket,
                                    const TSpecifications &specifications, bool repeating);
    ~TUnixClientDataForwarderHandlee() override;
    TUnixClientDataForwarderHandlee(const TUnixClientDataForwarderHandlee &) = delete;
    TUnixClientDataForwarderHandlee &operator=(const TUnixClientDataForwarderHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override;
    // The client socket's descriptor: capability handles are no ids on
    // "binary", where they could equal another forwarder's descriptor.
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    // Asks for the first read; an empty list is refused.
    bool Initialize() override;

private:
    bool RequestNextRead();
    bool ForwardAnswer();
    bool ForwardBlock();
    bool WriteWord(int32_t value);

    std::unique_ptr<IIECDaemon> IECDaemon;
    std::unique_ptr<TInetServerSocket> Socket;
    TSpecifications Specifications;
    uint32_t CurrentSpecification = 0;
    bool Writing = false;
    bool Repeating;
};

#endif
