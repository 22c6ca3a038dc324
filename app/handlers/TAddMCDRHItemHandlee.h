// Hands the read/write specifications of an event window to the first data
// reader on the handler, or makes a reader for them when none runs. The
// specifications pass to the reader (kept or destroyed there); the caller
// must not touch them after Execute.
#ifndef CV2APP_HANDLERS_TADDMCDRHITEMHANDLEE_H
#define CV2APP_HANDLERS_TADDMCDRHITEMHANDLEE_H

#include <vector>

#include "handlers/IHandlerCommand.h"

class IHandlee;
class TReadWriteSpecification;

class TAddMCDRHItemHandlee : public IHandlerCommand {
public:
    // Accepts the data readers.
    class TMCDRHArbiterPredicate {
    public:
        bool operator()(IHandlee *handlee) const;
    };

    explicit TAddMCDRHItemHandlee(std::vector<TReadWriteSpecification *> *specifications);
    bool Execute(IHandler *handler) override;

private:
    std::vector<TReadWriteSpecification *> *Specifications;
};

#endif
