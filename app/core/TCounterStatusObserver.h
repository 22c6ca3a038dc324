// Counts creations (change 0) and destructions (change 1) announced by one or
// more subjects into one counter record.
#ifndef CV2APP_CORE_TCOUNTERSTATUSOBSERVER_H
#define CV2APP_CORE_TCOUNTERSTATUSOBSERVER_H

#include <string>
#include <vector>

#include "core/IObserver.h"

class ISubject;
class TCounterStatus;

class TCounterStatusObserver : public IObserver {
public:
    // Named after the subject.
    TCounterStatusObserver(TCounterStatus *counter, ISubject *subject);
    TCounterStatusObserver(TCounterStatus *counter, const std::vector<ISubject *> &subjects,
                           const char *name);
    ~TCounterStatusObserver() override;
    TCounterStatusObserver(const TCounterStatusObserver &) = delete;
    TCounterStatusObserver &operator=(const TCounterStatusObserver &) = delete;

    void Update(int change) override;

private:
    TCounterStatus *Counter;
    std::vector<ISubject *> Subjects;
    std::string Name;
};

#endif
