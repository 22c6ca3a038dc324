// The one thread that stops the running measurements for handlees that must
// not wait on the measurement manager's lock from their handler thread (a
// data reader whose daemon connection failed, the disk monitor). Handlees
// only post a request; requests posted while one waits are merged into it.
// The application starts it before the handlers and stops it after the
// signal action; a request after that is logged and dropped.
#ifndef CV2APP_HANDLERS_TMEASUREMENTSTOPTHREAD_H
#define CV2APP_HANDLERS_TMEASUREMENTSTOPTHREAD_H

#include <condition_variable>
#include <mutex>
#include <string>

class IThreadManager;

class TMeasurementStopThread {
public:
    // The process-wide stop thread.
    static TMeasurementStopThread &Instance();

    // Starts the thread, registered with the thread manager; false when it
    // runs already or cannot be created.
    bool Start(IThreadManager *threads);
    // Ends the thread after the stop it is running, if any; pending requests
    // are dropped. Later requests are refused until the next Start.
    void Stop();
    // Asks for IMeasurement::StopRunningMeasurements(3); the reason goes to
    // the log. With showFailure LED 0 shows the failure indication after
    // the stop (which leaves it idle). False when the thread does not run.
    bool RequestStop(const std::string &reason, bool showFailure = false);

    // Stops carried out since the process started (for status and tests).
    unsigned GetStopCount();

private:
    void Run(void *unused);

    std::mutex Lock;
    std::condition_variable Changed;
    bool Running = false;
    bool Exiting = false;
    bool Pending = false;
    bool ShowFailureAfter = false;
    unsigned StopCount = 0;
};

#endif
