// Each receiver's line settings as the port applies them, and the port's
// own settings coming back when the receiver is destroyed with it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "TGpsPeer.h"
#include "protocol/client/gps/TGpsHopf6021.h"
#include "protocol/client/gps/TGpsMeinbergStandard.h"
#include "protocol/client/gps/TGpsNMEA0183.h"

namespace {

// Couples one receiver class with the termios flags its line must carry. The two functions are a
// static settings builder and a factory, so one loop can run the same checks on every receiver
// class.
struct Receiver {
    const char *name;
    std::function<TSerialSettings(const std::string &, int)> settings;
    std::function<IGlobalPositioningSystem *(TSerial *)> create;
    tcflag_t control;
    tcflag_t input;
};

// The flags hold no baud rate; the test passes the speed separately and checks it on its own.
const Receiver receivers[] = {
    {"NMEA0183", TGpsNMEA0183::LineSettings, [](TSerial *port) { return new TGpsNMEA0183(port, nullptr); },
     CS8 | CREAD | CLOCAL, IGNPAR | IGNCR},
    {"HOPF", TGpsHopf6021::LineSettings, [](TSerial *port) { return new TGpsHopf6021(port, nullptr); },
     CS8 | CREAD | CLOCAL, IGNBRK | ISTRIP},
    {"MEINBERG", TGpsMeinbergStandard::LineSettings,
     [](TSerial *port) { return new TGpsMeinbergStandard(port, nullptr); },
     CS7 | CSTOPB | PARENB | CREAD | HUPCL | CLOCAL, IGNBRK | IGNPAR | ISTRIP},
};

TEST(GpsLineSettings, EachReceiverHasItsLineAndGivesThePortBackAsItWas)
{
    for (const auto &r : receivers) {
        TGpsPeer peer;
        // The test holds the line open too, to see its settings before and after.
        const int watcher = open(peer.Device().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(watcher, 0);
        termios before{};
        // Read before the receiver's port is opened, so this holds the line's own settings, the
        // ones expected back at the end.
        ASSERT_EQ(tcgetattr(watcher, &before), 0);

        const TSerialSettings settings = r.settings(peer.Device(), 19200);
        EXPECT_EQ(settings.Device, peer.Device());
        EXPECT_EQ(settings.BaudRate, 19200);
        EXPECT_EQ(settings.ControlFlags, static_cast<int>(r.control)) << r.name;
        EXPECT_EQ(settings.InputFlags, static_cast<int>(r.input)) << r.name;
        EXPECT_EQ(settings.OutputFlags, 0);
        EXPECT_EQ(settings.LocalFlags, 0);
        std::unique_ptr<IGlobalPositioningSystem> receiver(r.create(peer.OpenPort(settings)));
        termios applied{};
        ASSERT_EQ(tcgetattr(watcher, &applied), 0);
        // The input flags are compared whole, so a flag left over from the earlier settings fails
        // the test as well as a missing one.
        EXPECT_EQ(applied.c_iflag, r.input) << r.name;
        // A pseudo-terminal always reports 8 bits without parity.
        const tcflag_t ptyForced = CBAUD | CIBAUD | CSIZE | PARENB;
        // The forced bits are masked out on both sides. For MEINBERG, CS7 and PARENB drop out
        // here, which leaves CSTOPB, CREAD, HUPCL and CLOCAL to compare; its 7 bits and parity are
        // covered by the check of settings.ControlFlags above.
        EXPECT_EQ(applied.c_cflag & ~ptyForced, r.control & ~ptyForced) << r.name;
        EXPECT_EQ(cfgetispeed(&applied), static_cast<speed_t>(B19200)) << r.name;

        // The receiver has to go before the settings are read again, since its destruction is what
        // restores them. The watcher still holds the line open and sees the result.
        receiver.reset();
        termios after{};
        ASSERT_EQ(tcgetattr(watcher, &after), 0);
        EXPECT_EQ(after.c_iflag, before.c_iflag) << r.name;
        EXPECT_EQ(after.c_lflag, before.c_lflag) << r.name;
        close(watcher);
    }
}

}  // namespace
