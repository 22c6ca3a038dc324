// libFuzzer target over the GPS receivers' serial lines. The first byte
// picks the receiver (NMEA 0183, hopf 6021, Meinberg standard), the rest is
// what the line brings; readings run until it is used up. A reading that
// succeeds gives a time with microseconds in range (or, with the warning,
// none); one that fails leaves the time as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/time.h>

#include "core/IRecorderClock.h"
#include "core/TSerial.h"
#include "protocol/client/gps/TGpsHopf6021.h"
#include "protocol/client/gps/TGpsMeinbergStandard.h"
#include "protocol/client/gps/TGpsNMEA0183.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

// A serial line that plays the input, byte by byte, and then stays silent.
class TBufferSerial : public TSerial {
public:
    TBufferSerial(const TSerialSettings &settings, const uint8_t *data, size_t size)
        : TSerial(settings), Data(reinterpret_cast<const char *>(data), size)
    {
    }
    bool Read(std::string &text, int count) override
    {
        if (At >= Data.size())
            return false;
        size_t n = count <= 0 ? std::min<size_t>(256, Data.size() - At) : static_cast<size_t>(count);
        if (At + n > Data.size())
            return false;
        if (count <= 0)
            text.assign(Data, At, n);
        else
            text.append(Data, At, n);
        At += n;
        return true;
    }
    bool Write(const std::string &) override { return true; }
    bool Flush() override { return true; }
    int GetDescriptor() override { return -1; }
    bool Done() const { return At >= Data.size(); }

private:
    std::string Data;
    size_t At = 0;
};

// The recorder's clock, at a fixed time.
class TFixedClock : public IRecorderClock {
public:
    bool GetTime(timespec &time) override
    {
        time = {1000000000, 500000000};
        return true;
    }
    int SetTime(const timespec &) override { return 0; }
};

// No such device: the base class opens nothing.
TSerialSettings NoDevice(TSerialSettings settings)
{
    settings.Device = "";
    return settings;
}

template <class Receiver> void Run(const uint8_t *data, size_t size)
{
    auto *port = new TBufferSerial(NoDevice(Receiver::LineSettings("", 9600)), data, size);
    TFixedClock clock;
    Receiver receiver(port, &clock);  // owns the port
    for (int reading = 0; reading < 64 && !port->Done(); reading++) {
        timeval gps = {-7, -7}, receipt = {-7, -7};
        bool warning = false;
        bool untouched = false;
        if (receiver.ReadTime(&gps, &receipt, &warning)) {
            // A telegram that does not give a time is a warning.
            untouched = gps.tv_sec == -7 && gps.tv_usec == -7;
            Check(untouched ? warning : gps.tv_usec >= 0 && gps.tv_usec < 1000000);
            // Every telegram read carries its receipt on the recorder's clock.
            Check(receipt.tv_sec == 1000000000 && receipt.tv_usec == 500000);
        } else {
            Check(gps.tv_sec == -7 && gps.tv_usec == -7);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    switch (data[0] % 3) {
    case 0: Run<TGpsNMEA0183>(data + 1, size - 1); break;
    case 1: Run<TGpsHopf6021>(data + 1, size - 1); break;
    default: Run<TGpsMeinbergStandard>(data + 1, size - 1); break;
    }
    return 0;
}
