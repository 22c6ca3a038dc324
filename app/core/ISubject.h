// A named publisher of integer change codes (see TSubjectChanges).
#ifndef CV2APP_CORE_ISUBJECT_H
#define CV2APP_CORE_ISUBJECT_H

class IObserver;

class ISubject {
public:
    virtual ~ISubject() = default;
    virtual bool Attach(IObserver *observer) = 0;
    // Removes every occurrence; true also when it was not attached.
    virtual bool Detach(IObserver *observer) = 0;
    // True when at least one observer was called.
    virtual bool Notify(int change) = 0;
    virtual const char *GetName() = 0;
};

#endif
