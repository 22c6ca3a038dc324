// Change codes the named subjects send (see TNamedSubjects).
#ifndef CV2APP_CORE_TSUBJECTCHANGES_H
#define CV2APP_CORE_TSUBJECTCHANGES_H

class TSubjectChanges {
public:
    // Counted things: "ZAVI", "THREAD", "BFDS", "CONN", "HCNT".
    static constexpr int Created = 0;
    static constexpr int Destroyed = 1;
    // "TERH": one event stored; the counter reset at a measurement start.
    static constexpr int EventSaved = 1;
    static constexpr int EventsReset = 2;
    // "gps_handlee_subject": the GPS status codes.
    static constexpr int GpsOff = 1;
    static constexpr int GpsInvalid = 2;
    static constexpr int GpsLocked = 3;
    static constexpr int GpsUnlocked = 4;
    // "STORAGE_FULL": a data file or database had no room for a store.
    static constexpr int NoRoom = 1;
    // "STORAGE_FULL": a run started (its storage failure is reported anew).
    static constexpr int RunStarted = 2;
};

#endif
