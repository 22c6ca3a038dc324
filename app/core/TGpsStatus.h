// The GPS receiver's state: 1 off, 2 invalid, 3 locked, 4 unlocked.
#ifndef CV2APP_CORE_TGPSSTATUS_H
#define CV2APP_CORE_TGPSSTATUS_H

#include "core/TPthreadMutex.h"

class TGpsStatus {
public:
    void Set(int status);
    int Get();

private:
    TPthreadMutex Mutex{TPthreadMutex::ADAPTIVE};
    int Status = 1;
};

#endif
