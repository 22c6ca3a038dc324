/* Leaf utilities of the daemon, compiled into its clients too: byte order,
 * little-endian record fields, hexadecimal channel masks, time-stamp seconds
 * and arithmetic, wrapping hardware-tick arithmetic, reads with a per-wait
 * time-out, whole-buffer writes and a cascade of second-order IIR sections. */
#ifndef PQ_UTIL_H
#define PQ_UTIL_H

#include <stddef.h>
#include <stdint.h>

#include "pq_wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cascade of second-order sections: coeff = gain, then per section
 * a1, a2, b0, b1, b2 (1 + 5n doubles). The caller owns the state of 2n
 * doubles (per section w[n-1], w[n-2]), zero at start. */
typedef struct {
    int n;
    double *coeff;
} filter_iir_t;

void swap_end(void *buffer, int per, int size);

/* Little-endian fields of the recorder's raw records. */
static inline uint16_t pq_le16(const unsigned char *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

static inline uint32_t pq_le32(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* A time stamp (or a difference of two) in seconds. */
static inline double ts_seconds(timestamp_t t) { return t.sec + t.ns * 1e-9; }

int get_ch(const char *mask);
int char_to_hex(char c);
char hex_to_char(int value);
int ch_is_set(const char *mask, int k);
int ch_do_set(char *mask, int k);
int get_hw_ch(const char *mask, int sw_ch);

void calc_time(uint32_t ticks1, const timestamp_t *time1, uint32_t ticks2, timestamp_t *time2,
               uint32_t ns24_per_tick);
timestamp_t sub_time(timestamp_t t0, timestamp_t t1);
timestamp_t add_time(timestamp_t t0, timestamp_t t1);
int ticks_cmp(uint32_t t1, uint32_t t2);
uint32_t ticks_absdiff(uint32_t t1, uint32_t t2);

double sqr(double x);
double abs_d(double x);

int write_loop(int fd, const void *data, size_t size);
int read_timeout(int fd, void *buffer, size_t size, int timeout_ms);

double iirCascade(double input, double *history, const filter_iir_t *fi);

void delay(int ms);

#ifdef __cplusplus
}
#endif

#endif
