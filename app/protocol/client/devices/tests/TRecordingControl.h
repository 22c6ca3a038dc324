// The control device with every request it sends recorded on the way to
// the simulated driver: the request number and the words it points to
// (two for an LED, one otherwise). A request can be made to fail.
#ifndef CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TRECORDINGCONTROL_H
#define CV2APP_PROTOCOL_CLIENT_DEVICES_TESTS_TRECORDINGCONTROL_H

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/client/devices/TControl.h"

struct TControlRequest {
    unsigned long Request;
    std::vector<int32_t> Words;
    bool operator==(const TControlRequest &other) const
    {
        return Request == other.Request && Words == other.Words;
    }
};

class TRecordingControl : public TControl {
public:
    explicit TRecordingControl(std::vector<TControlRequest> &log, int failAt = -1) : Log(log), FailAt(failAt) {}

protected:
    int Ioctl(int descriptor, unsigned long request, void *argument) override
    {
        std::vector<int32_t> words(request == SetLedRequest ? 2 : 1);
        std::memcpy(words.data(), argument, words.size() * sizeof(int32_t));
        Log.push_back({request, words});
        if (static_cast<int>(Log.size()) - 1 == FailAt) {
            errno = EIO;
            return -1;
        }
        return TControl::Ioctl(descriptor, request, argument);
    }

private:
    std::vector<TControlRequest> &Log;
    int FailAt;
};

#endif
