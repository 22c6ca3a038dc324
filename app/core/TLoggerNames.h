// Logger names: "cv2app", then the area and the module in lower case.
#ifndef CV2APP_CORE_TLOGGERNAMES_H
#define CV2APP_CORE_TLOGGERNAMES_H

class TLoggerNames {
public:
    static constexpr const char *Root = "cv2app";
    static constexpr const char *Application = "cv2app.application";
    static constexpr const char *DynamicConfiguration = "cv2app.configuration.dynamic_configuration";
    static constexpr const char *StaticConfiguration = "cv2app.configuration.static_configuration";
    static constexpr const char *LinuxPrivilege = "cv2app.privilege.linux_privilege";
    static constexpr const char *Subject = "cv2app.resman.subject.subject";
    static constexpr const char *CounterObserver = "cv2app.resman.observer.counter_observer";
    static constexpr const char *GpsStatusObserver = "cv2app.resman.observer.gps_status_observer";
    static constexpr const char *TriggerEventReaderHandleeObserver =
        "cv2app.resman.observer.trigger_event_reader_handlee_observer";
    // Execution timers write to this name, or to it plus "." and a category.
    static constexpr const char *Timer = "cv2app.timer.timer";

    // Every name in use below the root, in alphabetical order.
    static const char *const All[];
    static const int Count;
};

#endif
