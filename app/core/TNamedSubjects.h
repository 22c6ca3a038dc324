// The subjects the application counts its resources through. They are built
// before main and destroyed at exit, after every observer (the resource
// manager's observers go with the registry, which is destroyed first). The
// classes that notify them refer to them as their own static members, e.g.
// `static TSubject &Subject;` bound to TNamedSubjects::Zavi.
#ifndef CV2APP_CORE_TNAMEDSUBJECTS_H
#define CV2APP_CORE_TNAMEDSUBJECTS_H

#include "core/TSubject.h"

class TNamedSubjects {
public:
    static TSubject Zavi;                  // "ZAVI": daemon client objects
    static TSubject Thread;                // "THREAD": registered threads
    static TSubject Bfds;                  // "BFDS": open binary data files
    static TSubject Conn;                  // "CONN": TCP connections served
    static TSubject TriggerEventReaderHandleeCount;        // "HCNT"
    static TSubject MultipleCapabilityDataReaderHandleeCount;  // "HCNT"
    static TSubject TriggerEventReaderSavedEvents;         // "TERH"
    static TSubject GpsHandlee;            // "gps_handlee_subject"
    static TSubject StorageFull;           // "STORAGE_FULL": a store failed for lack of room
};

#endif
