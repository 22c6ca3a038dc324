// A lock that objects shared between threads hold around each of their calls.
#ifndef CV2APP_CORE_ISYNCHRONIZATIONOBJECT_H
#define CV2APP_CORE_ISYNCHRONIZATIONOBJECT_H

class ISynchronizationObject {
public:
    virtual ~ISynchronizationObject() = default;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
};

#endif
