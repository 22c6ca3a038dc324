/*
 * Pairs each status record with an observer, which is given the named subjects that feed it, and a
 * reporter, which prints it. Both get a pointer to the same member record, so announcements and
 * output meet only there. WriteStatus runs the reporters in the order the constructor added them.
 */
#include "core/TResourceManager.h"

#include "core/TCounterStatusObserver.h"
#include "core/TCounterStatusReporter.h"
#include "core/TGpsStatusObserver.h"
#include "core/TGpsStatusReporter.h"
#include "core/TNamedSubjects.h"
#include "core/TTriggerEventReaderHandleeObserver.h"
#include "core/TTriggerEventReaderHandleeStatusReporter.h"

TResourceManager::TResourceManager()
{
    // One row for each counter fed by a single subject; the row order is also the order in which
    // these fragments are printed.
    const struct {
        TSubject *subject;
        TCounterStatus *counter;
        const char *element;
    } counters[] = {
        {&TNamedSubjects::Zavi, &DaemonConnections, "zavi_connection_count"},
        {&TNamedSubjects::Thread, &Threads, "thread_count"},
        {&TNamedSubjects::Bfds, &DataFiles, "data_fd_count"},
        {&TNamedSubjects::Conn, &TcpConnections, "cv2app_connection_count"},
    };
    for (const auto &row : counters) {
        Observers.emplace_back(new TCounterStatusObserver(row.counter, row.subject));
        Reporters.emplace_back(new TCounterStatusReporter(row.counter, row.element));
    }
    // Two subjects feed this one record, so it does not fit the table above.
    Observers.emplace_back(new TCounterStatusObserver(
        &ClientHandlees,
        {&TNamedSubjects::TriggerEventReaderHandleeCount, &TNamedSubjects::MultipleCapabilityDataReaderHandleeCount},
        "HCNT"));
    Reporters.emplace_back(new TCounterStatusReporter(&ClientHandlees, "client_handlee_count"));
    Observers.emplace_back(new TTriggerEventReaderHandleeObserver(&SavedEvents));
    Reporters.emplace_back(new TTriggerEventReaderHandleeStatusReporter(&SavedEvents));
    Observers.emplace_back(new TGpsStatusObserver(&Gps, &TNamedSubjects::GpsHandlee, "resman_gps_observer"));
    Reporters.emplace_back(new TGpsStatusReporter(&Gps));
}

TResourceManager::~TResourceManager()
{
    // Observers first (each detaches itself), then reporters, then records.
    for (auto &observer : Observers)
        observer.reset();
    for (auto &reporter : Reporters)
        reporter.reset();
}

bool TResourceManager::WriteStatus(std::ostream &out)
{
    bool result = true;
    // Write stands to the left of && so that the later reporters still print after one has failed.
    for (auto &reporter : Reporters)
        result = reporter->Write(out) && result;
    return result;
}

int TResourceManager::GetGpsStatus()
{
    return Gps.Get();
}
