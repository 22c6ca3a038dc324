/*
 * Carries out stop requests on one thread of its own, so that posting a request never waits for
 * the stop itself. RequestStop only sets flags under Lock and wakes Run, which takes the flags,
 * releases Lock and does the slow work. Start must come before any request, and Stop blocks until
 * Run has left its loop. Changed serves both directions: it brings work or the exit to Run, and
 * the end of Run to Stop.
 */
#include "handlers/TMeasurementStopThread.h"

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TThread.h"
#include "measurement/IMeasurement.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

namespace {

const char *const Logger = "cv2app.handlers.measurement_stop_thread";
// The state a measurement stopped by a failure is left in.
const int StoppedByFailure = 3;

}  // namespace

TMeasurementStopThread &TMeasurementStopThread::Instance()
{
    static TMeasurementStopThread stopper;
    return stopper;
}

bool TMeasurementStopThread::Start(IThreadManager *threads)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Running)
            return false;
        // Set before the thread exists, so a second Start arriving meanwhile is refused.
        Running = true;
        Exiting = false;
        Pending = false;
    }
    bool started = false;
    new TThread<void, TMeasurementStopThread, void *>(this, &TMeasurementStopThread::Run, nullptr, threads, started);
    if (!started) {
        std::lock_guard<std::mutex> guard(Lock);
        // Without this reset Stop would wait forever for a Run that never began.
        Running = false;
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to start the measurement stop thread"; });
    }
    return started;
}

void TMeasurementStopThread::Stop()
{
    std::unique_lock<std::mutex> guard(Lock);
    if (!Running)
        return;
    Exiting = true;
    Changed.notify_all();
    // The wait releases Lock, which Run needs to finish its stop and clear Running.
    Changed.wait(guard, [this] { return !Running; });
}

bool TMeasurementStopThread::RequestStop(const std::string &reason, bool showFailure)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (!Running || Exiting) {
        TLog::To(Logger, TLog::WARN, [&](std::ostream &out) {
            out << "Measurement stop request dropped, the application is stopping: " << reason;
        });
        return false;
    }
    TLog::To(Logger, TLog::INFO, [&](std::ostream &out) {
        out << "Measurement stop requested" << (Pending ? " (merged with a waiting one): " : ": ") << reason;
    });
    Pending = true;
    // Once asked for, the indication survives merging with requests that do not want it.
    ShowFailureAfter = ShowFailureAfter || showFailure;
    Changed.notify_all();
    return true;
}

unsigned TMeasurementStopThread::GetStopCount()
{
    std::lock_guard<std::mutex> guard(Lock);
    return StopCount;
}

void TMeasurementStopThread::Run(void *)
{
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Changed.wait(guard, [this] { return Pending || Exiting; });
        // Checked before the pending work, which is thereby dropped on exit.
        if (Exiting)
            break;
        // Cleared before unlocking, so a request posted during the stop below causes another one:
        // one request taken and two posted meanwhile give two stops in total.
        Pending = false;
        const bool showFailure = ShowFailureAfter;
        ShowFailureAfter = false;
        guard.unlock();
        // The manager's lock may be held for long: no handler waits here.
        IMeasurement *measurement = TConfiguration::Instance()->GetMeasurement();
        if (measurement == nullptr)
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "No measurement manager to stop"; });
        else if (!measurement->StopRunningMeasurements(StoppedByFailure))
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Stopping the running measurements failed"; });
        // Colour 1 blinking: the failure indication, over the stop's idle.
        if (ILED *led = showFailure ? TConfiguration::Instance()->GetLED() : nullptr)
            led->SetDirect(TLedState(0, 1, 1));
        guard.lock();
        ++StopCount;
    }
    Running = false;
    Changed.notify_all();
}
