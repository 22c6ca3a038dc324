// Receives the change codes of the subjects it is attached to, on the
// notifying thread and under that subject's mutex.
#ifndef CV2APP_CORE_IOBSERVER_H
#define CV2APP_CORE_IOBSERVER_H

class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void Update(int change) = 0;
};

#endif
