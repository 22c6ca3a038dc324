#include "core/TNamedSubjects.h"

// One translation unit, so they are built in this order and destroyed in the
// reverse one.
TSubject TNamedSubjects::Zavi("ZAVI");
TSubject TNamedSubjects::Thread("THREAD");
TSubject TNamedSubjects::Bfds("BFDS");
TSubject TNamedSubjects::Conn("CONN");
TSubject TNamedSubjects::TriggerEventReaderHandleeCount("HCNT");
TSubject TNamedSubjects::MultipleCapabilityDataReaderHandleeCount("HCNT");
TSubject TNamedSubjects::TriggerEventReaderSavedEvents("TERH");
TSubject TNamedSubjects::GpsHandlee("gps_handlee_subject");
TSubject TNamedSubjects::StorageFull("STORAGE_FULL");
