/*
 * Writes one counter as an indented XML element. The record's mutex is held across both reads, so
 * the current and total counts belong to the same moment.
 */
#include "core/TCounterStatusReporter.h"

#include "core/TCounterStatus.h"
#include "core/TScopedLock.h"

TCounterStatusReporter::TCounterStatusReporter(TCounterStatus *counter, const char *elementName)
    : Counter(counter), ElementName(elementName)
{
}

bool TCounterStatusReporter::Write(std::ostream &out)
{
    TScopedLock lock(Counter->Mutex);
    out << "        <" << ElementName << ">\n"
        << "          <current>" << Counter->CurrentCount << "</current>\n"
        << "          <total>" << Counter->TotalCount << "</total>\n"
        << "        </" << ElementName << ">\n";
    return true;
}
