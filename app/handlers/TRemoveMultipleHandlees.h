// Removes ids from a handler's poll handlees, one after the other; true
// only when every id was found. The id list is the caller's and must live
// until ExecuteCommand has returned.
#ifndef CV2APP_HANDLERS_TREMOVEMULTIPLEHANDLEES_H
#define CV2APP_HANDLERS_TREMOVEMULTIPLEHANDLEES_H

#include <vector>

#include "handlers/IHandlerCommand.h"

class TRemoveMultipleHandlees : public IHandlerCommand {
public:
    explicit TRemoveMultipleHandlees(const std::vector<int> *ids) : Ids(ids) {}

    bool Execute(IHandler *handler) override;

private:
    const std::vector<int> *Ids;
};

#endif
