// Events stored by the trigger event reader since the last reset. Read and
// written only under Mutex.
#ifndef CV2APP_CORE_TTRIGGEREVENTREADERHANDLEESTATUS_H
#define CV2APP_CORE_TTRIGGEREVENTREADERHANDLEESTATUS_H

#include <cstdint>

#include "core/TPthreadMutex.h"

class TTriggerEventReaderHandleeStatus {
public:
    TPthreadMutex Mutex{TPthreadMutex::ADAPTIVE};
    uint32_t SavedEvents = 0;
};

#endif
