// Keeps the last GPS status code a subject announced.
#ifndef CV2APP_CORE_TGPSSTATUSOBSERVER_H
#define CV2APP_CORE_TGPSSTATUSOBSERVER_H

#include <string>

#include "core/IObserver.h"

class ISubject;
class TGpsStatus;

class TGpsStatusObserver : public IObserver {
public:
    // Attaches to the subject at once. Neither pointer is owned: Update writes through status, and
    // the destructor still calls the subject.
    TGpsStatusObserver(TGpsStatus *status, ISubject *subject, const char *name);
    ~TGpsStatusObserver() override;
    // A copy would never have been attached, yet its destructor would detach.
    TGpsStatusObserver(const TGpsStatusObserver &) = delete;
    TGpsStatusObserver &operator=(const TGpsStatusObserver &) = delete;

    void Update(int change) override;

private:
    TGpsStatus *Status;
    ISubject *Subject;
    std::string Name;
};

#endif
