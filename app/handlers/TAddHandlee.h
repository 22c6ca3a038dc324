// Adds a poll handlee to the handler, unless a registered handlee answers its
// id: then that one takes the new one over (Active) and the new one is
// deleted with the command. The command owns the handlee until the handler
// takes it.
#ifndef CV2APP_HANDLERS_TADDHANDLEE_H
#define CV2APP_HANDLERS_TADDHANDLEE_H

#include "handlers/IHandlerCommand.h"

class IHandlee;

class TAddHandlee : public IHandlerCommand {
public:
    explicit TAddHandlee(IHandlee *handlee);
    ~TAddHandlee() override;
    TAddHandlee(const TAddHandlee &) = delete;
    TAddHandlee &operator=(const TAddHandlee &) = delete;

    bool Execute(IHandler *handler) override;

private:
    IHandlee *Handlee;
};

#endif
