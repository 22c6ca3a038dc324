// Selects the first handlee that answers the sought id.
#ifndef CV2APP_HANDLERS_TIDHANDLEESELECTIONARBITER_H
#define CV2APP_HANDLERS_TIDHANDLEESELECTIONARBITER_H

#include "handlers/IHandleeSelectionArbiter.h"

class TIdHandleeSelectionArbiter : public IHandleeSelectionArbiter {
public:
    explicit TIdHandleeSelectionArbiter(int id) : SoughtId(id) {}

    bool Accept(IHandlee *handlee) override;
    // Null until Accept has matched a handlee; a rejected handlee leaves an earlier selection in
    // place. The pointer is not owned here.
    IHandlee *GetSelected() override { return Selected; }

private:
    int SoughtId;
    IHandlee *Selected = nullptr;
};

#endif
