// The recorder application's life: build the services from
// "configuration.xml", start the seven handler threads, wait in the main
// thread for a terminating signal, and stop everything in order.
#ifndef CV2APP_APPLICATION_TAPPLICATION_H
#define CV2APP_APPLICATION_TAPPLICATION_H

#include <string>
#include <vector>

class IHandler;
class THandler;

class TApplication {
public:
    // The arguments are not used.
    TApplication(int argc, char **argv);
    virtual ~TApplication();

    // 0 after SIGINT, SIGTERM or SIGUSR1; 1 when the services could not be
    // built or a handler thread could not start; 3 after GPS error 31.
    int Run();

    // Blocks every signal but SIGPROF in the calling thread, so threads made
    // later inherit the mask and the main thread's wait takes the signals.
    static void BlockSignals();

    // The clock calibration's plausible range: 25 ns in the driver's unit of
    // ns x 2^24 per tick, give or take 1 %.
    static const unsigned NominalNsPerTick = 25u << 24;
    static const unsigned NsPerTickTolerance = NominalNsPerTick / 100;

    // Handler names in start order; they stop in StopOrder.
    static const char *const StartOrder[7];
    static const char *const StopOrder[7];

private:
    bool Initialize();
    void ResetLeds();
    void LoadRtcCalibration();
    void SaveRtcCalibration();
    bool StartHandlers();
    void StopHandlers();
    THandler *CreateHandler(const char *name);
    IHandler *DestroyHandler(IHandler *handler);
    void AddDiskLimitMonitorHandlee();
    void AddTcpServerHandlees();
    int InitializeGps();
    void SetMeasurementsPending();
    void RestartMeasurements();
    void StopMeasurements(int targetState);
    void HandleBatteryDying();
    int WaitForSignals();
    void SetFinalLedState();

    const char *ConfigurationFile = "configuration.xml";
    std::string CalibrationKey = "RTCNsPerTick";
    // The handlers running, by name, so a failed start stops only those.
    std::vector<std::string> Running;
};

#endif
