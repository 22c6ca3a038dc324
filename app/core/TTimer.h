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
    // The report's text before framing.
    std::string ReportText() const;

private:
    std::string Label;
    std::string Category;
    struct timeval StartTime = {0, 0};
    struct timeval StopTime = {0, 0};
};

#endif
