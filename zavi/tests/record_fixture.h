// The acquisition chain's record input at exactly 10240 Hz: four inputs,
// 4000 ticks of the 24.4140625 ns clock per record.
#ifndef RECORD_FIXTURE_H
#define RECORD_FIXTURE_H

#include <cstring>

#include "pq_calc.h"
#include "pq_status.h"
#include "zavi_fixture.h"

namespace records {
constexpr uint32_t kNs24 = 409600000u; // 4000 ticks of 24.4140625 ns = one sample period
} // namespace records

class RecordCore : public ZaviCore {
protected:
    // Clears the acquisition state for records at 10240 Hz; the clock rate
    // is published with every read as well.
    void StartRecordState()
    {
        memset(&wt, 0, sizeof wt);
        wt.n_ch = 4;
        wt.raw = raw;
        wt.ovrfl = ovrfl;
        wt.cnt_ovrfl = cnt_ovrfl;
        memset(&cdata, 0, sizeof cdata);
        cdata.ns24_per_tick = records::kNs24;
        zavi_status.ns24_per_tick = records::kNs24;
        cdata.fs = 10240.0;
    }

    wtdata_t wt;
    double raw[4];
    bool ovrfl[4];
    int32_t cnt_ovrfl[4];
};

#endif
