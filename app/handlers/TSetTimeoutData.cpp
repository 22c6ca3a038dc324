/*
 * Hands the stored handlee and timeout to the handler and returns its answer unchanged.
 */
#include "handlers/TSetTimeoutData.h"

#include "handlers/IHandler.h"

bool TSetTimeoutData::Execute(IHandler *handler)
{
    return handler->SetTimeoutData(Handlee, Timeout);
}
