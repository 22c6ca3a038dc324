// Coupling and zero-offset measurement against the simulated recorder: a
// DC-coupled input whose scenario offset is known.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "pq_protocol.h"
#include "pq_acdc.h"
#include "pqdev.h"
#include "sim_root.h"
#include "zavi_fixture.h"

namespace {

class AcDc : public ZaviCore {
protected:
    void SetUp() override
    {
        ZaviCore::SetUp();
        // A private simulator directory: no other run shares its state.
        root = MakeSimRoot("pq_acdc_test_");
        ASSERT_FALSE(root.empty());
        char err[256];
        // 1.5 V DC at 100 counts per volt on input 1: 150 counts.
        ASSERT_EQ(pqdev_sim_load_text("acdc",
                                      "[recorder]\nspeed = 20\ninputs = 4\n[input 1]\ndc = 1.5\nscale = 100\n", err,
                                      sizeof err),
                  0)
            << err;
        acdc_init();
        for (int k = 0; k < 4; k++)
            interconnection.offset_orig[k] = interconnection.offset[k] = 5.0 * k;
    }
    void TearDown() override
    {
        RemoveSimRoot(root);
        ZaviCore::TearDown();
    }
    std::string root;
    void SetDcMask(const char *m)
    {
        free(interconnection.dcmask);
        interconnection.dcmask = strdup(m);
    }
};

TEST_F(AcDc, AMeasuredOffsetIsAppliedWhenInputZerosStampChanges)
{
    SetDcMask("2");
    acdc_process_forced(&interconnection);
    // Nothing measured yet: the DC input keeps its configured offset.
    EXPECT_EQ(interconnection.offset[1], 5.0);
    int cnt = 3;
    timestamp_t t = {21 + 60, 0}; // still the first period
    for (int i = 0; i < 400 && interconnection.offset[1] == 5.0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        acdc_process(t, &cnt, &interconnection);
    }
    EXPECT_EQ(interconnection.offset[1], 5.0 - 150.0);
    EXPECT_EQ(interconnection.offset[0], 0.0);
    EXPECT_EQ(interconnection.offset[2], 10.0);
    EXPECT_EQ(cnt, 3);
}

TEST_F(AcDc, AMeasurementStartsOncePerPeriodAtTheTenthWindow)
{
    SetDcMask("2");
    int cnt = 9;
    acdc_process({141, 0}, &cnt, &interconnection);
    EXPECT_EQ(cnt, 9); // not the tenth window
    cnt = 10;
    acdc_process({141, 0}, &cnt, &interconnection);
    EXPECT_EQ(cnt, 11); // started: this 3-s interval closes one window early
    cnt = 10;
    acdc_process({200, 0}, &cnt, &interconnection);
    EXPECT_EQ(cnt, 10); // same period
    for (int i = 0; i < 400 && interconnection.offset[1] == 5.0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        acdc_process({200, 0}, &cnt, &interconnection);
    }
    EXPECT_EQ(interconnection.offset[1], 5.0 - 150.0);
}

TEST_F(AcDc, WithoutDcInputsOffsetsStayAsConfigured)
{
    acdc_process_forced(&interconnection);
    int cnt = 10;
    acdc_process({141, 0}, &cnt, &interconnection);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    acdc_process({142, 0}, &cnt, &interconnection);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(interconnection.offset[k], 5.0 * k);
}

} // namespace
