// Binds a signal to a member function without arguments of an owner and
// counts the deliveries, so the user can tell afterwards whether it came.
#ifndef CV2APP_CORE_TSIGNALHANDLER_H
#define CV2APP_CORE_TSIGNALHANDLER_H

#include <atomic>

#include "core/ISignalHandler.h"

template <class Result, class Owner>
class TSignalHandler : public ISignalHandler {
public:
    typedef Result (Owner::*Member)();

    TSignalHandler(Owner *owner, Member member) : OwnerObject(owner), MemberFunction(member) {}

    void Handle(TSignalInformation *) override
    {
        CallCount.fetch_add(1);
        (OwnerObject->*MemberFunction)();
    }

    int GetCallCount() const { return CallCount.load(); }

private:
    Owner *OwnerObject;
    Member MemberFunction;
    std::atomic<int> CallCount{0};
};

#endif
