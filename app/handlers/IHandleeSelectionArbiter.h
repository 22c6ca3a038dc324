// Picks one of a handler's registered handlees while SelectHandlee offers
// them in position order; used on the handler thread only.
#ifndef CV2APP_HANDLERS_IHANDLEESELECTIONARBITER_H
#define CV2APP_HANDLERS_IHANDLEESELECTIONARBITER_H

class IHandlee;

class IHandleeSelectionArbiter {
public:
    virtual ~IHandleeSelectionArbiter() = default;
    virtual bool Accept(IHandlee *handlee) = 0;
    // The accepted handlee, null when none was.
    virtual IHandlee *GetSelected() = 0;
};

#endif
