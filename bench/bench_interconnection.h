// The interconnection the daemon benchmarks run on: n channels, all AC,
// each its own physical input at a 1:50 gain, no offsets.
#ifndef BENCH_INTERCONNECTION_H
#define BENCH_INTERCONNECTION_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pq_protocol.h"

inline void bench_install_interconnection(int n)
{
    char mask[16];
    snprintf(mask, sizeof mask, "%02x", (1u << n) - 1u);
    interconnection.mask_size = 2;
    interconnection.mask = strdup(mask);
    interconnection.dcmask = strdup("00");
    interconnection.n = n;
    interconnection.offset = static_cast<double *>(calloc(n, sizeof(double)));
    interconnection.offset_orig = static_cast<double *>(calloc(n, sizeof(double)));
    interconnection.matrix = static_cast<double *>(calloc(n * n, sizeof(double)));
    for (int p = 0; p < n; p++)
        interconnection.matrix[p * n + p] = 1.0 / 50;
}

#endif
