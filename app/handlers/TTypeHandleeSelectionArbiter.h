// Selects the first handlee that the predicate accepts, typically by its
// dynamic class:
//
//   struct TIsReader { bool operator()(IHandlee *h) const {
//       return dynamic_cast<TReaderHandlee *>(h) != nullptr; } };
//   TTypeHandleeSelectionArbiter<TIsReader> arbiter;
#ifndef CV2APP_HANDLERS_TTYPEHANDLEESELECTIONARBITER_H
#define CV2APP_HANDLERS_TTYPEHANDLEESELECTIONARBITER_H

#include "handlers/IHandleeSelectionArbiter.h"

template <class Predicate>
class TTypeHandleeSelectionArbiter : public IHandleeSelectionArbiter {
public:
    bool Accept(IHandlee *handlee) override
    {
        if (handlee == nullptr || !Predicate()(handlee))
            return false;
        Selected = handlee;
        return true;
    }
    IHandlee *GetSelected() override { return Selected; }

private:
    IHandlee *Selected = nullptr;
};

#endif
