// Execution timer: reports at DEBUG on "cv2app.timer.timer", or on that name
// plus "." and the category when one is given.
#ifndef CV2APP_CORE_TTIMER_H
#define CV2APP_CORE_TTIMER_H

#include <cstdint>
#include <string>

#include <sys/time.h>

#include "core/ITimer.h"

class TTimer : public ITimer {
public:
    TTimer(const char *label, const char *category);

    void Start() override;
    void Stop() override;
    void Report() override;

    // Microseconds between Start and Stop (64-bit: long blocks do not wrap).
    int64_t ElapsedMicroseconds() const;
    std::string LoggerName() const;

    static int64_t Elapsed(const struct timeval &start, const struct timeval &stop);
    // The report's text before framing: a line end, the label line, the
    // seconds line and the microseconds line.
    static std::string FormatReport(const std::string &label, int64_t microseconds);

private:
    std::string Label;
    std::string Category;
    struct timeval StartTime = {0, 0};
    struct timeval StopTime = {0, 0};
};

#endif
