// Test helper: the log capture with the registry's own logging set-up, so the
// registry's root logger is the one TLog finds and Shutdown releases it.
#ifndef CV2APP_CONFIGURATION_TESTS_TREGISTRYLOGCAPTURE_H
#define CV2APP_CONFIGURATION_TESTS_TREGISTRYLOGCAPTURE_H

#include <string>

#include "TLogCapture.h"
#include "configuration/TConfiguration.h"

class TRegistryLogCapture : public TLogCapture {
public:
    explicit TRegistryLogCapture(const std::string &extraProperties = "")
        : TLogCapture(
              extraProperties,
              [](const char *path) { return TConfiguration::Instance()->ConfigureLogger(path); },
              [] { TConfiguration::Instance()->Shutdown(); })
    {
    }
};

#endif
