// The registry itself: a function-local static made by the first Instance()
// call on the main thread, before any other thread exists, and destroyed at
// exit. It has no lock; other threads only read what the main thread set.
#ifndef CV2APP_CORE_TCONFIGURATION_H
#define CV2APP_CORE_TCONFIGURATION_H

#include "core/IConfiguration.h"

class TConfiguration : public IConfiguration {
public:
    static TConfiguration *Instance();

    ~TConfiguration() override;
    TConfiguration(const TConfiguration &) = delete;
    TConfiguration &operator=(const TConfiguration &) = delete;

    bool Shutdown() override;
    bool ConfigureLogger(const char *path) override;
    ILogger *GetRootLogger() override;
    ILogger *GetLogger(const char *name) override;

private:
    TConfiguration();
    void ReleaseLoggers();

    ILogger *RootLogger = nullptr;
};

#endif
