/*
 * Writes the stored event count as an indented XML fragment, holding the record's mutex during the
 * output so that the observer cannot change the count meanwhile; a slow stream delays counting.
 */
#include "core/TTriggerEventReaderHandleeStatusReporter.h"

#include "core/TScopedLock.h"
#include "core/TTriggerEventReaderHandleeStatus.h"

TTriggerEventReaderHandleeStatusReporter::TTriggerEventReaderHandleeStatusReporter(
    TTriggerEventReaderHandleeStatus *status)
    : Status(status)
{
}

bool TTriggerEventReaderHandleeStatusReporter::Write(std::ostream &out)
{
    TScopedLock lock(Status->Mutex);
    out << "        <trigger_event_reader_handlee>\n"
        << "          <saved_events>" << Status->SavedEvents << "</saved_events>\n"
        << "        </trigger_event_reader_handlee>\n";
    return true;
}
