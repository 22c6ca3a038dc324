// How many of a counted thing exist now and have ever appeared. Read and
// written only under Mutex, by its observer and its reporter.
#ifndef CV2APP_CORE_TCOUNTERSTATUS_H
#define CV2APP_CORE_TCOUNTERSTATUS_H

#include <cstdint>

#include "core/TPthreadMutex.h"

class TCounterStatus {
public:
    TPthreadMutex Mutex{TPthreadMutex::ADAPTIVE};
    uint32_t CurrentCount = 0;
    uint32_t TotalCount = 0;
};

#endif
