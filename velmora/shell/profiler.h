// Run-time profiler: exclusive time of named sections, bracketed by
// profiler_event_begin / profiler_event_end, on the run-time's clock
// (cvi_clock, 1000 ticks per second of wall time, so waits on the network
// count). Off until profiler_init.
#pragma once

#include <cstdint>

enum { kProfilerEvents = 1000, kProfilerNameLength = 50 };

struct ProfilerEvent {
  uint8_t used;
  uint8_t running;
  int32_t resumeIndex;  // the event this one suspended, -1 for none
  uint32_t startTime;
  uint32_t consumedTime;
  uint32_t callCount;
  char name[kProfilerNameLength + 1];
};

void profiler_init(void);
void profiler_event_begin(const char *name);
void profiler_event_end(const char *name);
int profiler_report(const char *path);
int profiler_find_pes_index(const char *name, int *index);
int profiler_find_free_pes_index(int *index);
void profiler_event_end_by_index(int index, uint32_t ticks);
void profiler_end_all_other_events(int index, uint32_t ticks, int *endedIndex);

// Tests: the clock the profiler reads (default cvi_clock), the table, and
// the program-start state.
void profiler_set_clock(long (*clock)(void));
const ProfilerEvent *profiler_events(void);
void profiler_reset_for_tests(void);
