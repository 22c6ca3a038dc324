// The recorder's clock on the simulated recorder: a set moves it and the
// samples stamped after it, never the host's clock; a refused set changes
// nothing and answers the error number.
#include <cerrno>
#include <ctime>

#include "TDeviceTest.h"
#include "protocol/client/devices/TRecorderClock.h"
#include "raw_decoder.h"

namespace {

class RecorderClock : public TDeviceTest {};

double Seconds(const timespec &time)
{
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

double HostNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Seconds(now);
}

int RefuseWithPermission(clockid_t, const timespec *)
{
    errno = EPERM;
    return -1;
}

TEST_F(RecorderClock, SettingMovesTheRecorderAndItsSamplesButNotTheHost)
{
    Load("[recorder]\nspeed = realtime\n[input 0]\nrms = 1\n");
    TRecorderClock clock;
    const timespec target{1893456000, 0}; // 2030-01-01 00:00:00 UTC
    ASSERT_EQ(clock.SetTime(target), 0);
    timespec now{};
    ASSERT_TRUE(clock.GetTime(now));
    EXPECT_NEAR(Seconds(now), 1893456000.0, 1.0);
    EXPECT_LT(HostNow(), 1893456000.0 - 1e6) << "the host's clock moved";
    // The raw samples the daemon reads carry the recorder's time.
    decoded_t samples = acquire(0x1, 0.01);
    ASSERT_FALSE(samples.t.empty());
    EXPECT_NEAR(static_cast<double>(samples.t.front()), 1893456000.0, 2.0);
}

TEST_F(RecorderClock, ARefusedSetAnswersItsErrorAndChangesNothing)
{
    Load("[recorder]\nspeed = realtime\n");
    TRecorderClock refusing(&RefuseWithPermission);
    timespec before{};
    ASSERT_TRUE(refusing.GetTime(before));
    EXPECT_EQ(refusing.SetTime(timespec{1893456000, 0}), EPERM);
    timespec after{};
    ASSERT_TRUE(refusing.GetTime(after));
    EXPECT_NEAR(Seconds(after), Seconds(before), 1.0);
    EXPECT_NEAR(Seconds(after), HostNow(), 1.0);
    // A time the clock cannot take is refused by the clock itself.
    TRecorderClock clock;
    EXPECT_EQ(clock.SetTime(timespec{0, 1000000000}), EINVAL);
}

} // namespace
