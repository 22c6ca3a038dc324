// Test helper: configures logging from a property file that writes
// "logger|LEVEL|message" lines into a private file, and reads them back. By
// itself it publishes log4cxx's root logger to TLog; a floor above may hand
// in its own set-up (the registry's). The loggers are released at the end.
#ifndef CV2APP_CORE_TESTS_TLOGCAPTURE_H
#define CV2APP_CORE_TESTS_TLOGCAPTURE_H

#include <string>

class TLogCapture {
public:
    // Configures logging from the property file; false when that fails.
    using TSetup = bool (*)(const char *propertiesPath);
    // Withdraws and releases what the set-up configured.
    using TRelease = void (*)();

    // extraProperties: further property lines, e.g. levels of single names.
    explicit TLogCapture(const std::string &extraProperties = "", TSetup setup = PublishRoot,
                         TRelease release = WithdrawRoot);
    ~TLogCapture();
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    // Everything written so far.
    std::string Text() const;
    // How often a text occurs in what was written.
    int Count(const std::string &needle) const;
    const std::string &Directory() const { return Dir; }

private:
    static bool PublishRoot(const char *propertiesPath);
    static void WithdrawRoot();

    TRelease Release;
    std::string Dir;
    std::string LogFile;
};

#endif
