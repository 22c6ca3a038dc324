// Times the block it lives in and reports when the block is left, also by
// an exception.
#ifndef CV2APP_CORE_TSCOPEDTIMER_H
#define CV2APP_CORE_TSCOPEDTIMER_H

class TTimer;

class TScopedTimer {
public:
    TScopedTimer(const char *label, const char *category);
    ~TScopedTimer();
    TScopedTimer(const TScopedTimer &) = delete;
    TScopedTimer &operator=(const TScopedTimer &) = delete;

private:
    TTimer *Timer;
};

#endif
