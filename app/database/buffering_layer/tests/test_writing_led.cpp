// While the index rows wait for the data database (locked from outside),
// the simulated recorder's LED 3 shows the writing state, both colours
// steady; once the rows are through it is dark again.
#include <gtest/gtest.h>

#include "TBufferedChain.h"
#include "TLogCapture.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TIndexData.h"
#include "protocol/client/devices/TControl.h"
#include "protocol/client/devices/TLED.h"
#include "sim_fixture.h"

namespace {

class WritingLed : public SimTest {};

}  // namespace

TEST_F(WritingLed, ShowsWhileTheIndexWriteWaitsForTheDatabase)
{
    Load("[recorder]\ninputs = 8\n");
    TLED led([] { return new TDummyIECDaemon(); }, []() -> IControl * { return new TControl(); });
    TTestDirectory directory;
    TBufferedChain chain(directory.Directory(), 10000);
    TBufferingLayer *layer = chain.Make(TBufferingLayerLimits(), nullptr, &led);
    int id = TBufferedChain::AddMeasurement(layer, "grid", 1)[0];
    // LED 3 is driven through driver LEDs 64 (green) and 72 (red).
    EXPECT_TRUE(Eventually([&] { return State("led.64") != "0x0000ffff"; }));
    {
        TOutsideConnection outside(chain.DatabasePath);
        ASSERT_TRUE(outside.Run("BEGIN EXCLUSIVE"));
        TIndexData begin;
        begin.Kind = TIndexData::Open;
        begin.CapabilityId = id;
        begin.Begin.Seconds = 100;
        std::vector<TIndexData *> rows{&begin};
        EXPECT_TRUE(layer->StoreIndexData(rows));
        EXPECT_TRUE(Eventually([&] { return State("led.64") == "0x0000ffff" && State("led.72") == "0x0000ffff"; }));
        EXPECT_EQ(QueryOne(chain.DatabasePath, "SELECT COUNT(*) FROM Indices"), "ERROR: database is locked");
        ASSERT_TRUE(outside.Run("COMMIT"));
    }
    EXPECT_TRUE(Eventually([&] { return State("led.64") == "0x00000000" && State("led.72") == "0x00000000"; }));
    EXPECT_EQ(QueryOne(chain.DatabasePath, "SELECT BeginTimeSeconds FROM Indices"), "100");
    delete layer;
}
