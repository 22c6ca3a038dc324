// Measures how long a block takes and reports it to a logger.
#ifndef CV2APP_CORE_ITIMER_H
#define CV2APP_CORE_ITIMER_H

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Report() = 0;
};

#endif
