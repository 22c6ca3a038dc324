// Test helper: configures the registry's logging from a property file that
// writes "logger|LEVEL|message" lines into a private file, and reads them
// back. The registry's loggers are released again at the end.
#ifndef CV2APP_CORE_TESTS_TLOGCAPTURE_H
#define CV2APP_CORE_TESTS_TLOGCAPTURE_H

#include <string>

class TLogCapture {
public:
    // extraProperties: further property lines, e.g. levels of single names.
    explicit TLogCapture(const std::string &extraProperties = "");
    ~TLogCapture();
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    // Everything written so far.
    std::string Text() const;
    // How often a text occurs in what was written.
    int Count(const std::string &needle) const;
    const std::string &Directory() const { return Dir; }

private:
    std::string Dir;
    std::string LogFile;
};

#endif
