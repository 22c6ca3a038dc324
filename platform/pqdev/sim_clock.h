/* The simulator's clock as the other simulator modules see it. "Internal"
 * time is the sample stream's time line (nanoseconds since the epoch, before
 * any clock_settime offset); the recorder's clock is internal + offset. */
#ifndef SIM_CLOCK_H
#define SIM_CLOCK_H

#include <cstdint>

namespace pqsim {

int64_t clock_internal_ns();
int64_t clock_offset_ns();
/* The scenario's start on the internal time line: where the clock was set
 * up for this simulator directory (in max and factor speeds the scenario's
 * start time, in realtime the host's time then); the sample stream's
 * scenario time 0. False without a simulated clock (real devices). */
bool clock_scenario_start_ns(int64_t &internal_ns);
/* Max speed before any stream has moved the clock (it ran at real pace). */
bool clock_max_unpushed();
/* Max speed: the stream has delivered data up to t; the clock follows. */
void clock_push(int64_t internal_ns);
/* Number of pauses the raw-sample reader has taken (max speed bursts). */
uint64_t clock_reader_pauses();
/* The calling thread reads raw samples. */
void clock_mark_reader();
/* Raw-sample descriptors open in this process: only while one is open does
 * the reader's pause stay brief in max speed. */
void clock_stream_open(int delta);
bool clock_is_max();
/* Releases the clock's page (a reset). Readings still in flight finish on
 * the page they took, later ones map the clock afresh. */
void clock_forget();
/* Tests: called inside each reading of the page, after the page is taken
 * and before it is read, so a test can hold a reader there while it
 * releases the clock. nullptr removes it. */
void clock_set_read_hook(void (*hook)());

} // namespace pqsim

#endif
