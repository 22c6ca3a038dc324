// A thread that runs one member function of an owner object. It starts when
// constructed and is entered into the thread registry, which joins and
// deletes it once it has finished; nothing else deletes it.
//
//   new TThread<void, THandler, void *>(handler, &THandler::StartHandler,
//                                       nullptr, threadManager);
#ifndef CV2APP_CORE_TTHREAD_H
#define CV2APP_CORE_TTHREAD_H

#include "core/TThreadBase.h"

template <class Result, class Owner, class Argument>
class TThread : public TThreadBase {
public:
    typedef Result (Owner::*Member)(Argument);

    TThread(Owner *owner, Member member, Argument argument, IThreadManager *manager)
        : OwnerObject(owner), MemberFunction(member), MemberArgument(argument)
    {
        Start(manager);
    }
    // The same, and whether the thread was created: the object itself may
    // already be reaped by the registry when the constructor has returned.
    TThread(Owner *owner, Member member, Argument argument, IThreadManager *manager, bool &started)
        : OwnerObject(owner), MemberFunction(member), MemberArgument(argument)
    {
        Start(manager, &started);
    }

protected:
    void RunMember() override
    {
        (OwnerObject->*MemberFunction)(MemberArgument);
    }

private:
    Owner *OwnerObject;
    Member MemberFunction;
    Argument MemberArgument;
};

#endif
