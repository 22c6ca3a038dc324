// Test helper: a data protocol factory whose protocols record each document
// with the peer address it came from and answer "reply:" and its length; a
// document "delay:N" first asks the response to delay the reply N ms;
// "gone:N" first writes and flushes until the peer is gone (for at most
// 10 s), then writes a piece and asks for the delay; a document "hold"
// keeps its worker until Free is called.
#ifndef CV2APP_HANDLERS_TESTS_TRECORDINGPROTOCOL_H
#define CV2APP_HANDLERS_TESTS_TRECORDINGPROTOCOL_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "core/IResponse.h"
#include "core/TSocketResponse.h"
#include "protocol/server/xml/IDataProtocol.h"
#include "protocol/server/xml/IDataProtocolFactory.h"

class TRecordingProtocolFactory : public IDataProtocolFactory {
public:
    IDataProtocol *CreateDataProtocol() override { return new TProtocol(this); }

    // (document, peer address) pairs in the order they were processed.
    std::vector<std::pair<std::string, std::string>> Requests()
    {
        std::lock_guard<std::mutex> hold(Lock);
        return Seen;
    }

    // Lets every "hold" go on, now and from now on.
    void Free()
    {
        std::lock_guard<std::mutex> hold(Lock);
        Freed = true;
        FreedChanged.notify_all();
    }

private:
    class TProtocol : public IDataProtocol {
    public:
        explicit TProtocol(TRecordingProtocolFactory *owner) : Owner(owner) {}
        bool Process(const std::string &document, IResponse *response, const std::string &peerAddress,
                     const char *) override
        {
            {
                std::lock_guard<std::mutex> hold(Owner->Lock);
                Owner->Seen.emplace_back(document, peerAddress);
            }
            if (document == "hold") {
                std::unique_lock<std::mutex> hold(Owner->Lock);
                Owner->FreedChanged.wait(hold, [this] { return Owner->Freed; });
            }
            if (document.compare(0, 6, "delay:") == 0)
                response->Delay(std::stoi(document.substr(6)));
            if (document.compare(0, 5, "gone:") == 0) {
                auto *socket = dynamic_cast<TSocketResponse *>(response);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (socket != nullptr && socket->Write(".") && socket->Flush() &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                response->Write("head");
                response->Delay(std::stoi(document.substr(5)));
            }
            return response->Write("reply:" + std::to_string(document.size()));
        }
        IExecutionContext *GetExecutionContext() override { return nullptr; }

    private:
        TRecordingProtocolFactory *Owner;
    };

    std::mutex Lock;
    std::condition_variable FreedChanged;
    bool Freed = false;
    std::vector<std::pair<std::string, std::string>> Seen;
};

#endif
