// The profiler keeps one running event at a time: a begin suspends the
// running event, the matching end resumes it, so each event's time excludes
// the events begun inside it. Its own time is measured and reported too.
#include "profiler.h"

#include <cstdio>
#include <cstring>

#include "cvi_clock.h"
#include "cvi_textfile.h"

// Events live in a table filled from the front without gaps, so searches stop at the first unused
// entry and an index stays valid until a reset. A begin closes the running event's time slice and
// remembers its index; the end closes its own slice and reopens the remembered one. Until
// profiler_init has run, begin, end and report do nothing.
static ProfilerEvent pes[kProfilerEvents];
static int profiler_running = 0;
static uint32_t overall_consumed_time = 0;
static uint32_t self_consumed_time = 0;
static uint32_t self_count = 0;
static long (*g_clock)(void) = cvi_clock;

// Unsigned ticks keep differences right when the counter wraps: from 0xFFFFFFFB to 5 is 10.
static uint32_t ticks() { return static_cast<uint32_t>(g_clock()); }

void profiler_init(void) {
  profiler_running = 1;
  std::memset(pes, 0, sizeof pes);
  overall_consumed_time = self_consumed_time = self_count = 0;
}

int profiler_find_pes_index(const char *name, int *index) {
  for (int i = 0; i < kProfilerEvents && pes[i].used; i++) {
    // Names that agree in their first kProfilerNameLength characters share one entry.
    if (std::strncmp(pes[i].name, name, kProfilerNameLength) == 0) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

int profiler_find_free_pes_index(int *index) {
  for (int i = 0; i < kProfilerEvents; i++) {
    if (!pes[i].used) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

void profiler_event_end_by_index(int index, uint32_t now) {
  if (index < 0 || index >= kProfilerEvents) return;
  ProfilerEvent &e = pes[index];
  if (!e.used || !e.running) return;
  e.consumedTime += now - e.startTime;
  overall_consumed_time += now - e.startTime;
  e.running = 0;
}

// Stops at the first hit, since at most one event runs at a time. The index stays -1 when none
// did.
void profiler_end_all_other_events(int, uint32_t now, int *endedIndex) {
  *endedIndex = -1;
  for (int i = 0; i < kProfilerEvents && pes[i].used; i++) {
    if (pes[i].running) {
      profiler_event_end_by_index(i, now);
      *endedIndex = i;
      return;
    }
  }
}

static void start(ProfilerEvent &e, uint32_t t0, int index) {
  int suspended = -1;
  profiler_end_all_other_events(index, t0, &suspended);
  e.running = 1;
  e.resumeIndex = suspended;
  // The clock is read afresh after the bookkeeping, so that its time counts as overhead and not as
  // the event's.
  e.startTime = ticks();
  e.callCount += 1;
}

void profiler_event_begin(const char *name) {
  if (!profiler_running) return;
  uint32_t t0 = ticks();
  int index;
  if (profiler_find_pes_index(name, &index)) {
    // A begin for the event already running changes nothing in it, not even its call count.
    if (!pes[index].running) start(pes[index], t0, index);
  } else if (profiler_find_free_pes_index(&index)) {
    ProfilerEvent &e = pes[index];
    std::strncpy(e.name, name, kProfilerNameLength);
    e.name[kProfilerNameLength] = '\0';
    e.used = 1;
    start(e, t0, index);
  }
  self_count += 1;
  self_consumed_time += ticks() - t0;
}

void profiler_event_end(const char *name) {
  if (!profiler_running) return;
  uint32_t t0 = ticks();
  int index;
  if (profiler_find_pes_index(name, &index) && pes[index].running) {
    // If A begins at 0, B at 10, B ends at 30 and A at 35, then A gets 10 + 5 and B gets 20,
    // leaving overhead aside. Resuming A adds no call.
    int resume = pes[index].resumeIndex;
    profiler_event_end_by_index(index, t0);
    if (resume != -1 && resume >= 0 && resume < kProfilerEvents && pes[resume].used) {
      pes[resume].running = 1;
      pes[resume].startTime = ticks();
    }
  }
  self_count += 1;
  self_consumed_time += ticks() - t0;
}

// A share or mean of nothing is written as 0 rather than as "nan".
static double ratio(double numerator, double denominator) { return denominator == 0 ? 0.0 : numerator / denominator; }

static void write_line(std::FILE *f, int id, uint32_t consumed, uint32_t calls, const char *name) {
  std::fprintf(f, "\n%2d   %13d   %14d     %20.2f   %7.2f   %s", id, static_cast<int>(consumed), static_cast<int>(calls),
               ratio(static_cast<double>(consumed), static_cast<double>(calls)),
               100.0f * ratio(static_cast<double>(consumed), static_cast<double>(overall_consumed_time)), name);
}

int profiler_report(const char *path) {
  if (!profiler_running) return 0;
  std::FILE *f = cvi_fopen_text(path, "w");
  // The overhead joins the total before any line is written, so the percentages are shares of
  // events and overhead together.
  overall_consumed_time += self_consumed_time;
  if (!f) return 0;
  std::fputs("id   consumed time   count of calls   consumed time per call   percent   event name\n", f);
  int listed = 0;
  for (; listed < kProfilerEvents && pes[listed].used; listed++)
    write_line(f, listed, pes[listed].consumedTime, pes[listed].callCount, pes[listed].name);
  std::fputc('\n', f);
  for (int i = 0; i < 93; i++) std::fputc('-', f);
  // The overhead line takes the number after the last event.
  write_line(f, listed, self_consumed_time, self_count, "profiler overhead");
  std::fprintf(f, "\n\nTotal time: %6d ms", static_cast<int>(overall_consumed_time));
  return std::fclose(f);
}

// A null clock brings back the standard one.
void profiler_set_clock(long (*clock)(void)) { g_clock = clock ? clock : cvi_clock; }
const ProfilerEvent *profiler_events(void) { return pes; }
// Also stops the profiler, so a test must call profiler_init before it measures.
void profiler_reset_for_tests(void) {
  std::memset(pes, 0, sizeof pes);
  profiler_running = 0;
  overall_consumed_time = self_consumed_time = self_count = 0;
  g_clock = cvi_clock;
}
